#include "session.h"

#include "system.h"

namespace acehost {

HostSession g_session;

int ExitStatus() {
    if (g_session.errors > 0 || Interrupted()) return 2;
    return g_session.warnings > 0 ? 1 : 0;
}

} // namespace acehost
