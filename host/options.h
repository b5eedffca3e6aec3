// The command line of acehost.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace acehost {

enum class Command { List, Test, Extract, Comment };
enum class Overwrite { Ask, All, None };

struct Options {
    Command command = Command::List;
    std::string archive;               // as given on the command line
    std::vector<std::string> patterns; // as given
    std::string directory;             // -C; empty: the current directory
    std::string volumes;               // --volumes; empty: none
    std::string plugin;                // --plugin; empty: beside the executable
    Overwrite overwrite = Overwrite::Ask;
    bool flat = false;
    bool oneVolume = false; // list --one-volume: this volume alone, not the whole set
    bool json = false;
    bool toStdout = false;  // cat, extract --stdout: the data to standard output
    bool namesOnly = false; // list -1
    bool quiet = false;     // -q: errors and warnings only (list: no description)
    bool verbose = false;   // -v: a line per entry also on a terminal; list: more columns
};

// Fills options from argv. An exit status when acehost ends here: 0 after
// --help or --version (printed), 2 after a usage error (said on stderr).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

} // namespace acehost
