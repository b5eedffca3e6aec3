// One way to fill a host service table outside acehost: every slot starts
// with the answer of a host that takes everything and asks nothing, and a
// test, fuzz target or benchmark replaces only the slots it watches.
#pragma once

#include <acereader/plugin.h>

#include <cstddef>
#include <cstdint>

// The CRC a host computes for the plug-in: the reflected CRC-32 register
// continued over the bytes, without final inversion.
uint32_t TestCrc(uint32_t crc, const void* data, size_t count);

// Every entry selected, every file created, no abort, every next volume
// taken, the CRC by TestCrc; notices, progress and reports ignored. The
// reserved slots are null.
HostServices DefaultServices();

// Prepare with services and a zeroed PluginInfo of the full size.
void InstallServices(const HostServices& services);
