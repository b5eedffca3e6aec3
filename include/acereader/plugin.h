/* acereader: the plug-in's binary interface.
 *
 * One definition of the records, the host service table and the seven
 * exports, shared by the plug-in, the reference host and the tests.
 * Records are byte-packed. On 32-bit Windows every offset is the product's
 * fixed layout (checked below); on 64-bit platforms the records keep every
 * field and its order, and only addresses widen to pointer size.
 */
#ifndef ACEREADER_PLUGIN_H
#define ACEREADER_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define ACE_CALL __stdcall
#else
#define ACE_CALL
#endif

#if defined(ACEREADER_BUILDING) && !defined(_WIN32)
#define ACE_EXPORT __attribute__((visibility("default")))
#else
#define ACE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

/* Filled by Prepare. recordSize is the host's; the plug-in writes the
 * signature, the type list, the 1 at offset 124 and, only when recordSize
 * exceeds 128, the 0 at offset 128. */
typedef struct PluginInfo {
    int32_t recordSize;
    uint8_t signatureBlock[16];
    uint8_t hostArea20[64];
    char typeList[8];
    uint8_t hostArea92[32];
    int32_t flagAt124;
    int32_t zeroAt128;
} PluginInfo;

/* Filled by Close from the archive header found by Open. */
typedef struct ArchiveInfo {
    char formatName[4];
    uint8_t hostArea4[98];
    int32_t sfxOffset;
    int32_t multiVolume;
    int32_t hasComment;
    int32_t hasRecovery;
    int32_t isLocked;
    int32_t isSolid;
    uint8_t hostArea126[8];
    int32_t hasAuthenticity;
} ArchiveInfo;

/* Limits of the interface, in bytes, terminators included. */
#define ACE_ITEM_NAME_SIZE 1104    /* ListItem.itemName */
#define ACE_REQUEST_NAME_SIZE 1024 /* ExtractRequest.archiveName */
/* The plug-in's copy of the archive's name: a longer name is refused. It is
 * the path RequestNextVolume may rewrite and what GetNextName fills. */
#define ACE_ARCHIVE_PATH_SIZE 512
/* The output names AnnounceOutput, ConfirmOutput and BeginEntry are given. */
#define ACE_OUTPUT_NAME_SIZE 512
/* The archive header lies within this many bytes of the file's start: all
 * of the head a host need read and pass to Open. */
#define ACE_HEAD_SIZE 131072

/* Attribute bits of ListItem.itemAttributes, the Windows file attributes.
 * The plug-in acts on read-only and directory; the others are for showing. */
#define ACE_ATTRIBUTE_READONLY 0x01
#define ACE_ATTRIBUTE_HIDDEN 0x02
#define ACE_ATTRIBUTE_SYSTEM 0x04
#define ACE_ATTRIBUTE_DIRECTORY 0x10
#define ACE_ATTRIBUTE_ARCHIVE 0x20

/* One entry: filled by GetListItem, and the element of ExtractRequest.items. */
typedef struct ListItem {
    char itemName[ACE_ITEM_NAME_SIZE];
    uint32_t itemSize;
    uint8_t hostArea1108[4];
    uint32_t itemPackedSize;
    uint8_t hostArea1116[4];
    uint32_t itemAttributes;
    uint32_t itemTimeLow;
    uint32_t itemTimeHigh;
    uint8_t hostArea1132[8];
} ListItem;

typedef struct ListItemDetails {
    char hostName[296];
    int32_t encrypted;
    int32_t constant1024;
    int32_t versionNeeded;
    uint8_t continuedFromPrevious;
    uint8_t continuesInNext;
} ListItemDetails;

typedef struct ExtractRequest {
    char archiveName[ACE_REQUEST_NAME_SIZE];
    ListItem* items;
    int32_t itemCount;
    uint8_t hostArea[256];
    int32_t keepPaths;
    int32_t testOnly;
} ExtractRequest;

#pragma pack(pop)

