// The archive writer: builds ACE archives in memory, one byte vector per
// volume, and writes them to files. Every header field can be set, and the
// values that are normally derived (sizes, CRCs, flags, the name length)
// can be overridden, so that tests can also build damaged archives.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace acewrite {

using Bytes = std::vector<uint8_t>;

// Archive header flags.
inline constexpr uint16_t kArchiveComment = 0x0002;
inline constexpr uint16_t kArchiveMultiVolume = 0x0800;
inline constexpr uint16_t kArchiveAuthenticity = 0x1000;
inline constexpr uint16_t kArchiveRecovery = 0x2000;
inline constexpr uint16_t kArchiveLocked = 0x4000;
inline constexpr uint16_t kArchiveSolid = 0x8000;
// File header flags.
inline constexpr uint16_t kFileSkipCount = 0x0001;
inline constexpr uint16_t kFileComment = 0x0002;
inline constexpr uint16_t kFileContinuedFromPrevious = 0x1000;
inline constexpr uint16_t kFileContinuesInNext = 0x2000;
inline constexpr uint16_t kFileEncrypted = 0x4000;

inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeArchive = 0x20;

// 2020-06-15 12:30:00 as an MS-DOS date (high 16 bits) and time.
inline constexpr uint32_t kDefaultFileTime = ((2020u - 1980u) << 25 | 6u << 21 | 15u << 16) | (12u << 11 | 30u << 5);

// The bytes common to every header override: the stored check value and
// header size replace the computed ones when set.
struct HeaderOverrides {
    std::optional<uint16_t> headCrc;
    std::optional<uint16_t> headSize;
    bool damageCrc = false; // store the computed check value with its low bit flipped
};

struct ArchiveHeader {
    // Flags as written; kArchiveComment is added when a comment is set and
    // kArchiveMultiVolume when the archive has more than one volume, unless
    // exactFlags is set.
    uint16_t flags = 0;
    std::optional<uint16_t> exactFlags;
    uint8_t versionToExtract = 20;
    uint8_t versionCreated = 20;
    uint8_t hostOs = 2; // Win32
    std::optional<uint8_t> volumeNumber; // default: the volume's index
    uint32_t created = kDefaultFileTime;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t reserved3 = 0;
    Bytes av;                       // the AV bytes
    std::optional<uint8_t> avSize;  // default: av.size()
    std::optional<Bytes> comment;   // packed comment bytes, written raw after their size
    std::optional<std::string> commentText; // packed by EncodeComment, unless comment is given
    std::optional<uint16_t> commentSize;
    size_t padding = 0; // zero bytes at the end of the header (headers longer than 2040)
    HeaderOverrides overrides;
};

// One block after the archive header: a file or directory entry, or, with
// rawHeader set, any block at all.
struct Entry {
    std::string name;  // stored as given (OEM code page, '\' separators)
    Bytes data;        // the unpacked bytes
    uint8_t method = 0; // 0 stored, 1 compressed (CompressMethod1)
    uint8_t quality = 2;
    uint16_t parameters = 12; // low 4 bits: dictionary exponent - 10
    int effort = 6;           // method 1: CompressMethod1's effort, 1..9
    uint16_t reserved = 0;
    uint32_t attributes = kAttributeArchive;
    uint32_t fileTime = kDefaultFileTime;
    // Flags as written: kFileSkipCount always, kFileComment with a comment,
    // the continuation flags in split entries; exactFlags replaces them all.
    uint16_t flags = 0;
    std::optional<uint16_t> exactFlags;
    std::optional<Bytes> packed; // packed bytes as given, instead of packing data
    std::optional<uint32_t> packedSize;   // default: the bytes of this part
    std::optional<uint32_t> unpackedSize; // default: data.size()
    std::optional<uint32_t> crc32;        // default: ArchiveCrc of data
    std::optional<uint16_t> nameLength;   // default: name.size()
    std::optional<Bytes> comment;         // file comment, raw
    size_t padding = 0;
    HeaderOverrides overrides;

