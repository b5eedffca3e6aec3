// The listing entry points: Open recognises an archive in the host's head
// bytes and opens it, GetListItem maps each file header into the host's
// records, Close describes the archive, GetNextName names the next volume.
#include <cstring>

#include "archive/archive_file.h"
#include "archive/entry_time.h"
#include "archive/header.h"
#include "archive/output_name.h"
#include "platform/platform.h"
#include "plugin/plugin_state.h"

namespace {

// Host systems with a name, below kHostNameCount.
constexpr uint32_t kHostNameCount = 12;
constexpr const char* kHostNames[kHostNameCount] = {"MS-DOS", "OS/2",     "Win32",    "Unix",
                                                    "Mac-OS", "Win NT",   "Primos",   "Apple GS",
                                                    "Atari",  "VAX VMS",  "Amiga",    "Next"};

int32_t Flag(uint32_t flags, uint32_t bit) { return (flags & bit) ? 1 : 0; }

// The entry's time as a UTC FILETIME. A stored time that is no valid
// MS-DOS date and time gives 0.
void SetItemTime(ListItem* item, uint32_t fileTime) {
    FILETIME utc;
    if (!EntryTimeToFileTime(fileTime, &utc)) {
        utc.dwLowDateTime = 0;
        utc.dwHighDateTime = 0;
    }
    item->itemTimeLow = utc.dwLowDateTime;
    item->itemTimeHigh = utc.dwHighDateTime;
}

} // namespace

extern "C" ACE_EXPORT int32_t ACE_CALL Open(const char* archiveName, const uint8_t* head, int32_t headLength) {
    const int64_t signature = FindSignature(head, headLength);
    if (signature < 0) return 0;
    ArchiveSummary& summary = g_plugin.summary;
    summary.sfxOffset = static_cast<int32_t>(signature - kSignatureOffset);

    // A name too long for the archive path is refused, not cut: a cut name
    // would open another file. The host learns of it as of any file that
    // cannot be opened.
    if (!StoreArchivePath(g_plugin.archivePath, archiveName)) {
        g_plugin.services.ReportError(ACE_OPEN_FAILED, archiveName);
        return 0;
    }
    if (!PrepareCallState(g_call, g_plugin.services, g_plugin.archivePath) || !OpenArchive(g_call, false)) {
        ReleaseCallState(g_call);
        return 0;
    }
    summary.archiveFlags = g_call.header.headFlags;
    summary.versionToExtract = g_call.header.archive.versionToExtract;
    summary.hostOs = g_call.header.archive.hostOs;
    return (summary.archiveFlags & kFlagMultiVolume) ? 2 : 1;
}

extern "C" ACE_EXPORT int32_t ACE_CALL GetListItem(ListItem* item, ListItemDetails* details) {
    const HeaderRecord& header = g_call.header;
    const ArchiveSummary& summary = g_plugin.summary;
    do {
        if (!ReadHeader(g_call, true)) return 0;
    } while (header.headType != kBlockFile);
    const FileHeader& file = header.file;

    // A name of 1104 bytes or more is cut to fit itemName.
    BuildOutputName(header, item->itemName, ACE_ITEM_NAME_SIZE, true);
    item->itemAttributes = file.attributes;
    item->itemPackedSize = file.packedSize;
    item->itemSize = file.unpackedSize;
    SetItemTime(item, file.fileTime);

    details->constant1024 = 1024;
    const uint32_t v = summary.versionToExtract;
    details->versionNeeded = static_cast<int32_t>((v / 10) * 256 + v % 10);
    details->encrypted = Flag(header.headFlags, kFlagEncrypted);
    details->continuedFromPrevious = static_cast<uint8_t>(Flag(header.headFlags, kFlagContinuedFromPrevious));
    details->continuesInNext = static_cast<uint8_t>(Flag(header.headFlags, kFlagContinuesInNext));
    if (summary.hostOs < kHostNameCount) {
        const char* name = kHostNames[summary.hostOs];
        std::memcpy(details->hostName, name, std::strlen(name) + 1);
    }
    return 1;
}

extern "C" ACE_EXPORT void ACE_CALL Close(ArchiveInfo* info) {
    std::memcpy(info->formatName, "ACE", 4);
    info->sfxOffset = g_plugin.summary.sfxOffset;
    const uint32_t flags = g_plugin.summary.archiveFlags;
    info->multiVolume = Flag(flags, kFlagMultiVolume);
    info->hasComment = Flag(flags, kFlagComment);
    info->hasRecovery = Flag(flags, kFlagRecovery);
    info->isLocked = Flag(flags, kFlagLocked);
    info->isSolid = Flag(flags, kFlagSolid);
    info->hasAuthenticity = Flag(flags, kFlagAuthenticity);
    CloseArchive(g_call);
    ReleaseCallState(g_call);
}

extern "C" ACE_EXPORT void ACE_CALL GetNextName(char* nameOut) {
    NextVolumeName(g_plugin.archivePath);
    std::memcpy(nameOut, g_plugin.archivePath, std::strlen(g_plugin.archivePath) + 1);
}