/* Answers of ConfirmOutput that give an entry no output; any other value
 * (compared as a whole 32-bit value) lets the plug-in create the file. */
#define ACE_CONFIRM_CANCEL 67
#define ACE_CONFIRM_NO 78

/* Modes told to BeginEntry. */
#define ACE_MODE_EXTRACT 0
#define ACE_MODE_TEST 1
#define ACE_MODE_SOLID_SKIP 2

/* Report codes passed to ReportError. */
typedef enum ReportCode {
    ACE_CRC_MISMATCH = 0,
    ACE_OPEN_FAILED = 1,
    ACE_BAD_ARCHIVE = 4,
    ACE_DICTIONARY_TOO_LARGE = 5,
    ACE_READ_FAILED = 6,
    ACE_WRITE_FAILED = 7,
    ACE_UNSUPPORTED_METHOD = 8,
    ACE_ENTRY_ENCRYPTED = 9,
    ACE_CREATE_FAILED = 10
} ReportCode;

/* The host's services. Every argument and result is 32 bits; where only the
 * low 8 bits of a result count, the comment says so. Ignored results are
 * declared as int32_t all the same. */
typedef int32_t(ACE_CALL* SelectEntryFn)(ExtractRequest* request, const char* name); /* low 8 bits */
typedef int32_t(ACE_CALL* AnnounceOutputFn)(const char* outputName);
typedef uint32_t(ACE_CALL* UpdateCrcFn)(uint32_t crc, const void* data, uint32_t count);
typedef int32_t(ACE_CALL* ConfirmOutputFn)(const char* outputName, uint32_t size, uint32_t dosTime);
typedef int32_t(ACE_CALL* PollAbortFn)(void); /* low 8 bits */
typedef int32_t(ACE_CALL* CancelNoticeFn)(void);
typedef int32_t(ACE_CALL* BeginEntryFn)(int32_t mode, const char* outputName);
typedef int32_t(ACE_CALL* ReportProgressFn)(uint32_t done, uint32_t total);
typedef int32_t(ACE_CALL* ReportErrorFn)(int32_t code, const char* text);
typedef int32_t(ACE_CALL* RequestNextVolumeFn)(char* path); /* low 8 bits */

typedef struct HostServices {
    void* reserved0;
    SelectEntryFn SelectEntry;
    AnnounceOutputFn AnnounceOutput;
    UpdateCrcFn UpdateCrc;
    void* reserved4;
    ConfirmOutputFn ConfirmOutput;
    PollAbortFn PollAbort;
    CancelNoticeFn CancelNotice;
    BeginEntryFn BeginEntry;
    ReportProgressFn ReportProgress;
    void* reserved10;
    ReportErrorFn ReportError;
    void* reserved12;
    RequestNextVolumeFn RequestNextVolume;
    void* reserved14;
} HostServices;

/* The seven exports (ordinals 1 to 7 in this order on Windows). */
ACE_EXPORT int32_t ACE_CALL Open(const char* archiveName, const uint8_t* head, int32_t headLength);
ACE_EXPORT int32_t ACE_CALL GetListItem(ListItem* item, ListItemDetails* details);
ACE_EXPORT void ACE_CALL Close(ArchiveInfo* info);
ACE_EXPORT void ACE_CALL GetNextName(char* nameOut);
ACE_EXPORT void ACE_CALL Prepare(const HostServices* services, PluginInfo* info);
ACE_EXPORT void ACE_CALL Extract(ExtractRequest* request);
ACE_EXPORT int32_t ACE_CALL GetComment(const char* archiveName, char* text, int32_t textSize);

/* The same exports as a host sees them after dlopen / LoadLibrary. */
typedef int32_t(ACE_CALL* OpenFn)(const char*, const uint8_t*, int32_t);
typedef int32_t(ACE_CALL* GetListItemFn)(ListItem*, ListItemDetails*);
typedef void(ACE_CALL* CloseFn)(ArchiveInfo*);
typedef void(ACE_CALL* GetNextNameFn)(char*);
typedef void(ACE_CALL* PrepareFn)(const HostServices*, PluginInfo*);
typedef void(ACE_CALL* ExtractFn)(ExtractRequest*);
typedef int32_t(ACE_CALL* GetCommentFn)(const char*, char*, int32_t);

