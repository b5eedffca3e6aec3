// The data loop of one entry: piece by piece from the entry data stream to
// the output file (or nowhere, when testing or decoding for a solid
// archive), then the CRC check.
#pragma once

#include "platform/platform.h"

// write: the pieces go to file; otherwise file is not used.
void ExtractData(bool write, HANDLE file);

// Reports code 0 with the stored name when the running CRC differs from the
// header's and no error is pending.
void CheckEntryCrc();
