// What acehost needs from the operating system beyond the platform layer:
// terminals, Ctrl-C, the current directory, local time, loading a library.
// One POSIX form (posix/) and one Windows form (windows/) of each; what
// the C library does alike everywhere is in system.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace acehost {

// Standard input and standard output are both a terminal.
bool IsInteractive();
// Standard output is a terminal (a console on Windows).
bool OutputIsTerminal();
// Columns of the terminal on standard output; 80 when unknown.
int TerminalColumns();
// Lets the console show UTF-8 (Windows); nothing elsewhere.
void PrepareConsole();
// UTF-8 text for a person, on standard output or standard error: on a
// Windows console written as wide text (the console's code page does not
// matter then); elsewhere the bytes as they are.
void WriteText(std::FILE* stream, const std::string& utf8);
// Removes the line the cursor is on and puts the cursor at its start: an
// escape sequence on a terminal, the console's own functions on a Windows
// console that takes no escape sequences.
void EraseTerminalLine();

// Ctrl-C sets a flag instead of ending the process; a second Ctrl-C ends it.
void CatchInterrupt();
bool Interrupted();
// One line from standard input without its line end, in the command
// line's text form (read from a Windows console as wide text, then ANSI);
// false at the end of the input or when Ctrl-C arrived while waiting.
bool ReadLine(std::string& line);

// acehost's paths are the command line's text: UTF-8 on Windows (from its
// wide command line), the bytes given elsewhere. Names to and from the
// plug-in are ANSI and converted where they cross (text.h).
std::vector<std::string> CommandLineArguments(int argc, char** argv);
// A path as an ANSI name, the plug-in's form; false when the code page lacks
// one of its characters.
bool ArgumentToAnsi(const std::string& argument, std::string& ansi);
// The other way: an ANSI name as acehost's own file functions take it.
std::string AnsiToArgument(const std::string& ansi);
bool IsFilePath(const std::string& path);
bool IsDirectoryPath(const std::string& path);
std::FILE* OpenForReading(const std::string& path);

// The directory the executable lies in, with its separator at the end.
std::string ExecutableDirectory();
// The absolute form of a path given on the command line (same text form),
// taken from base (an absolute directory) or, without one, from the current directory.
std::string AbsolutePath(const std::string& path, const std::string& base = {});
// Makes path and its parents (command-line text form); false with the
// system's reason on failure ("Not a directory" when a file is in the way).
bool MakeDirectories(const std::string& path, std::string& reason);
bool ChangeDirectory(const std::string& path);
// Reads up to limit bytes from the start of a file; false if it cannot be opened.
bool ReadFileHead(const std::string& path, size_t limit, std::string& head, std::string& error);
// Both ANSI names (as the plug-in uses them) name the same existing file.
bool SameFile(const std::string& ansiA, const std::string& ansiB);

// A new directory of this process's own under the system's temporary
// directory (command-line text form); empty with the reason on failure.
std::string MakeScratchDirectory(std::string& reason);
// Standard output takes bytes as they are (no "\r\n" on Windows).
void BinaryStandardOutput();
// An existing file's size and last-write time (FILETIME, UTC), by ANSI name.
bool FileSizeAndTime(const std::string& ansi, uint64_t& size, uint64_t& fileTime);
// Renames a file (ANSI names); false when it cannot be.
bool RenameAnsi(const std::string& from, const std::string& to);
// Sets a directory's last-write time (ANSI name, FILETIME in UTC).
void SetDirectoryTime(const std::string& ansi, uint64_t fileTime);
// Whether a file can be created in the current directory; the system's
// reason when not ("Permission denied").
bool CanCreateHere(std::string& reason);
// The likely reason of a failed write in the current directory: the
// system's text for a full disk when (almost) no space is left, else empty.
std::string WriteFailureReason();
// Why a file (ANSI name) cannot be opened for reading, in the system's
// words; empty when it can be opened now.
std::string OpenProblem(const std::string& ansi);

// A FILETIME in UTC as local "YYYY-MM-DD HH:MM:SS"; empty when it is not a valid time.
std::string LocalTimeText(uint64_t fileTime);

// A loaded library and its exported symbols.
void* LoadLibraryFile(const std::string& path, std::string& error);
void* FindSymbol(void* library, const char* name);

} // namespace acehost
