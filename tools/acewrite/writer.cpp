// The archive writer: header layouts, entry packing and the volume plan.
#include "acewrite/writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "acewrite/comment_encoder.h"
#include "acewrite/crc.h"
#include "acewrite/method1.h"

namespace acewrite {

namespace {

constexpr uint8_t kSignature[7] = {'*', '*', 'A', 'C', 'E', '*', '*'};
constexpr uint8_t kTypeArchive = 0;
constexpr uint8_t kTypeFile = 1;

void Put8(Bytes& out, uint8_t value) { out.push_back(value); }
// Multi-byte fields go out low byte first: 0x1234 is stored as 34 12.
void Put16(Bytes& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void PutBytes(Bytes& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// The 4-byte prefix (check value, size) in front of the header body.
Bytes WithPrefix(const Bytes& body, const HeaderOverrides& overrides) {
    if (!overrides.headSize && body.size() > 0xFFFF) throw std::invalid_argument("header longer than 65535 bytes");
    // The check value is the low 16 bits of the CRC over the body alone; the size field is not
    // covered. headCrc is applied last, so it wins over damageCrc.
    uint16_t crc = static_cast<uint16_t>(ArchiveCrc(body.data(), body.size()));
    if (overrides.damageCrc) crc ^= 1;
    if (overrides.headCrc) crc = *overrides.headCrc;
    Bytes out;
    Put16(out, crc);
    Put16(out, overrides.headSize ? *overrides.headSize : static_cast<uint16_t>(body.size()));
    PutBytes(out, body);
    return out;
}

// A 32-bit size field's value, refused when it does not fit.
uint32_t SizeField(uint64_t size, const char* what) {
    // Compared in 64 bits before the cast, since 4 GiB would otherwise be stored as 0.
    if (size > kMaxEntrySize)
        throw std::invalid_argument(std::string(what) + " of " + std::to_string(size) +
                                    " bytes: an entry holds at most 4294967295 (4 GiB - 1)");
    return static_cast<uint32_t>(size);
}

// A given size changes only the field; the comment's bytes are written in full either way.
void PutComment(Bytes& out, const Bytes& comment, std::optional<uint16_t> size) {
    Put16(out, size ? *size : static_cast<uint16_t>(comment.size()));
    PutBytes(out, comment);
}

// One part of an entry in one volume: packed bytes [begin, end).
struct Part {
    // Indexes both archive.entries and the packed bytes in BuildVolumes, which stay in step
    // because each entry pushes exactly one element.
    size_t entry;
    size_t begin;
    size_t end;
    uint16_t flags; // continuation flags of this part
};

} // namespace

Entry StoredFile(std::string name, Bytes data) {
    Entry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    return entry;
}

Entry CompressedFile(std::string name, Bytes data) {
    Entry entry = StoredFile(std::move(name), std::move(data));
    entry.method = 1;
    return entry;
}

Entry Directory(std::string name) {
    Entry entry;
    entry.name = std::move(name);
    entry.attributes = kAttributeDirectory;
    return entry;
}

// The skip count sits between the flags and the body. Three data bytes with flags 0 give the type,
// 01 00, 03 00 00 00, then the body. A caller who sets the flag without data gets a count of 0.
Entry OtherBlock(uint8_t type, uint16_t flags, Bytes body, Bytes data) {
    Entry entry;
    Bytes header;
    Put8(header, type);
    if (!data.empty()) flags |= kFileSkipCount;
    Put16(header, flags);
    if (flags & kFileSkipCount) Put32(header, static_cast<uint32_t>(data.size()));
    PutBytes(header, body);
    entry.rawHeader = std::move(header);
    entry.data = std::move(data);
    return entry;
}

// exactFlags replaces flags here as it does in the written header, so BuildVolumes packs with
// history exactly when the header's solid bit is set.
bool IsSolid(const ArchiveHeader& header) {
    return ((header.exactFlags ? *header.exactFlags : header.flags) & kArchiveSolid) != 0;
}

Bytes PackEntry(const Entry& entry, std::span<const uint8_t> history) {
    if (entry.packed) return *entry.packed;
    if (entry.method == 1) {
        // The dictionary size of entry.parameters; sizes beyond the largest
        // ring (refused by the reader) are packed for the largest.
        Method1Options options;
        // The default parameters value 12 gives 22 bits; 13 to 15 would give 23 to 25 and are held
        // at 22. The header still stores parameters unchanged.
        options.dictionaryBits = std::min(10 + (entry.parameters & 15), 22);
        options.effort = entry.effort;
        return CompressMethod1(history, entry.data, options);
    }
    // Stored, and any other method: the data as it is.
    return entry.data;
}

Bytes ArchiveHeaderBytes(const ArchiveHeader& header, uint8_t volumeIndex, bool multiVolume) {
    std::optional<Bytes> comment = header.comment;
    if (!comment && header.commentText) comment = EncodeComment(*header.commentText);
    uint16_t flags = header.flags;
    if (comment) flags |= kArchiveComment;
    if (multiVolume) flags |= kArchiveMultiVolume;
    // Replaces the derived bits as well, but not what follows: a comment is still written even
    // when these flags do not announce it.
    if (header.exactFlags) flags = *header.exactFlags;
    Bytes body;
    Put8(body, kTypeArchive);
    Put16(body, flags);
    PutBytes(body, kSignature);
    Put8(body, header.versionToExtract);
    Put8(body, header.versionCreated);
    Put8(body, header.hostOs);
    Put8(body, header.volumeNumber ? *header.volumeNumber : volumeIndex);
    Put32(body, header.created);
    Put16(body, header.reserved1);
    Put16(body, header.reserved2);
    Put32(body, header.reserved3);
    if (!header.avSize && header.av.size() > 0xFF)
        throw std::invalid_argument("AV bytes: " + std::to_string(header.av.size()) + ", a header holds at most 255");
    Put8(body, header.avSize ? *header.avSize : static_cast<uint8_t>(header.av.size()));
    PutBytes(body, header.av);
    if (comment) PutComment(body, *comment, header.commentSize);
    // Padding is part of the body, so the header size and check value both cover it.
    body.resize(body.size() + header.padding, 0);
    return WithPrefix(body, header.overrides);
}

// In a split entry each part gets a full header. Only the packed size and the continuation flags
// differ between parts; the unpacked size and CRC describe the whole entry's data.
Bytes FileHeaderBytes(const Entry& entry, uint32_t partPackedSize, uint16_t partFlags) {
    uint16_t flags = entry.flags | kFileSkipCount | partFlags;
    if (entry.comment) flags |= kFileComment;
    if (entry.exactFlags) flags = *entry.exactFlags;
    Bytes body;
    Put8(body, kTypeFile);
    Put16(body, flags);
    Put32(body, entry.packedSize ? *entry.packedSize : partPackedSize);
    Put32(body, entry.unpackedSize ? *entry.unpackedSize : SizeField(entry.data.size(), "an entry"));
    Put32(body, entry.fileTime);
    Put32(body, entry.attributes);
    Put32(body, entry.crc32 ? *entry.crc32 : ArchiveCrc(entry.data.data(), entry.data.size()));
    Put8(body, entry.method);
    Put8(body, entry.quality);
    Put16(body, entry.parameters);
    Put16(body, entry.reserved);
    // An override changes only the stored length; the name itself is always written whole.
    Put16(body, entry.nameLength ? *entry.nameLength : static_cast<uint16_t>(entry.name.size()));
    body.insert(body.end(), entry.name.begin(), entry.name.end());
    if (entry.comment) PutComment(body, *entry.comment, std::nullopt);
    body.resize(body.size() + entry.padding, 0);
    return WithPrefix(body, entry.overrides);
}

Bytes RawHeaderBytes(const Entry& entry) { return WithPrefix(*entry.rawHeader, entry.overrides); }

// Works in two passes: the first packs every entry and assigns its parts to volumes, the second
// writes the bytes. They can't be merged, because each archive header carries the multi-volume
// flag, known only once the plan is complete.
std::vector<Bytes> BuildVolumes(const Archive& archive) {
    // With a limit of 0 the loop that places the cuts would never advance.
    if (archive.volumeDataLimit && *archive.volumeDataLimit == 0) throw std::invalid_argument("volume data limit 0");
    const bool solid = IsSolid(archive.header);

    // The packed bytes of each entry, then which part of them goes into
    // which volume.
    std::vector<Bytes> packed;
    // Unpacked data of the file entries so far, whatever their method; it grows only for solid
    // archives, and raw blocks add nothing to it.
    Bytes history;
    std::vector<std::vector<Part>> plan(1);
    size_t used = 0; // packed bytes in the last volume so far
    auto newVolume = [&] {
        plan.emplace_back();
        used = 0;
    };
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const Entry& entry = archive.entries[i];
        // If the last volume is still empty the entry already comes first in it, so no volume
        // without blocks is made.
        if (entry.startsVolume && !plan.back().empty()) newVolume();
        // Raw blocks are never split, but they use up room, so one can take a volume past its data
        // limit.
        if (entry.rawHeader) {
            packed.push_back(entry.data);
            plan.back().push_back({i, 0, entry.data.size(), 0});
            used += entry.data.size();
            continue;
        }
        // The history must be passed before this entry's own data is appended to it below.
        packed.push_back(PackEntry(entry, solid ? std::span<const uint8_t>(history) : std::span<const uint8_t>()));
        if (solid) PutBytes(history, entry.data);
        const size_t size = packed.back().size();

        // Explicit splits take precedence; the volume limit makes cuts only for an entry without
        // them.
        std::vector<size_t> cuts = entry.splits;
        if (cuts.empty() && archive.volumeDataLimit && size > 0) {
            const size_t limit = *archive.volumeDataLimit;
            // A full volume is left first. This also keeps limit - used above zero, where an
            // overfull volume would wrap it around.
            if (used >= limit) newVolume();
            // With a limit of 100, 30 bytes used and 250 to place, the cuts fall at 70 and 170,
            // giving parts of 70, 100 and 80. An entry of exactly 70 fits and gets no cut.
            for (size_t at = limit - used; at < size; at += limit) cuts.push_back(at);
        }
        size_t begin = 0;
        uint16_t flags = 0;
        for (size_t cut : cuts) {
            // Cuts have to ascend; one equal to begin is accepted and makes an empty part.
            if (cut < begin || cut > size) throw std::invalid_argument("entry split outside its packed bytes");
            // The first part carries only the "next" flag, middle parts carry both, and the part
            // after the loop only "previous".
            plan.back().push_back({i, begin, cut, static_cast<uint16_t>(flags | kFileContinuesInNext)});
            newVolume();
            begin = cut;
            flags = kFileContinuedFromPrevious;
        }
        plan.back().push_back({i, begin, size, flags});
        // newVolume has reset used at each cut, so only the entry's last part counts here.
        used += size - begin;
    }

    const bool multiVolume = plan.size() > 1;
    std::vector<Bytes> volumes;
    for (size_t v = 0; v < plan.size(); ++v) {
        Bytes out = v == 0 ? archive.stub : Bytes{};
        // The volume number byte holds the index's low 8 bits in sets of
        // more than 256 volumes; the volume's name says its place.
        PutBytes(out, ArchiveHeaderBytes(archive.header, static_cast<uint8_t>(v), multiVolume));
        for (const Part& part : plan[v]) {
            const Entry& entry = archive.entries[part.entry];
            if (entry.rawHeader) PutBytes(out, RawHeaderBytes(entry));
            else PutBytes(out, FileHeaderBytes(entry, SizeField(part.end - part.begin, "packed data"), part.flags));
            const Bytes& bytes = packed[part.entry];
            out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(part.begin),
                       bytes.begin() + static_cast<ptrdiff_t>(part.end));
        }
        volumes.push_back(std::move(out));
    }
    return volumes;
}

void CheckReadable(const Archive& archive) {
    if (archive.stub.size() > kMaxStub)
        throw std::invalid_argument("a stub of " + std::to_string(archive.stub.size()) + " bytes hides the archive: " +
                                    "readers look for it in the first 128 KiB, so a stub holds at most " +
                                    std::to_string(kMaxStub));
    for (const Entry& entry : archive.entries) {
        // A raw header is written from its own bytes and never uses the entry's name.
        if (entry.rawHeader || entry.name.size() <= kMaxHeldName) continue;
        throw std::invalid_argument("name of " + std::to_string(entry.name.size()) + " bytes: a header holds at most " +
                                    std::to_string(kMaxHeldName) + " (" + entry.name.substr(0, 40) + "...)");
    }
}

Bytes Build(const Archive& archive) {
    std::vector<Bytes> volumes = BuildVolumes(archive);
    if (volumes.size() != 1) throw std::invalid_argument("the archive needs several volumes");
    return std::move(volumes.front());
}

std::string VolumeName(const std::string& first, size_t index) {
    if (index == 0) return first;
    const size_t number = index - 1;
    // Index 1000 is the last that fits, so a set holds at most 1001 volumes.
    if (number > 999) throw std::invalid_argument("volume number above 999");
    // Only a dot inside the file name counts: "dir.x/file" has no extension there, gets a dot
    // appended and becomes "dir.x/file.C00".
    const size_t base = first.find_last_of("\\/") == std::string::npos ? 0 : first.find_last_of("\\/") + 1;
    size_t dot = first.rfind('.');
    std::string name = first;
    if (dot == std::string::npos || dot < base) {
        dot = name.size();
        name += '.';
    }
    // Whatever follows the three replaced characters is kept: index 1 turns "set.ace" into
    // "set.C00" and "set.ace2" into "set.C002".
    const std::string rest = name.size() - dot - 1 > 3 ? name.substr(dot + 4) : std::string();
    char digits[8];
    // Index 100 is number 99 and gives "C99"; index 101 is number 100 and gives "100".
    std::snprintf(digits, sizeof digits, number < 100 ? "C%02zu" : "%03zu", number);
    return name.substr(0, dot + 1) + digits + rest;
}

void WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Checked after close, because buffered bytes may fail to reach the disk only then. A failed
    // open or write leaves the stream failed too, so this one test covers all three.
    if (!file) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> WriteArchive(const std::string& path, const Archive& archive) {
    // Every volume and its name first: what cannot be written is refused
    // before any file is.
    std::vector<std::string> names;
    std::vector<Bytes> volumes = BuildVolumes(archive);
    for (size_t v = 0; v < volumes.size(); ++v) names.push_back(VolumeName(path, v));
    for (size_t v = 0; v < volumes.size(); ++v) WriteBytes(names[v], volumes[v]);
    return names;
}

} // namespace acewrite
