#include "targets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "archive/archive_file.h"
#include "archive/call_state.h"
#include "archive/header.h"
#include "decode/bit_reader.h"
#include "decode/entry_stream.h"
#include "decode/lz77.h"
#include "fuzz_host.h"
#include "plugin/call_state.h"

namespace {

constexpr size_t kHeadLimit = 131072;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

uint32_t Read32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

} // namespace

int FuzzListing(const uint8_t* data, size_t size) {
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    std::string path = WriteInput("a.ace", data, size);
    int32_t opened = Open(path.c_str(), data, static_cast<int32_t>(std::min(size, kHeadLimit)));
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
    char next[512];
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
    // Bit 4: the rest is split into a first volume and its next (a.C00).
    const uint8_t* archive = data + 4;
    size_t archiveSize = size - 4;
    std::string path;
    if (mode & 0x10) {
        size_t split = std::min(archiveSize, size_t(data[2]) | size_t(data[3]) << 8);
        path = WriteInput("a.ace", archive, split);
        WriteInput("a.C00", archive + split, archiveSize - split);
    } else {
        path = WriteInput("a.ace", archive, archiveSize);
    }
    ExtractRequest request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.archiveName, path.c_str(), sizeof request.archiveName - 1);
    request.testOnly = mode & 0x01;
    request.keepPaths = (mode & 0x02) != 0;
    std::filesystem::current_path(ScratchDir() + "/out");
    Extract(&request);
    CleanOutputAndCheck();
    std::filesystem::remove(ScratchDir() + "/in/a.C00");
    return 0;
}

int FuzzComment(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    int32_t textSize = int32_t(data[0] | data[1] << 8) - 16; // also sizes below 1
    std::string path = WriteInput("a.ace", data + 2, size - 2);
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

// Opens the packed bytes as the archive file and puts a file header for
// them into the record, as ReadHeader would leave it.
void OpenRawEntry(const std::string& path, uint32_t packedSize, uint32_t unpackedSize, uint8_t method,
                  uint16_t parameters, bool solid) {
    if (!PrepareCallState()) Broken("call state");
    g_archiveFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (g_archiveFile == INVALID_HANDLE_VALUE) Broken("open packed data");
    g_solid = solid;
    g_header.headType = kBlockFile;
    g_header.headFlags = kFlagSkipCount;
    g_header.file.packedSize = packedSize;
    g_header.file.unpackedSize = unpackedSize;
    g_header.file.method = method;
    g_header.file.parameters = parameters;
    g_header.file.nameLength = 1;
    g_header.file.tail[0] = 'x';
    g_header.file.tail[1] = 0;
    g_call.packedLeft = packedSize;
}

void CloseRawEntry() {
    CloseArchive();
    ReleaseCallState();
}

// What one decoding call leaves behind, for comparing the two forms.
struct FormCall {
    int produced;
    int symbolsLeft;
    uint32_t position;
    int wordIndex;
    int bitOffset;
    uint32_t window;
    uint32_t distances[4];
    int index;
    std::vector<uint8_t> bytes;
    bool operator==(const FormCall&) const = default;
};

std::vector<FormCall> DecodeCalls(const std::string& path, uint32_t packedSize, const uint8_t* limits,
                                   size_t limitCount, bool plain) {
    OpenRawEntry(path, packedSize, 0xFFFFFFFFu, 1, 12, false);
    StartEntryData();
    std::vector<FormCall> calls;
    const Dictionary& ring = g_call.dictionary;
    for (size_t call = 0; call < limitCount; ++call) {
        const uint32_t start = ring.position;
        g_lz.produced = 0;
        g_lz.limit = static_cast<int16_t>(1 + limits[call] * 7); // 1 .. 1786
        plain ? DecodeSymbolsPlain() : DecodeSymbols();
        FormCall state{g_lz.produced, g_lz.blockSymbolsLeft, ring.position, g_bits.wordIndex, g_bits.bitOffset,
                        g_bits.window, {}, g_history.index, {}};
        std::memcpy(state.distances, g_history.distances, sizeof state.distances);
        for (int k = 0; k < g_lz.produced; ++k) state.bytes.push_back(ring.data[(start + uint32_t(k)) & ring.mask]);
        calls.push_back(std::move(state));
    }
    CloseRawEntry();
    return calls;
}

} // namespace

int FuzzDecoder(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    // At most 128 KiB of output keeps each run short.
    const uint32_t unpackedSize = Read32(data) & 0x1FFFF;
    const uint8_t method = data[4] & 0x80 ? 0 : 1;
    const uint16_t parameters = data[4] & 0x0F;
    const bool solid = data[5] & 1;
    std::string path = WriteInput("a.ace", data + 6, size - 6);
    OpenRawEntry(path, static_cast<uint32_t>(size - 6), unpackedSize, method, parameters, solid);
    // Two entries, so a solid archive carries the ring over.
    for (int entry = 0; entry < 2; ++entry) {
        StartEntryData();
        if (g_call.errorFlag) break;
        uint64_t total = 0;
        uint32_t n;
        while ((n = ReadEntryData(g_call.outputChunk, kOutputChunkSize)) != 0) {
            if (n > kOutputChunkSize) Broken("chunk larger than the buffer");
            total += n;
            if (total > unpackedSize) Broken("more than the unpacked size");
        }
        if (method == 1 && total != unpackedSize) Broken("compressed entry short of its unpacked size");
    }
    CloseRawEntry();
    return 0;
}

int FuzzForms(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    InstallFuzzHost();
    ResetFuzzHost(FuzzAnswers{});
    const size_t limitCount = std::min<size_t>(data[0] + 1, size - 1);
    const uint8_t* limits = data + 1;
    const size_t packed = size - 1 - limitCount;
    std::string path = WriteInput("a.ace", data + 1 + limitCount, packed);
    std::vector<FormCall> plain = DecodeCalls(path, uint32_t(packed), limits, limitCount, true);
    std::vector<FormCall> fast = DecodeCalls(path, uint32_t(packed), limits, limitCount, false);
    for (size_t call = 0; call < plain.size(); ++call)
        if (!(plain[call] == fast[call])) Broken("the fast decoder differs from the plain one");
    return 0;
}
