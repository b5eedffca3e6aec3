// Runs the built acehost as a separate process, as a person or a script
// would: arguments, a working directory and standard input in; standard
// output, standard error and the exit status out. Both builds: fork and
// exec natively, CreateProcess for acehost.exe (under wine).
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

struct HostRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file of the build tree. Under wine its POSIX path is a path on drive Z:.
inline std::string BuiltFile(std::string path) {
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
        for (char& c : path)
            if (c == '/') c = '\\';
    }
#endif
    return path;
}

inline std::string HostProgram() { return BuiltFile(ACE_HOST_FILE); }

#if !defined(_WIN32)
// In a forked child: becomes acehost with args; 127 when it cannot.
[[noreturn]] inline void ExecHost(const std::vector<std::string>& args) {
    std::vector<std::string> words{HostProgram()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}
#endif

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs acehost with args in directory cwd (empty: the test's own), input
// as its standard input; output goes through files, so nothing can block.
// With oneStream, standard error goes where standard output goes, as with
// 2>&1: run.out holds both in the order they were written.
inline HostRun RunHost(const std::vector<std::string>& args, const std::string& cwd = {},
                       const std::string& input = {}, bool oneStream = false) {
    TempDir io;
    const std::string inPath = io.File("in"), outPath = io.File("out"), errPath = io.File("err");
    std::ofstream(inPath, std::ios::binary) << input;
    HostRun run;
#if defined(_WIN32)
    // Arguments and directory are UTF-8, as acehost reads its wide command line.
    auto wide = [](const std::string& utf8) {
        std::wstring text(utf8.size() + 1, L'\0');
        int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), static_cast<int>(text.size()));
        text.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
        return text;
    };
    std::string command = "\"" + HostProgram() + "\"";
    for (const std::string& arg : args) {
        // Quoting as the C runtime parses it: no argument here ends in '\' or holds '"'.
        command += " \"" + arg + "\"";
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = oneStream ? out : err;
    PROCESS_INFORMATION process{};
    std::wstring line = wide(command), directory = wide(cwd);
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, cwd.empty() ? nullptr : directory.c_str(),
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.status = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
#else
    pid_t child = fork();
    if (child == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(oneStream ? out : err, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        ExecHost(args);
    }
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
#endif
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
#if defined(_WIN32)
    // Text written in the console's text mode ends its lines with "\r\n".
    for (std::string* text : {&run.out, &run.err}) {
        std::string lines;
        for (size_t i = 0; i < text->size(); ++i)
            if ((*text)[i] != '\r' || i + 1 >= text->size() || (*text)[i + 1] != '\n') lines += (*text)[i];
        *text = lines;
    }
#endif
    return run;
}

// Failure messages that show what acehost said.
inline std::string Said(const HostRun& run) {
    return "status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "--- stderr\n" + run.err;
}

// A stored name as acehost shows it: '/' separators outside Windows.
inline std::string Shown(std::string name) {
#if !defined(_WIN32)
    for (char& c : name)
        if (c == '\\') c = '/';
#endif
    return name;
}
