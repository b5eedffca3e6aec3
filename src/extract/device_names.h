// Names that Windows takes for devices wherever they stand: con, prn, aux,
// nul, com1 to com9 and lpt1 to lpt9, in any case, with any extension.
#pragma once

// Whether Windows would take one of the name's parts (between '\' or '/')
// for a device.
bool NamesDevice(const char* name);

// Only the Windows build has such names; elsewhere they are plain names.
#if defined(_WIN32)
inline constexpr bool kDeviceNames = true;
#else
inline constexpr bool kDeviceNames = false;
#endif
