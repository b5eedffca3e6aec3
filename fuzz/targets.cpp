#include "targets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "decode/decoder.h"
#include "fuzz_host.h"
#include "plugin/plugin_state.h"
#include "support/decoder_calls.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

uint32_t Read32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

InputVolumes ListingVolumes(const uint8_t*, size_t size) { return {{0, 0}, {size, 0}, 1}; }

// Bit 4 of the first byte: the archive (from byte 4 on) is split into a
// first volume and its next (a.C00) where bytes 2 and 3 say.
InputVolumes ExtractVolumes(const uint8_t* data, size_t size) {
    if (size < 4) return {{0, 0}, {0, 0}, 0};
    if (!(data[0] & 0x10)) return {{4, 0}, {size, 0}, 1};
    const size_t split = 4 + std::min(size - 4, size_t(data[2]) | size_t(data[3]) << 8);
    return {{4, split}, {split, size}, 2};
}

InputVolumes CommentVolumes(const uint8_t*, size_t size) {
    if (size < 2) return {{0, 0}, {0, 0}, 0};
    return {{2, 0}, {size, 0}, 1};
}

int FuzzListing(const uint8_t* data, size_t size) {
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    std::string path = WriteInput("a.ace", data, size);
    int32_t opened = Open(path.c_str(), data, static_cast<int32_t>(std::min<size_t>(size, ACE_HEAD_SIZE)));
    if (opened == 0) return 0;
    if (opened != 1 && opened != 2) Broken("Open result");
    ListItem item;
    ListItemDetails details;
    // A damaged header ends one call but not the listing; bound the calls.
    for (int calls = 0; calls < 100000; ++calls) {
        std::memset(&item, 0xA5, sizeof item);
        if (!GetListItem(&item, &details)) break;
        if (std::memchr(item.itemName, 0, sizeof item.itemName) == nullptr) Broken("unterminated item name");
    }
    ArchiveInfo info;
    Close(&info);
    char next[ACE_ARCHIVE_PATH_SIZE];
    GetNextName(next);
    if (std::memchr(next, 0, sizeof next) == nullptr) Broken("unterminated next name");
    return 0;
}

int FuzzExtract(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    InstallFuzzHost();
    uint8_t mode = data[0];
    FuzzAnswers answers;
    answers.selectMask = (mode & 0x04) ? 0x55555555u : ~0u;
    answers.refuseMask = (mode & 0x08) ? 0x22222222u : 0u;
    answers.abortAfterPolls = (mode & 0x60) ? int32_t(data[1]) * ((mode >> 5) & 3) : -1;
    answers.nextVolume = (mode & 0x80) == 0;
    ResetFuzzHost(answers);
    const InputVolumes volumes = ExtractVolumes(data, size);
    std::string path = WriteInput("a.ace", data + volumes.begin[0], volumes.end[0] - volumes.begin[0]);
    if (volumes.count > 1) WriteInput("a.C00", data + volumes.begin[1], volumes.end[1] - volumes.begin[1]);
    ExtractRequest request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.archiveName, path.c_str(), sizeof request.archiveName - 1);
    request.testOnly = mode & 0x01;
    request.keepPaths = (mode & 0x02) != 0;
    // Files are extracted into the current directory; the caller's is
    // given back, so that libFuzzer's relative paths keep their meaning.
    const std::filesystem::path caller = std::filesystem::current_path();
    std::filesystem::current_path(ScratchDir() + "/out");
    Extract(&request);
    std::filesystem::current_path(caller);
    CleanOutputAndCheck();
    std::filesystem::remove(ScratchDir() + "/in/a.C00");
    return 0;
}

int FuzzComment(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    int32_t textSize = int32_t(data[0] | data[1] << 8) - 16; // also sizes below 1
    const InputVolumes volume = CommentVolumes(data, size);
    std::string path = WriteInput("a.ace", data + volume.begin[0], volume.end[0] - volume.begin[0]);
    std::vector<char> text(std::max(textSize, 0) + 64, '\x5A');
    int32_t length = GetComment(path.c_str(), text.data() + 32, textSize);
    for (int i = 0; i < 32; ++i)
        if (text[i] != '\x5A' || text[text.size() - 1 - i] != '\x5A') Broken("wrote outside the host's buffer");
    // Whatever happens, a buffer of at least one byte holds a terminated
    // text of the returned length; a smaller one is left alone.
    if (textSize < 1) {
        if (length != 0) Broken("length for an empty buffer");
    } else if (length < 0 || length >= textSize || std::strlen(text.data() + 32) != size_t(length)) {
        Broken("comment length");
    }
    return 0;
}

