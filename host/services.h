// The host's side of the plug-in boundary: the 15 service slots, one
// implementation shared by every command.
#pragma once

#include <acereader/plugin.h>

#include <cstdint>
#include <string>

namespace acehost {

HostServices MakeServices();

// The next volume of the set after the name the plug-in derived:
// looked for beside the volume before it, beside the first and in
// --volumes, its extension in either letter case, and found only when its
// own archive header says it is the one after the current volume. False
// with why (what was found instead; empty when nothing was) otherwise.
// found is its name for the plug-in, wanted the path the set's naming gives.
bool LocateNextVolume(const std::string& derived, std::string& found, std::string& wanted, std::string& why);
// The next volume is taken: the current one from now on.
void EnterVolume(const std::string& ansi);
// UpdateCrc's computation: the CRC register continued over count bytes;
// acehost's own header checks use it too.
uint32_t ContinueCrc(uint32_t crc, const void* data, uint32_t count);
// An existing directory (ANSI name, as the plug-in's names are) that is no
// link (no reparse point): a link leads to what is not the extraction's.
bool IsDirectoryAnsi(const std::string& ansi);

} // namespace acehost
