// The console on Windows: whether it is one, its width, UTF-8 output,
// Ctrl-C and reading a line.
#include "system.h"

#include "windows/wide.h"

#include <csignal>
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace acehost {
namespace {

// Set once by Ctrl-C; read by PollAbort and the prompts.
volatile std::sig_atomic_t g_interrupted = 0;
// The console on standard output takes escape sequences.
bool g_escapes = false;

constexpr size_t kStandardOutputBuffer = 64 * 1024;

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

bool OutputIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 80;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// UTF-8 text, and the escape sequences that redraw the progress line where
// the console takes them (Windows 10 and later); older consoles and wine's
// refuse the mode, and the line is then erased with spaces.
void PrepareConsole() {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(output, &mode)) {
        // A file, a pipe or a device such as NUL. The C run time gives a
        // device no buffer, taking it for a terminal, and writes to it a
        // character at a time (under wine two requests to its server each):
        // a buffer of its own, which rows leave when due (row_output.cpp).
        std::setvbuf(stdout, nullptr, _IOFBF, kStandardOutputBuffer);
        return;
    }
    SetConsoleOutputCP(CP_UTF8);
    constexpr DWORD kVirtualTerminal = 0x0004; // ENABLE_VIRTUAL_TERMINAL_PROCESSING
    g_escapes = SetConsoleMode(output, mode | kVirtualTerminal) && GetConsoleMode(output, &mode) &&
                (mode & kVirtualTerminal) != 0;
}

void WriteText(std::FILE* stream, const std::string& utf8) {
    std::fflush(stdout);
    std::fflush(stderr);
    HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode)) {
        std::fputs(utf8.c_str(), stream);
        std::fflush(stream);
        return;
    }
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

// Without escape sequences the line is overwritten with spaces: one short
// of the width, so that the cursor stays on the line.
void EraseTerminalLine() {
    if (g_escapes) {
        WriteText(stdout, "\r\x1b[K");
        return;
    }
    WriteText(stdout, "\r" + std::string(static_cast<size_t>(TerminalColumns() - 1), ' ') + "\r");
}

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool Interrupted() { return g_interrupted != 0; }

bool ReadLine(std::string& line) {
    line.clear();
    // From a console the answer comes as wide text, and is handed on as
    // UTF-8 (acehost's own form of paths and names), whatever the console's
    // code page is; names for the plug-in are made from it where needed.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(input, &mode)) {
        std::wstring wide;
        for (;;) {
            wchar_t c = 0;
            DWORD got = 0;
            if (!ReadConsoleW(input, &c, 1, &got, nullptr) || got == 0 || g_interrupted) return false;
            if (c == L'\n') break;
            if (c != L'\r') wide += c;
        }
        line = Utf8(wide);
        return true;
    }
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
