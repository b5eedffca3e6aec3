// Prepare: the host's first call. Describes the plug-in and copies the
// service table, which every later call uses.
#include <cstring>

#include "plugin/plugin_state.h"

namespace {
constexpr uint8_t kSignatureBlock[16] = {0x2A, 0x00, 0x2A, 0x00, 0x41, 0x00, 0x43, 0x00,
                                         0x45, 0x00, 0x2A, 0x00, 0x2A, 0x00, 0x02, 0x01};
constexpr char kTypeList[8] = "ace|c##";
} // namespace

extern "C" ACE_EXPORT void ACE_CALL Prepare(const HostServices* services, PluginInfo* info) {
    std::memcpy(info->signatureBlock, kSignatureBlock, sizeof kSignatureBlock);
    std::memcpy(info->typeList, kTypeList, sizeof kTypeList);
    info->flagAt124 = 1;
    // A record of 128 bytes or less ends before offset 128.
    if (info->recordSize > 128) info->zeroAt128 = 0;
    std::memcpy(&g_plugin.services, services, sizeof g_plugin.services);
}
