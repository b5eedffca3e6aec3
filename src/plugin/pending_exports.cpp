// Exports whose work is not written yet. Each moves to its own file when
// it is built; this file goes when it is empty.
#include <acereader/plugin.h>

extern "C" {

ACE_EXPORT int32_t ACE_CALL GetComment(const char*, char*, int32_t) { return 0; }

} // extern "C"
