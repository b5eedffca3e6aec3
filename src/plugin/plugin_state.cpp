#include "plugin/plugin_state.h"

#include "archive/archive_file.h"
#include "extract/name_parts.h"
#include "platform/platform.h"

// The layers below name the interface's limits and attribute bits for
// themselves; these are the public header's.
static_assert(kArchivePathSize == ACE_ARCHIVE_PATH_SIZE, "the archive path");
static_assert(kOutputNameSize == ACE_OUTPUT_NAME_SIZE, "the output name");
static_assert(kSearchLimit == ACE_HEAD_SIZE, "the archive search covers the head a host passes");
static_assert(FILE_ATTRIBUTE_READONLY == ACE_ATTRIBUTE_READONLY && FILE_ATTRIBUTE_DIRECTORY == ACE_ATTRIBUTE_DIRECTORY,
              "the attribute bits");

PluginState g_plugin;
CallState g_call;
Decoder g_decoder = {&g_call};
