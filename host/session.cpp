#include "session.h"

#include "exit_codes.h"
#include "system.h"

namespace acehost {

HostSession g_session;

// A stop by the user is said first: the rest of the run did not happen.
int ExitStatus() {
    if (Interrupted()) return kExitInterrupted;
    if (g_session.quit) return kExitQuit;
    if (g_session.errors > 0) return kExitErrors;
    return g_session.warnings > 0 ? kExitWarnings : kExitSuccess;
}

} // namespace acehost
