// The host's side of the plug-in boundary: the 15 service slots, one
// implementation shared by every command.
#pragma once

#include <acereader/plugin.h>

namespace acehost {

HostServices MakeServices();

} // namespace acehost
