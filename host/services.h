// The host's side of the plug-in boundary: the 15 service slots, one
// implementation shared by every command.
#pragma once

#include <acereader/plugin.h>

#include <cstdint>

namespace acehost {

HostServices MakeServices();
// UpdateCrc's computation: the CRC register continued over count bytes;
// acehost's own header checks use it too.
uint32_t ContinueCrc(uint32_t crc, const void* data, uint32_t count);

} // namespace acehost
