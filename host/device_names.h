// Names that Windows reserves for devices: "con", "nul", "aux", "prn",
// "com1" to "com9" and "lpt1" to "lpt9", in any letter case and with any
// extension ("nul.txt" is the device too).
#pragma once

#include <string>

namespace acehost {

// The first part of path ('\' or '/' between parts) that names a device
// in the Windows build, as written; empty when none does, and always on
// other systems, where these are ordinary names.
std::string DeviceNamePart(const std::string& path);

} // namespace acehost
