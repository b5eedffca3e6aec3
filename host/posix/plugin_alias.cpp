// Another name for a file on POSIX: a symbolic link in a private directory
// (mode 0700, in $TMPDIR or /tmp) whose name the plug-in can take. The links
// and the directory go when acehost ends: at exit, and on the signals that
// end it (the handlers remove them, then end the process as the signal would).
#include "plugin_names.h"

#include "system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace acehost {
namespace {

// Enough for every volume of the largest set (.ace, C00..C99, 100..999) and the archive.
constexpr int kMaxLinks = 1002;
constexpr size_t kLinkNameSize = 24;

char g_directory[ACE_ARCHIVE_PATH_SIZE] = {};
int g_directoryFd = -1;
char g_links[kMaxLinks][kLinkNameSize] = {};
volatile std::sig_atomic_t g_linkCount = 0;

void OnEndingSignal(int signal) {
    RemoveAliases();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveAtExit() { RemoveAliases(); }

bool MakeDirectory(std::string& error) {
    std::string ansi;
    const char* places[] = {std::getenv("TMPDIR"), "/tmp"};
    for (const char* base : places) {
        if (!base || !*base) continue;
        std::string pattern = std::string(base) + (base[std::strlen(base) - 1] == '/' ? "" : "/") + "acehost-XXXXXX";
        // Its name must be one the plug-in takes: the links are named through it.
        if (!ArgumentToAnsi(pattern, ansi) || pattern.find('\\') != std::string::npos ||
            pattern.size() + kLinkNameSize >= ACE_ARCHIVE_PATH_SIZE)
            continue;
        std::strcpy(g_directory, pattern.c_str());
        if (mkdtemp(g_directory)) break;
        error = std::string("cannot make a private directory in ") + base + ": " + std::strerror(errno);
        g_directory[0] = 0;
    }
    if (!g_directory[0]) {
        if (error.empty()) error = "no temporary directory whose name the plug-in can take";
        return false;
    }
    g_directoryFd = open(g_directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::atexit(RemoveAtExit);
    for (int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS}) {
        // An interrupt that acehost catches itself (test, extract) is handled there.
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(signal, OnEndingSignal);
    }
    return true;
}

// The extension of the file's name, kept so that the plug-in derives the
// next volume's name from the link as it would from the file.
std::string Extension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t separator = path.find_last_of('/');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return {};
    std::string extension = path.substr(dot), ansi;
    if (extension.size() > 12 || extension.find('\\') != std::string::npos || !ArgumentToAnsi(extension, ansi)) return {};
    return extension;
}

} // namespace

bool AliasName(const std::string& path, std::string& ansi, std::string& error) {
    if (g_linkCount >= kMaxLinks) {
        error = "too many volumes to name for the plug-in";
        return false;
    }
    if (!g_directory[0] && !MakeDirectory(error)) return false;
    std::string name = std::to_string(static_cast<int>(g_linkCount)) + Extension(path);
    std::string link = std::string(g_directory) + "/" + name;
    // Counted before it exists, so that a signal in between still removes it.
    std::strcpy(g_links[g_linkCount], name.c_str());
    g_linkCount = g_linkCount + 1;
    if (symlink(path.c_str(), link.c_str()) != 0) {
        error = "cannot give the plug-in a name for " + path + ": " + std::strerror(errno);
        return false;
    }
    return ArgumentToAnsi(link, ansi);
}

void RemoveAliases() {
    if (!g_directory[0]) return;
    for (int i = 0; i < g_linkCount; ++i)
        if (g_directoryFd >= 0) unlinkat(g_directoryFd, g_links[i], 0);
    rmdir(g_directory);
}

} // namespace acehost
