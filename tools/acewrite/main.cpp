// acewrite: writes ACE archives for tests and benchmarks from files on disk.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "acewrite/comment_encoder.h"
#include "acewrite/writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage = R"(usage: acewrite [options] ARCHIVE INPUT...

Writes the INPUTs into the ACE archive ARCHIVE; with --volume-size, the
following volumes are named ARCHIVE with its extension replaced by C00,
C01, ... A self-extractor stub, a comment and the archive's flags can be set.

inputs:
  PATH               a file, or a directory with everything below it, stored
                     under PATH with '\' separators
  NAME=PATH          the same, stored under NAME

Files of 4 GiB or more, names over 2009 bytes (what a header holds), a stub
that would hide the archive and more than 1001 volumes are refused, and no
archive is written.

options:
  -m, --method N         0 stored (default), 1 compressed
  --dictionary-bits N    dictionary size exponent 10..22 (default 22)
  -e, --effort N         method 1: 1 (fastest) .. 9 (smallest), default 6;
                         1-4 match lazily, 5-9 parse optimally
  --solid                a solid archive
  --sfx FILE             put FILE's bytes before the archive (at most
                         131057, so that readers find it)
  --volume-size N        split into volumes of at most N packed bytes each
  --comment FILE         FILE's text as the archive comment (at most 32767
                         bytes; what fits the header, about 2000, is shown)
  --packed-comment FILE  FILE's bytes as the packed comment, written raw
  --av TEXT              authenticity (AV) bytes of the archive header
                         (at most 255)
  --flags N              archive header flags to add (0x1000 authenticity,
                         0x2000 recovery, 0x4000 locked)
  --host-os N            host system index (default 2, Win32)
  --version N            version needed to extract, major*10+minor (default 20)
  --time N               entries' MS-DOS date and time (default 2020-06-15 12:30)
  -h, --help             show this text
)";

// Reads in binary mode, so no line ending is translated; a file that cannot be opened throws,
// while an empty one gives empty Bytes.
acewrite::Bytes ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    return acewrite::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Base 0 lets the prefix pick the radix: 0x1000 is 4096, 16 is sixteen and 010 is 8. Comparing
// used with the text's size refuses trailing characters, so 12k throws instead of passing as 12.
// With max at or below the target type's range, callers can narrow the result without losing bits.
unsigned long Number(const std::string& text, unsigned long max) {
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value > max) throw std::invalid_argument("not a number up to " + std::to_string(max) + ": " + text);
    return value;
}

// Turns dir/sub/ into dir\sub. Trailing separators go because AddInput joins a child's name with a
// separator of its own; keeping them would double it.
std::string StoredName(std::string name) {
    for (char& ch : name)
        if (ch == '/') ch = '\\';
    while (!name.empty() && name.back() == '\\') name.pop_back();
    return name;
}

// Per-entry choices, collected while the options are parsed and copied into the entries
// afterwards. The default parameters value 12 is the 22-bit dictionary less 10.
struct Settings {
    uint8_t method = 0;
    uint16_t parameters = 12;
    int effort = 6;
    uint32_t fileTime = acewrite::kDefaultFileTime;
};

// Adds a file as one entry, or a directory as its own entry followed by its children, depth first,
// so a directory precedes what lies below it. Directory entries take just the time from settings;
// method, parameters and effort are set on files alone.
void AddInput(acewrite::Archive& archive, const std::string& name, const fs::path& path, const Settings& settings) {
    if (fs::is_directory(path)) {
        acewrite::Entry entry = acewrite::Directory(StoredName(name));
        entry.fileTime = settings.fileTime;
        archive.entries.push_back(entry);
        std::vector<fs::path> children;
        for (const fs::directory_entry& child : fs::directory_iterator(path)) children.push_back(child.path());
        // directory_iterator gives no defined order; sorting makes the entry order repeatable for
        // the same tree.
        std::sort(children.begin(), children.end());
        for (const fs::path& child : children)
            AddInput(archive, StoredName(name) + "\\" + child.filename().string(), child, settings);
        return;
    }
    // Measured first, so that a file too large for an entry is refused
    // without reading it.
    std::error_code error;
    // The overload with an error code does not throw. When the size cannot be told, the result is
    // the largest uintmax_t, so error is tested before the limit; such a path goes on to ReadAll,
    // which throws if it cannot be opened.
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size > acewrite::kMaxEntrySize)
        throw std::invalid_argument(path.string() + ": " + std::to_string(size) +
                                    " bytes, an entry holds at most 4294967295 (4 GiB - 1)");
    acewrite::Entry entry = acewrite::StoredFile(StoredName(name), ReadAll(path.string()));
    entry.method = settings.method;
    entry.parameters = settings.parameters;
    entry.effort = settings.effort;
    entry.fileTime = settings.fileTime;
    archive.entries.push_back(entry);
}

