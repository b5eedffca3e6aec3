// acehost's exit statuses; README and --help show the same table.
#pragma once

namespace acehost {

enum ExitCode : int {
    kExitSuccess = 0,      // everything asked for was done (files skipped on request included)
    kExitWarnings = 1,     // done, with warnings: a file kept because no terminal could ask, a volume skipped, ...
    kExitErrors = 2,       // an error: a damaged entry or archive, a file that cannot be read or written, a usage error
    kExitQuit = 3,         // [q]uit answered at a prompt
    kExitInterrupted = 130 // Ctrl-C (128 + SIGINT, as shells report it)
};

} // namespace acehost
