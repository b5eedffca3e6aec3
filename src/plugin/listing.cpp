// The listing entry points: Open recognises an archive in the host's head
// bytes and opens it, GetListItem maps each file header into the host's
// records, Close describes the archive, GetNextName names the next volume.
#include <cstring>

#include <acereader/plugin.h>

#include "archive/archive_file.h"
#include "archive/entry_time.h"
#include "archive/header.h"
#include "archive/host_calls.h"
#include "archive/output_name.h"
#include "platform/platform.h"
#include "plugin/call_state.h"

namespace {

// What Open saved of the archive header, for GetListItem and Close.
// sfxOffset is set as soon as the head scan finds the signature; the rest
// only by an Open that succeeds.
struct ArchiveSummary {
    int32_t sfxOffset;
    uint16_t archiveFlags;
    uint32_t versionToExtract; // 0..255
    uint32_t hostOs;           // 0..255; names exist below kHostNameCount
};

ArchiveSummary g_summary;

constexpr uint32_t kHostNameCount = 12;
constexpr const char* kHostNames[kHostNameCount] = {"MS-DOS", "OS/2",     "Win32",    "Unix",
                                                    "Mac-OS", "Win NT",   "Primos",   "Apple GS",
                                                    "Atari",  "VAX VMS",  "Amiga",    "Next"};

int32_t Flag(uint32_t flags, uint32_t bit) { return (flags & bit) ? 1 : 0; }

// The position of the signature in head, or -1. Positions 0 to 6 cannot
// hold it (the archive header has 7 bytes before it), and at least one
// byte of head must follow it.
int64_t FindSignature(const uint8_t* head, int32_t headLength) {
    for (int64_t i = kSignatureOffset; i < int64_t{headLength} - int64_t{sizeof kArchiveSignature}; ++i)
        if (std::memcmp(head + i, kArchiveSignature, sizeof kArchiveSignature) == 0) return i;
    return -1;
}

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
    g_summary.sfxOffset = static_cast<int32_t>(signature - kSignatureOffset);

    // A name too long for the archive path is refused, not cut: a cut name
    // would open another file. The host learns of it as of any file that
    // cannot be opened.
    if (!StoreArchivePath(archiveName)) {
        HostReport(ACE_OPEN_FAILED, archiveName);
        return 0;
    }
    if (!PrepareCallState() || !OpenArchive(false)) {
        ReleaseCallState();
        return 0;
    }
    g_summary.archiveFlags = g_header.headFlags;
    g_summary.versionToExtract = g_header.archive.versionToExtract;
    g_summary.hostOs = g_header.archive.hostOs;
    return (g_summary.archiveFlags & kFlagMultiVolume) ? 2 : 1;
}

extern "C" ACE_EXPORT int32_t ACE_CALL GetListItem(ListItem* item, ListItemDetails* details) {
    do {
        if (!ReadHeader(true)) return 0;
    } while (g_header.headType != kBlockFile);
    const FileHeader& file = g_header.file;

    // A name of 1104 bytes or more is cut to fit itemName.
    BuildOutputName(item->itemName, ACE_ITEM_NAME_SIZE, true);
    item->itemAttributes = file.attributes;
    item->itemPackedSize = file.packedSize;
    item->itemSize = file.unpackedSize;
    SetItemTime(item, file.fileTime);

    details->constant1024 = 1024;
    const uint32_t v = g_summary.versionToExtract;
    details->versionNeeded = static_cast<int32_t>((v / 10) * 256 + v % 10);
    details->encrypted = Flag(g_header.headFlags, kFlagEncrypted);
    details->continuedFromPrevious = static_cast<uint8_t>(Flag(g_header.headFlags, kFlagContinuedFromPrevious));
    details->continuesInNext = static_cast<uint8_t>(Flag(g_header.headFlags, kFlagContinuesInNext));
    if (g_summary.hostOs < kHostNameCount) {
        const char* name = kHostNames[g_summary.hostOs];
        std::memcpy(details->hostName, name, std::strlen(name) + 1);
    }
    return 1;
}

extern "C" ACE_EXPORT void ACE_CALL Close(ArchiveInfo* info) {
    std::memcpy(info->formatName, "ACE", 4);
    info->sfxOffset = g_summary.sfxOffset;
    const uint32_t flags = g_summary.archiveFlags;
    info->multiVolume = Flag(flags, kFlagMultiVolume);
    info->hasComment = Flag(flags, kFlagComment);
    info->hasRecovery = Flag(flags, kFlagRecovery);
    info->isLocked = Flag(flags, kFlagLocked);
    info->isSolid = Flag(flags, kFlagSolid);
    info->hasAuthenticity = Flag(flags, kFlagAuthenticity);
    CloseArchive();
    ReleaseCallState();
}

extern "C" ACE_EXPORT void ACE_CALL GetNextName(char* nameOut) {
    NextVolumeName();
    std::memcpy(nameOut, g_archivePath, std::strlen(g_archivePath) + 1);
}
