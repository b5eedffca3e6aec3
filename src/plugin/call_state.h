// Preparing and releasing the call state (archive/call_state.h).
#pragma once

// Obtains the five buffers and the dictionary. False (with errorFlag set)
// when a buffer or even the smallest usable dictionary cannot be had; what
// was obtained stays held until ReleaseCallState.
bool PrepareCallState();
// Frees whatever is held; harmless when nothing or only part is held.
void ReleaseCallState();
