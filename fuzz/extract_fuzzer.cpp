// libFuzzer entry of the extract target.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzExtract(data, size); }