namespace {

// The output an input of the raw targets may produce: 2 KiB and twice its
// packed bytes. Past its end a stream decodes zeros for as long as it is
// asked to, mostly as short blocks that each build their code tables; that
// work, not the stream's own, made these targets slow.
uint32_t OutputCap(size_t packed) { return uint32_t(std::min<size_t>(2048 + 2 * packed, 0x20000)); }

// The ring of the forms target: one that holds the whole output and a
// call's more (a call that would reach the ring's end takes the plain form
// in both, which compares nothing), from the smallest the plug-in accepts up
// to the largest it obtains.
int RingBits(uint32_t cap) {
    int bits = 11;
    while (bits < kMaxDictionaryBits && (uint32_t{1} << bits) < cap + kOutputChunkSize) ++bits;
    return bits;
}

// The raw targets' decoder, in a call state of its own obtained once per
// process and reused by every input, with a ring of 2^ringBits bytes in the
// largest one's storage, started afresh: the plug-in's own preparation
// allocates and frees a 4 MiB ring per call. The plug-in's call state is
// never touched, so that no other target frees this one.
Decoder& RawDecoder(int ringBits) {
    static char path[kArchivePathSize];
    static CallState held;
    static CallState call;
    static Decoder decoder;
    if (held.dictionary.data == nullptr) {
        if (!PrepareCallState(held, g_plugin.services, path) || held.dictionary.bits != kMaxDictionaryBits)
            Broken("call state");
    }
    call = held;
    Dictionary& ring = call.dictionary;
    ring.bits = static_cast<int16_t>(ringBits);
    ring.size = uint32_t{1} << ringBits;
    ring.mask = ring.size - 1;
    ring.position = 0;
    ring.fresh = true;
    decoder.call = &call;
    return decoder;
}

// Decodes call by call until the limits or the output cap are used up, or
// the stream has read past its data (what follows is zeros decoded, the
// same for every input, and no entry delivers it); half the decoder
// target's cap, as each input is decoded twice.
std::vector<DecoderCall> FormCalls(const std::vector<uint8_t>& packed, const uint8_t* limits, size_t limitCount,
                                   bool plain) {
    const uint32_t cap = OutputCap(packed.size()) / 2;
    std::vector<int> callLimits(limitCount);
    for (size_t call = 0; call < limitCount; ++call) callLimits[call] = 1 + limits[call] * 7; // 1 .. 1786
    return DecodeCalls(RawDecoder(RingBits(cap)), packed, plain, callLimits, cap, false, true);
}

} // namespace

int FuzzDecoder(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    const size_t packed = size - 6;
    const uint32_t unpackedSize = std::min(Read32(data) & 0x1FFFF, OutputCap(packed));
    const uint8_t method = data[4] & 0x80 ? 0 : 1;
    const uint16_t parameters = data[4] & 0x0F;
    const bool solid = data[5] & 1;
    // The ring the parameters ask for; those asking for more than the
    // plug-in obtains are refused with the largest.
    Decoder& d = RawDecoder(std::clamp(parameters + 10, 11, kMaxDictionaryBits));
    // The packed bytes straight from memory, as the entry's source.
    MemorySource memory{data + 6, static_cast<uint32_t>(packed)};
    EntryParameters entry{};
    entry.method = method;
    entry.unpackedSize = unpackedSize;
    entry.dictionaryBits = parameters + 10;
    entry.solid = solid;
    entry.name = "x";
    // A solid archive's second entry carries the ring over.
    for (int round = 0; round < (solid ? 2 : 1); ++round) {
        StartEntryData(d, entry, FromMemory(memory));
        if (d.call->errorFlag) break;
        uint64_t total = 0;
        uint32_t n;
        while ((n = ReadEntryData(d, d.call->outputChunk, kOutputChunkSize)) != 0) {
            if (n > kOutputChunkSize) Broken("chunk larger than the buffer");
            total += n;
            if (total > unpackedSize) Broken("more than the unpacked size");
        }
        // Short only when the decoder stopped it as damaged.
        if (method == 1 && total != unpackedSize && !d.entry.damaged) Broken("compressed entry short of its unpacked size");
    }
    return 0;
}

int FuzzForms(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    const size_t limitCount = std::min<size_t>(data[0] + 1, size - 1);
    const uint8_t* limits = data + 1;
    const std::vector<uint8_t> packed(data + 1 + limitCount, data + size);
    std::vector<DecoderCall> plain = FormCalls(packed, limits, limitCount, true);
    // Every compiled run of the fast form this CPU can take.
    for (FastRun run : kFastRuns) {
        if (!SelectFastRun(run)) continue;
        std::vector<DecoderCall> fast = FormCalls(packed, limits, limitCount, false);
        if (plain.size() != fast.size()) Broken("the two forms made different numbers of calls");
        for (size_t call = 0; call < plain.size(); ++call)
            if (!(plain[call] == fast[call])) Broken("the fast decoder differs from the plain one");
    }
    return 0;
}