// Parses all arguments first and adds the inputs afterwards, so an option applies to every input
// even when it stands after them on the command line. Returns the exit status; bad values leave as
// exceptions for main to report.
int Run(int argc, char** argv) {
    acewrite::Archive archive;
    Settings settings;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not see it
        // again. It is taken as it stands, even if it begins with a dash. Each branch must call
        // this once, since a second call would consume another argument.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "-m" || arg == "--method") {
            settings.method = static_cast<uint8_t>(Number(value(), 255));
        } else if (arg == "--dictionary-bits") {
            const unsigned long bits = Number(value(), 22);
            if (bits < 10) throw std::invalid_argument("--dictionary-bits must be 10..22");
            // The entry carries the exponent less 10: 10 bits become 0 and 22 bits become 12. The
            // lower bound checked above keeps the subtraction from wrapping.
            settings.parameters = static_cast<uint16_t>(bits - 10);
        } else if (arg == "-e" || arg == "--effort") {
            const unsigned long effort = Number(value(), 9);
            if (effort < 1) throw std::invalid_argument("--effort must be 1..9");
            settings.effort = static_cast<int>(effort);
        } else if (arg == "--solid") {
            archive.header.flags |= acewrite::kArchiveSolid;
        } else if (arg == "--sfx") {
            archive.stub = ReadAll(value());
        } else if (arg == "--volume-size") {
            // The limit stays unset without this option, so zero is refused here rather than
            // standing for no limit.
            archive.volumeDataLimit = Number(value(), 0xFFFFFFFFul);
            if (*archive.volumeDataLimit == 0) throw std::invalid_argument("--volume-size must be above 0");
        } else if (arg == "--comment") {
            // The path is kept in a variable because the error message names it again.
            const std::string path = value();
            const acewrite::Bytes text = ReadAll(path);
            if (text.size() > acewrite::kMaxCommentText)
                throw std::invalid_argument("--comment " + path + ": " + std::to_string(text.size()) +
                                            " bytes, a comment holds at most " +
                                            std::to_string(acewrite::kMaxCommentText));
            archive.header.commentText = std::string(text.begin(), text.end());
        } else if (arg == "--packed-comment") {
            archive.header.comment = ReadAll(value());
        } else if (arg == "--av") {
            const std::string text = value();
            archive.header.av.assign(text.begin(), text.end());
        } else if (arg == "--flags") {
            // Flags are combined with OR, so --solid and repeated --flags add up in any order;
            // none of them can clear a bit.
            archive.header.flags |= static_cast<uint16_t>(Number(value(), 0xFFFF));
        } else if (arg == "--host-os") {
            archive.header.hostOs = static_cast<uint8_t>(Number(value(), 255));
        } else if (arg == "--version") {
            archive.header.versionToExtract = static_cast<uint8_t>(Number(value(), 255));
        } else if (arg == "--time") {
            // Inputs become entries after this loop, so the last --time given holds for all of
            // them.
            settings.fileTime = static_cast<uint32_t>(Number(value(), 0xFFFFFFFFul));
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone dash is not an option and falls through to the positional arguments.
            throw std::invalid_argument("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    // The first positional argument is the archive and the rest are inputs, so the loop below
    // starts at 1.
    if (positional.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    for (size_t i = 1; i < positional.size(); ++i) {
        const std::string& input = positional[i];
        const size_t equals = input.find('=');
        // The first equals sign splits the argument: a=b=c stores the path b=c under the name a. A
        // path that itself contains one therefore has to be given as NAME=PATH.
        if (equals != std::string::npos) AddInput(archive, input.substr(0, equals), input.substr(equals + 1), settings);
        else AddInput(archive, input, input, settings);
    }
    // Comes before WriteArchive, so an exception thrown here ends the run before writing starts.
    // The names WriteArchive returns are printed one per line.
    acewrite::CheckReadable(archive);
    for (const std::string& name : acewrite::WriteArchive(positional[0], archive)) std::puts(name.c_str());
    return 0;
}

} // namespace

// Exceptions from parsing, reading and writing end here as one line on stderr and status 2, the
// same status as a call without arguments.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "acewrite: %s\n", error.what());
        return 2;
    }
}