#ifdef __cplusplus
}
#endif

/* Layout checks. */
#ifdef __cplusplus
#define ACE_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define ACE_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

ACE_STATIC_ASSERT(offsetof(PluginInfo, signatureBlock) == 4, "PluginInfo.signatureBlock");
ACE_STATIC_ASSERT(offsetof(PluginInfo, typeList) == 84, "PluginInfo.typeList");
ACE_STATIC_ASSERT(offsetof(PluginInfo, flagAt124) == 124, "PluginInfo offset 124");
ACE_STATIC_ASSERT(offsetof(PluginInfo, zeroAt128) == 128, "PluginInfo offset 128");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, sfxOffset) == 102, "ArchiveInfo.sfxOffset");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, multiVolume) == 106, "ArchiveInfo.multiVolume");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, hasComment) == 110, "ArchiveInfo.hasComment");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, hasRecovery) == 114, "ArchiveInfo.hasRecovery");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, isLocked) == 118, "ArchiveInfo.isLocked");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, isSolid) == 122, "ArchiveInfo.isSolid");
ACE_STATIC_ASSERT(offsetof(ArchiveInfo, hasAuthenticity) == 134, "ArchiveInfo.hasAuthenticity");
ACE_STATIC_ASSERT(offsetof(ListItem, itemSize) == 0x450, "ListItem.itemSize");
ACE_STATIC_ASSERT(offsetof(ListItem, itemPackedSize) == 0x458, "ListItem.itemPackedSize");
ACE_STATIC_ASSERT(offsetof(ListItem, itemAttributes) == 0x460, "ListItem.itemAttributes");
ACE_STATIC_ASSERT(offsetof(ListItem, itemTimeLow) == 0x464, "ListItem.itemTime");
ACE_STATIC_ASSERT(sizeof(ListItem) == 1140, "ListItem size");
ACE_STATIC_ASSERT(offsetof(ListItemDetails, encrypted) == 0x128, "ListItemDetails.encrypted");
ACE_STATIC_ASSERT(offsetof(ListItemDetails, constant1024) == 0x12C, "ListItemDetails offset 0x12C");
ACE_STATIC_ASSERT(offsetof(ListItemDetails, versionNeeded) == 0x130, "ListItemDetails.versionNeeded");
ACE_STATIC_ASSERT(offsetof(ListItemDetails, continuedFromPrevious) == 0x134, "ListItemDetails.continuedFromPrevious");
ACE_STATIC_ASSERT(offsetof(ListItemDetails, continuesInNext) == 0x135, "ListItemDetails.continuesInNext");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, items) == 0x400, "ExtractRequest.items");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, itemCount) == 0x400 + sizeof(void*), "ExtractRequest.itemCount");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, hostArea) == 0x404 + sizeof(void*), "ExtractRequest host area");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, keepPaths) == 0x504 + sizeof(void*), "ExtractRequest.keepPaths");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, testOnly) == 0x508 + sizeof(void*), "ExtractRequest.testOnly");
ACE_STATIC_ASSERT(sizeof(HostServices) == 15 * sizeof(void*), "HostServices size");
#if defined(_WIN32) && !defined(_WIN64)
ACE_STATIC_ASSERT(offsetof(ExtractRequest, itemCount) == 1028, "ExtractRequest.itemCount (Win32)");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, keepPaths) == 1288, "ExtractRequest.keepPaths (Win32)");
ACE_STATIC_ASSERT(offsetof(ExtractRequest, testOnly) == 1292, "ExtractRequest.testOnly (Win32)");
ACE_STATIC_ASSERT(sizeof(HostServices) == 60, "HostServices size (Win32)");
#endif

#endif /* ACEREADER_PLUGIN_H */
