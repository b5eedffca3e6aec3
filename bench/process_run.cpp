/*
 * Starts a program with posix_spawn, waits for it and gathers status, time, peak memory and output
 * into a ProcessRun. The child writes to temporary files, which are read after it has ended and
 * then deleted, so no pipe can fill up and stall it. If the time program is present it wraps the
 * command, and its report supplies the peak and any signal; otherwise both come from wait4.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

extern char** environ;

namespace bench {

namespace {

constexpr const char* kTimeProgram = "/usr/bin/time";

// The name depends on process id and purpose alone, so successive calls reuse the files and two
// calls must not overlap.
std::string TempName(const char* what) {
    return "/tmp/acereader-bench-" + std::to_string(getpid()) + "-" + what;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads the number right after the label, or gives -1 if the label is absent.
long FieldOf(const std::string& report, const std::string& label) {
    size_t at = report.find(label);
    return at == std::string::npos ? -1 : std::atol(report.c_str() + at + label.size());
}

} // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv) {
    ProcessRun run;
    const std::string timeReport = TempName("time"), output = TempName("stdout"), errors = TempName("stderr");
    // Under /usr/bin/time -v when it is installed; otherwise the same
    // figure (ru_maxrss) comes from wait4 directly.
    const bool timed = access(kTimeProgram, X_OK) == 0;
    std::vector<std::string> command;
    if (timed) command = {kTimeProgram, "-v", "-o", timeReport};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    // These pointers lead into the strings of command, which must not change until the spawn is
    // done.
    for (std::string& arg : command) args.push_back(arg.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto started = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    run.started = true;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A signal maps to 128 plus its number, as shells do: signal 9 gives 137.
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (timed) {
        std::string report = ReadFile(timeReport);
        run.peakKiB = FieldOf(report, "Maximum resident set size (kbytes): ");
        // time exits with the program's status; a signal shows in its report.
        long signal = FieldOf(report, "Command terminated by signal ");
        if (signal > 0) run.exitStatus = 128 + static_cast<int>(signal);
        std::remove(timeReport.c_str());
    } else {
        // Linux counts ru_maxrss in KiB, so no conversion is needed.
        run.peakKiB = usage.ru_maxrss;
    }
    run.output = ReadFile(output);
    std::remove(output.c_str());
    if (run.exitStatus != 0) {
        std::string text = ReadFile(errors);
        // Keeps the last 400 bytes, where the final error message usually stands.
        run.errorTail = text.size() > 400 ? text.substr(text.size() - 400) : text;
    }
    std::remove(errors.c_str());
    return run;
}

} // namespace bench
