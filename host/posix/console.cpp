// The terminal on POSIX: whether there is one, its width, Ctrl-C and
// reading a line.
#include "system.h"

#include "plugin_names.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace acehost {
namespace {

// Set once by Ctrl-C; read by PollAbort and the prompts.
volatile std::sig_atomic_t g_interrupted = 0;

// The second Ctrl-C ends the process the usual way, after removing the
// names made for the plug-in.
void OnInterrupt(int) {
    if (g_interrupted) {
        RemoveAliases();
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
        return;
    }
    g_interrupted = 1;
}

// While a prompt waits, reads are not restarted, so Ctrl-C ends the wait;
// the plug-in's own reads and writes are restarted.
void InstallInterruptHandler(bool restartCalls) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = restartCalls ? SA_RESTART : 0;
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

bool IsInteractive() { return isatty(0) && isatty(1); }

bool OutputIsTerminal() { return isatty(1); }

int TerminalColumns() {
    struct winsize size;
    if (ioctl(1, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

void PrepareConsole() {}

void WriteText(std::FILE* stream, const std::string& utf8) {
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}

void EraseTerminalLine() {
    std::fputs("\r\x1b[K", stdout);
    std::fflush(stdout);
}

void CatchInterrupt() { InstallInterruptHandler(true); }

bool Interrupted() { return g_interrupted != 0; }

bool ReadLine(std::string& line) {
    line.clear();
    if (g_interrupted) return false;
    InstallInterruptHandler(false);
    bool complete = false;
    for (;;) {
        char c;
        ssize_t n = read(0, &c, 1);
        if (n <= 0) break; // end of input, or Ctrl-C (EINTR)
        if (c == '\n') {
            complete = true;
            break;
        }
        if (c != '\r') line += c;
    }
    if (!g_interrupted) InstallInterruptHandler(true);
    return complete && !g_interrupted;
}

} // namespace acehost
