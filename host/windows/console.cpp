// The console on Windows: whether it is one, its width, UTF-8 output,
// Ctrl-C and reading a line.
#include "system.h"

#include <csignal>
#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace acehost {
namespace {

// Set once by Ctrl-C; read by PollAbort and the prompts.
volatile std::sig_atomic_t g_interrupted = 0;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_interrupted) return FALSE; // the second one ends the process
    g_interrupted = 1;
    return TRUE;
}

// A console, not merely a character device (NUL is one too).
bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

bool IsInteractive() { return IsConsole(STD_INPUT_HANDLE) && IsConsole(STD_OUTPUT_HANDLE); }

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 80;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// UTF-8 text, and the escape sequences that redraw the progress line.
void PrepareConsole() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) return;
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleMode(output, mode | 0x0004); // ENABLE_VIRTUAL_TERMINAL_PROCESSING
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return g_interrupted != 0; }

bool ReadLine(std::string& line) {
    line.clear();
    for (;;) {
        int c = std::fgetc(stdin);
        if (g_interrupted) return false;
        if (c == EOF) return false;
        if (c == '\n') break;
        if (c != '\r') line += static_cast<char>(c);
    }
    return true;
}

} // namespace acehost
