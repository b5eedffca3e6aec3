// The command line of acehost.
#pragma once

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
    bool json = false;
    bool help = false;
};

// Fills options from argv; false with a message in error on a usage mistake.
bool ParseCommandLine(int argc, char** argv, Options& options, std::string& error);
extern const char* const kUsage;

} // namespace acehost
