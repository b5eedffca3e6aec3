#include "options.h"

#include <cstring>

namespace acehost {

const char* const kUsage =
    "Usage: acehost COMMAND ARCHIVE [PATTERN...] [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  list, l      show the entries of the archive, its description and comment\n"
    "  test, t      decode the selected entries and check their CRC\n"
    "  extract, x   extract the selected entries\n"
    "  comment      print the archive comment\n"
    "\n"
    "PATTERNs select entries by their stored name: '*' matches any run of\n"
    "characters, '?' one character; a directory selects what lies below it,\n"
    "and a pattern without '/' matches any part of a name. Without\n"
    "a pattern every entry is selected.\n"
    "\n"
    "Options:\n"
    "  -C DIR                 extract into DIR (created when missing)\n"
    "  --flat                 extract without the stored directories\n"
    "  --overwrite ask|all|none\n"
    "                         what to do with existing files (default ask:\n"
    "                         a prompt on a terminal, otherwise refuse)\n"
    "  --volumes DIR          look for the further volumes of a set in DIR\n"
    "  --plugin PATH          the plug-in to load (default: beside acehost, or\n"
    "                         the installed library directory)\n"
    "  --json                 machine-readable output, no prompts\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 success, 1 warnings (a file not overwritten, a volume\n"
    "skipped), 2 errors (a damaged entry or archive, a file that cannot be\n"
    "opened or created, an interrupted run).\n";

namespace {

struct CommandName {
    const char* name;
    Command command;
};
constexpr CommandName kCommands[] = {
    {"list", Command::List}, {"l", Command::List},       {"test", Command::Test},
    {"t", Command::Test},    {"extract", Command::Extract}, {"x", Command::Extract},
    {"comment", Command::Comment},
};

// An option's value: "--name=value", or the next argument.
bool TakeValue(int argc, char** argv, int& i, const char* name, std::string& value, std::string& error) {
    const char* arg = argv[i];
    size_t length = std::strlen(name);
    if (arg[length] == '=') {
        value = arg + length + 1;
        return true;
    }
    if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return false;
    }
    value = argv[++i];
    return true;
}

bool IsOption(const char* arg, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 && (arg[length] == 0 || arg[length] == '=');
}

} // namespace

bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error) {
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::string value;
        if (optionsEnded || arg[0] != '-' || arg[1] == 0) {
            words.emplace_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            options.help = true;
        } else if (std::strcmp(arg, "--flat") == 0) {
            options.flat = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            options.json = true;
        } else if (std::strncmp(arg, "-C", 2) == 0 && arg[2] != 0) {
            options.directory = arg + 2;
        } else if (std::strcmp(arg, "-C") == 0 || IsOption(arg, "--directory")) {
            if (!TakeValue(argc, argv, i, arg[1] == 'C' ? "-C" : "--directory", options.directory, error)) return false;
        } else if (IsOption(arg, "--volumes")) {
            if (!TakeValue(argc, argv, i, "--volumes", options.volumes, error)) return false;
        } else if (IsOption(arg, "--plugin")) {
            if (!TakeValue(argc, argv, i, "--plugin", options.plugin, error)) return false;
        } else if (IsOption(arg, "--overwrite")) {
            if (!TakeValue(argc, argv, i, "--overwrite", value, error)) return false;
            if (value == "ask") options.overwrite = Overwrite::Ask;
            else if (value == "all") options.overwrite = Overwrite::All;
            else if (value == "none") options.overwrite = Overwrite::None;
            else {
                error = "--overwrite takes ask, all or none, not '" + value + "'";
                return false;
            }
        } else {
            error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    if (options.help) return true;
    if (words.empty()) {
        error = "no command given";
        return false;
    }
    bool known = false;
    for (const CommandName& c : kCommands) {
        if (words[0] == c.name) {
            options.command = c.command;
            known = true;
        }
    }
    if (!known) {
        error = "unknown command '" + words[0] + "'";
        return false;
    }
    if (words.size() < 2) {
        error = "no archive given";
        return false;
    }
    options.archive = words[1];
    options.patterns.assign(words.begin() + 2, words.end());
    if (!options.patterns.empty() && (options.command == Command::Comment)) {
        error = "comment takes no patterns";
        return false;
    }
    return true;
}

} // namespace acehost
