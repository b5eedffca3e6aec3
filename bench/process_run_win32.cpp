// RunProcess on Windows: the program started with its output in temporary
// files, the wall clock from start to exit, and its peak working set as
// the peak resident memory.
#include "process_run.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// GetTempPathA returns a path that ends in a backslash, so no separator is added. The process id
// separates benches running at once, but calls within one process share the names.
std::string TempName(const char* what) {
    char directory[MAX_PATH];
    GetTempPathA(sizeof directory, directory);
    return std::string(directory) + "acereader-bench-" + std::to_string(GetCurrentProcessId()) + "-" + what;
}

// Binary mode keeps line ends and a Ctrl-Z byte as the program wrote them.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The child can use the handle only if it is marked inheritable here and CreateProcessA is told to
// inherit. CREATE_ALWAYS empties a file left from before.
HANDLE CreateInheritable(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// One command line as the C runtime splits it again: each argument quoted,
// backslashes before a quote doubled.
std::string CommandLine(const std::vector<std::string>& argv) {
    std::string line;
    for (const std::string& arg : argv) {
        if (!line.empty()) line += ' ';
        line += '"';
        size_t backslashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++backslashes;
            } else {
                // The run of backslashes is already in the line once; adding as many again plus
                // one doubles them and escapes the quote. One backslash and a quote thus become
                // three backslashes and a quote.
                if (c == '"') line.append(backslashes + 1, '\\');
                backslashes = 0;
            }
            line += c;
        }
        line.append(backslashes, '\\');
        line += '"';
    }
    return line;
}

} // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    ProcessRun run;
    const std::string output = TempName("stdout"), errors = TempName("stderr");
    HANDLE out = CreateInheritable(output), err = CreateInheritable(errors);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    std::string line = CommandLine(argv);
    auto started = std::chrono::steady_clock::now();
    // Nothing is started unless both files could be created. Passing argv[0] as the program path
    // as well avoids a search for the name.
    const bool spawned = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         CreateProcessA(argv[0].c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The child holds its own inherited copies, so the parent can close these right away.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    if (spawned) {
        run.started = true;
        WaitForSingleObject(process.hProcess, INFINITE);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        DWORD status = 0;
        GetExitCodeProcess(process.hProcess, &status);
        run.exitStatus = static_cast<int>(status);
        // The counters stay readable after the exit while the process handle is open, so this must
        // precede CloseHandle. If the call fails, peakKiB stays -1.
        PROCESS_MEMORY_COUNTERS memory{};
        if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
            run.peakKiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        run.output = ReadFile(output);
        if (run.exitStatus != 0) {
            std::string text = ReadFile(errors);
            run.errorTail = text.size() > 400 ? text.substr(text.size() - 400) : text;
        }
    }
    // Outside the block above, so the files also go when the program could not be started.
    std::remove(output.c_str());
    std::remove(errors.c_str());
    return run;
}

} // namespace bench
