// A quiet host for the fuzz targets: the real CRC, answers chosen by the
// target, and a scratch directory per process for archives and output.
#pragma once

#include <acereader/plugin.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/service_table.h"

struct FuzzAnswers {
    uint32_t selectMask = ~0u;    // entry i is selected when bit (i % 32) is set
    uint32_t refuseMask = 0;      // file i gets ConfirmOutput 'N' when bit (i % 32) is set
    int32_t abortAfterPolls = -1; // PollAbort answers 1 from this poll on; -1: never
    bool nextVolume = true;       // RequestNextVolume answer
};

extern FuzzAnswers g_fuzzAnswers;

// PollAbort answers 1 from this poll of a run on, whatever the answers say:
// an entry claiming gigabytes then stops after about 256 KiB (one poll per
// piece of 2048 bytes, and one per header), as a user would stop it. The
// seeds' largest entry is 20 KiB.
inline constexpr int32_t kPollLimit = 128;

// Prepares the plug-in with the fuzz host's services (once per process).
void InstallFuzzHost();
// Resets the per-run counters of the services.
void ResetFuzzHost(const FuzzAnswers& answers);

// The process's scratch directory (created on first use, of its own even
// when another process had the same id), with "in/" for
// archives and "out/" for extracted files. Creating it also removes those
// that processes no longer running left behind (a crash or a timeout ends a
// process without its exit handlers).
const std::string& ScratchDir();
// Writes bytes to in/NAME and returns its path.
std::string WriteInput(const std::string& name, const uint8_t* data, size_t size);
// Removes everything below out/ (also read-only files) and checks that the
// scratch directory holds nothing but in/ and out/.
void CleanOutputAndCheck();