    // Byte offsets into the packed bytes at which the entry continues in a
    // new volume (ascending, each inside the packed bytes).
    std::vector<size_t> splits;
    // The entry starts a new volume (its header is the first after that
    // volume's archive header).
    bool startsVolume = false;

    // Instead of a file header: these header bytes after the 4-byte prefix,
    // exactly (type, flags, ...), followed by `data` as the block's data.
    std::optional<Bytes> rawHeader;
};

struct Archive {
    Bytes stub; // bytes before the first volume's archive header (a self-extractor)
    ArchiveHeader header;
    std::vector<Entry> entries;
    // Each volume holds at most this many packed bytes; entries are split to fit.
    std::optional<size_t> volumeDataLimit;
};

// Limits of what an archive can hold and a reader still find and read.
// Sizes are 32-bit fields.
inline constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFu;
// A reader keeps the first 2040 header bytes after the 4-byte prefix; a
// file header's fields before the name take 31 of them, so a longer name
// is not wholly held.
inline constexpr size_t kHeldHeaderBytes = 2040;
inline constexpr size_t kMaxHeldName = kHeldHeaderBytes - 31;
// A reader looks for the archive header's signature (header offsets 7 to
// 13) in the first 128 KiB of the first volume, and recognises it in a
// host's head bytes of that size only with one more byte after it; a
// longer stub hides the archive.
inline constexpr size_t kSignatureSearchBytes = 131072;
inline constexpr size_t kMaxStub = kSignatureSearchBytes - 15;

// Entries of the common kinds.
Entry StoredFile(std::string name, Bytes data);
Entry CompressedFile(std::string name, Bytes data);
Entry Directory(std::string name);
// A block of another type; its data follows with a skip count (flag bit 0)
// when there is any.
Entry OtherBlock(uint8_t type, uint16_t flags, Bytes body = {}, Bytes data = {});

bool IsSolid(const ArchiveHeader& header);

// The packed bytes of an entry: entry.packed when given, the data itself
// for method 0, CompressMethod1 (history = the bytes before it in the
// decoder's ring, i.e. the earlier entries' data of a solid archive) for
// method 1.
Bytes PackEntry(const Entry& entry, std::span<const uint8_t> history);

// The header bytes, prefix included.
Bytes ArchiveHeaderBytes(const ArchiveHeader& header, uint8_t volumeIndex, bool multiVolume);
// One part of a file entry: packedSize is this part's size and flags the
// continuation flags it adds.
Bytes FileHeaderBytes(const Entry& entry, uint32_t partPackedSize, uint16_t partFlags);
Bytes RawHeaderBytes(const Entry& entry);

// Throws std::invalid_argument, saying what and why, when the archive
// holds what a reader could not find or read whole: a name longer than
// kMaxHeldName or a stub longer than kMaxStub. The builders below write
// such archives on purpose (tests of damaged and odd archives); acewrite's
// command line checks first.
void CheckReadable(const Archive& archive);

// The volumes of the archive (one unless it is split). Throws
// std::invalid_argument when a derived field would not hold its value
// (a size of 4 GiB or more, more than 255 AV bytes), instead of writing it
// cut; the overrides still write any value.
std::vector<Bytes> BuildVolumes(const Archive& archive);
// The archive as one file; throws when it would need several volumes.
Bytes Build(const Archive& archive);

// The name of volume `index` of a set whose first volume is `first`: the
// three characters after the last '.' of the file name become C00..C99,
// then 100 on, for index 1, 2 ...
std::string VolumeName(const std::string& first, size_t index);

void WriteBytes(const std::string& path, std::span<const uint8_t> bytes);
// Writes every volume (the first to `path`, the others by VolumeName) and
// returns their names.
std::vector<std::string> WriteArchive(const std::string& path, const Archive& archive);

} // namespace acewrite
