// A call state and a decoder of the test's own, kept as the exports keep
// theirs: the call state bound to a service table and an archive path, the
// decoder bound to the call state. Large (the decoder's tables), so tests
// hold one on the heap or as a fixture member.
#pragma once

#include <acereader/plugin.h>

#include <string>

#include "core/call_state.h"
#include "decode/decoder.h"
#include "support/recording_host.h"

struct TestCall {
    // The recording host's table: its services act on the active RecordingHost.
    HostServices services = RecordingHost::Services();
    char archivePath[kArchivePathSize] = {};
    CallState call{};
    Decoder decoder{};

    TestCall() { decoder.call = &call; }
    TestCall(const TestCall&) = delete;
    TestCall& operator=(const TestCall&) = delete;

    bool Prepare() { return PrepareCallState(call, services, archivePath); }
    void Release() { ReleaseCallState(call); }
    // Stores the path and opens the archive as Extract does (reporting failures).
    bool Open(const std::string& path);
};
