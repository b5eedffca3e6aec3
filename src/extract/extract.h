// The extraction driver: walks the block headers, asks the host which
// entries are wanted, and extracts, tests or (solid archives) decodes them.
#pragma once

#include <cstdint>

#include "core/call_state.h"
#include "decode/decoder.h"

struct ExtractJob {
    void* request;  // the host's request, handed to SelectEntry as it is
    bool keepPaths; // output names keep the stored directory part
    bool testOnly;
    int32_t limit;  // selected entries still wanted; 0 or less: no limit
};

// Called with the archive open after its header and the call state prepared.
void ExtractEntries(CallState& call, Decoder& d, const ExtractJob& job);
