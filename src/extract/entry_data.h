// One entry's data: starting the decoder on the entry in the header record,
// the loop from the entry data stream to the output file (or nowhere, when
// testing or decoding for a solid archive), then the CRC check.
#pragma once

#include "core/call_state.h"
#include "decode/decoder.h"
#include "platform/platform.h"

// Starts the entry of the file header in the record: an encrypted one is
// refused (code 9, errorFlag set); otherwise the decoder gets the entry's
// parameters and the archive's packed bytes (ReadPacked) as its source, and
// may refuse it too.
void StartEntry(CallState& call, Decoder& d);

// write: the pieces go to file; otherwise file is not used.
void ExtractData(CallState& call, Decoder& d, bool write, HANDLE file);

// Reports code 0 with the stored name when the running CRC differs from the
// header's and no error is pending.
void CheckEntryCrc(CallState& call, const Decoder& d);
