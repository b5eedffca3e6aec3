// The plug-in's state between calls, and the one instance of each record
// the layers below work in: the call state, and the decoder bound to it.
#pragma once

#include <acereader/plugin.h>

#include <cstdint>

#include "core/call_state.h"
#include "decode/decoder.h"

// What Open saved of the archive header, for GetListItem and Close.
// sfxOffset is set as soon as the head scan finds the signature; the rest
// only by an Open that succeeds.
struct ArchiveSummary {
    int32_t sfxOffset;
    uint16_t archiveFlags;
    uint32_t versionToExtract; // 0..255
    uint32_t hostOs;           // 0..255
};

struct PluginState {
    HostServices services; // Prepare's copy of the host's table
    char archivePath[kArchivePathSize];
    ArchiveSummary summary;
};

extern PluginState g_plugin;
extern CallState g_call;
extern Decoder g_decoder;
