/*
 * Compresses corpus files into raw deflate streams, keeps them in a simple file format, and
 * decodes them with zlib or libdeflate. CompressCorpus records each file's size and CRC beside its
 * packed bytes; WriteStreams and ReadStreams carry all three through the disk. The two decoders
 * then rely on that size for the output limit and on that CRC for the check, and count errors
 * instead of stopping. ReadAndCrc does without streams and only checksums a file as it is read.
 */
#include "deflate_baseline.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "parallel.h"

namespace bench {

namespace {

constexpr int kLevel = 6;

Bytes CompressZlib(std::span<const uint8_t> data) {
    z_stream stream{};
    // Raw deflate (negative window bits): no wrapper, no check of zlib's own.
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // Room for the worst case, so that the single deflate call with Z_FINISH can take all the
    // input and finish. The bound depends on the settings above and so is asked for after the
    // initialization.
    Bytes packed(deflateBound(&stream, data.size()));
    // The cast is there for the type of next_in only; zlib does not write to its input.
    stream.next_in = const_cast<uint8_t*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    // Even empty input gives a few bytes of deflate data, so an empty result can only mean
    // failure.
    return result == Z_STREAM_END ? packed : Bytes{};
}

Bytes CompressLibdeflate(std::span<const uint8_t> data) {
    // Made anew in each call because CompressCorpus calls this from parallel work, and one
    // compressor must not be used by two threads at once.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
    Bytes packed(libdeflate_deflate_compress_bound(compressor, data.size()));
    packed.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    return packed;
}

size_t LargestStream(const std::vector<DeflateStream>& streams) {
    // Starts at 1 so that the output buffer is never empty, even if every stream unpacks to
    // nothing.
    size_t largest = 1;
    for (const DeflateStream& s : streams) largest = std::max<size_t>(largest, s.unpackedSize);
    return largest;
}

} // namespace

uint32_t FastCrc32(uint32_t crc, const void* data, size_t count) { return libdeflate_crc32(crc, data, count); }

std::vector<DeflateStream> CompressCorpus(const std::vector<CorpusFile>& files, DeflateLibrary library, int threads) {
    // Sized in advance: each index writes its own element only, so the parallel calls need no lock
    // and the order of the files is kept.
    std::vector<DeflateStream> streams(files.size());
    ParallelFor(files.size(), threads, [&](size_t i) {
        const Bytes& data = files[i].data;
        streams[i].unpackedSize = static_cast<uint32_t>(data.size());
        streams[i].crc = FastCrc32(0, data.data(), data.size());
        streams[i].packed = library == DeflateLibrary::Zlib ? CompressZlib(data) : CompressLibdeflate(data);
    });
    return streams;
}

bool WriteStreams(const std::string& path, const std::vector<DeflateStream>& streams) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    for (const DeflateStream& s : streams) {
        // Twelve bytes before each stream, in the machine's own byte order: unpacked size, CRC,
        // packed size.
        uint32_t head[3] = {s.unpackedSize, s.crc, static_cast<uint32_t>(s.packed.size())};
        if (std::fwrite(head, sizeof head, 1, file.get()) != 1) return false;
        // Writing zero bytes returns 0 items and would look like an error, so empty data is
        // skipped.
        if (!s.packed.empty() && std::fwrite(s.packed.data(), s.packed.size(), 1, file.get()) != 1) return false;
    }
    // Flushed here because the result of fclose is lost in the deleter, and a full disk may show
    // only when the buffer is written out.
    return std::fflush(file.get()) == 0;
}

bool ReadStreams(const std::string& path, std::vector<DeflateStream>& streams) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    streams.clear();
    uint32_t head[3];
    while (std::fread(head, sizeof head, 1, file.get()) == 1) {
        DeflateStream s{head[0], head[1], Bytes(head[2])};
        if (head[2] != 0 && std::fread(s.packed.data(), head[2], 1, file.get()) != 1) return false;
        streams.push_back(std::move(s));
    }
    // A file without a single stream counts as unreadable.
    return !streams.empty();
}

DecodeTotals InflateCorpus(const std::vector<DeflateStream>& streams) {
    DecodeTotals totals;
    Bytes output(LargestStream(streams));
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) return {0, 0, 1};
    for (const DeflateStream& s : streams) {
        // Reuses the state allocated once above, so the loop measures decoding rather than setup.
        inflateReset(&stream);
        stream.next_in = const_cast<uint8_t*>(s.packed.data());
        stream.avail_in = static_cast<uInt>(s.packed.size());
        stream.next_out = output.data();
        stream.avail_out = s.unpackedSize;
        // A stream has to end and fill exactly unpackedSize bytes. A longer one runs out of room
        // before its end, and a shorter one leaves avail_out above zero.
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.avail_out != 0) ++totals.failures;
        // Checked even after a failure, when the buffer may hold bytes of an earlier stream, so
        // one bad stream can count in both totals.
        if (FastCrc32(0, output.data(), s.unpackedSize) != s.crc) ++totals.crcMismatches;
        totals.bytes += s.unpackedSize;
    }
    inflateEnd(&stream);
    return totals;
}

DecodeTotals LibdeflateCorpus(const std::vector<DeflateStream>& streams) {
    DecodeTotals totals;
    Bytes output(LargestStream(streams));
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (const DeflateStream& s : streams) {
        // With nullptr for the actual size, libdeflate itself reports an error unless the output
        // is exactly unpackedSize bytes, which matches the avail_out test of the zlib loop.
        if (libdeflate_deflate_decompress(decompressor, s.packed.data(), s.packed.size(), output.data(), s.unpackedSize,
                                          nullptr) != LIBDEFLATE_SUCCESS)
            ++totals.failures;
        if (FastCrc32(0, output.data(), s.unpackedSize) != s.crc) ++totals.crcMismatches;
        totals.bytes += s.unpackedSize;
    }
    libdeflate_free_decompressor(decompressor);
    return totals;
}

DecodeTotals ReadAndCrc(const std::string& path) {
    DecodeTotals totals;
#ifdef O_BINARY
    // Where this flag exists, text mode would translate line ends and change the bytes being
    // summed.
    int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
#else
    int fd = ::open(path.c_str(), O_RDONLY);
#endif
    if (fd < 0) return {0, 0, 1};
    static uint8_t buffer[65536];
    uint32_t crc = 0;
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        // Each piece continues from the CRC of the one before, starting at 0, which gives the same
        // value as one pass over the whole file.
        crc = FastCrc32(crc, buffer, static_cast<size_t>(n));
        totals.bytes += static_cast<uint64_t>(n);
    }
    ::close(fd);
    totals.crc = crc;
    return totals;
}

} // namespace bench
