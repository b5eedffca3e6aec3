// Writes the fuzz targets' seed corpora: archives made by acewrite with
// every feature the reader meets (stored and compressed, solid, volumes,
// comments, stubs, directories, other blocks, long headers), each in the
// input form of its target. Usage: make_fuzz_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acewrite/method1.h"
#include "acewrite/writer.h"

namespace fs = std::filesystem;
using acewrite::Archive;
using acewrite::Bytes;

namespace {

// Words picked by a generator that depends on the seed alone, so each run writes the same text.
// The last word is cut to give exactly size bytes.
Bytes Text(size_t size, uint32_t seed) {
    static const char* words[] = {"archive ", "volume ", "entry ", "the ", "of ", "data ", "stream\n", "block "};
    Bytes out;
    uint32_t state = seed;
    while (out.size() < size) {
        state = state * 1103515245u + 12345u;
        // Bits 16 to 18 choose the word, because the lowest three bits of such a generator repeat
        // after at most eight steps.
        for (const char* c = words[(state >> 16) % 8]; *c && out.size() < size; ++c) out.push_back(uint8_t(*c));
    }
    return out;
}

// Bytes with little for a compressor to find, the same for the same seed.
Bytes Noise(size_t size, uint32_t seed) {
    Bytes out(size);
    uint32_t state = seed;
    for (uint8_t& byte : out) {
        state = state * 1664525u + 1013904223u;
        byte = uint8_t(state >> 24);
    }
    return out;
}

std::vector<std::pair<std::string, Archive>> Archives() {
    std::vector<std::pair<std::string, Archive>> out;
    // Takes the archive by value, so the caller's object can still be the base of a later variant.
    auto add = [&](const std::string& name, Archive archive) { out.emplace_back(name, std::move(archive)); };

    Archive plain;
    plain.entries = {acewrite::Directory("dir"), acewrite::StoredFile("dir\\a.txt", Text(300, 1)),
                     acewrite::CompressedFile("dir\\b.txt", Text(5000, 2)), acewrite::StoredFile("empty", {})};
    add("plain", plain);

    // Here c.bin follows the compressed b.txt, so its decoding carries on with the ring that entry
    // left.
    Archive solid = plain;
    solid.header.flags = acewrite::kArchiveSolid;
    solid.entries.push_back(acewrite::CompressedFile("c.bin", Noise(700, 3)));
    add("solid", solid);

    Archive volumes;
    volumes.volumeDataLimit = 1500;
    volumes.entries = {acewrite::CompressedFile("long.txt", Text(9000, 4)), acewrite::StoredFile("z", Text(200, 5))};
    add("volumes", volumes);

    Archive commented;
    Bytes text = Text(400, 6);
    // After 400 ASCII bytes come bytes above 0x7F, which are negative where char is signed.
    commented.header.commentText = std::string(text.begin(), text.end()) + "\xC9\xCD\xCD\xBB \xB3 \xC4\xC4";
    commented.header.av = Bytes(19, 'v');
    commented.entries = {acewrite::StoredFile("x", Text(10, 7))};
    add("comment", commented);

    Archive rawComment = commented;
    rawComment.header.commentText.reset();
    // Noise in place of a comment made from text.
    rawComment.header.comment = Noise(60, 14);
    add("raw-comment", rawComment);

    Archive stub = plain;
    stub.stub = Noise(2048, 8);
    // A '*' begins like the signature **ACE**, so the search has to go on past a false start.
    stub.stub[100] = '*';
    add("stub", stub);

    Archive odd;
    odd.entries = {acewrite::OtherBlock(2, 1, Bytes(5, 1), Bytes(9, 2)), acewrite::StoredFile("after", Text(40, 9))};
    odd.entries[1].padding = 3000;
    acewrite::Entry encrypted = acewrite::StoredFile("secret", Text(30, 10));
    encrypted.flags = acewrite::kFileEncrypted;
    odd.entries.push_back(encrypted);
    add("odd", odd);
    return out;
}

void Write(const fs::path& path, const Bytes& bytes) {
    acewrite::WriteBytes(path.string(), bytes);
}

// Puts a target's control bytes in front of the archive or stream, where the target reads them
// first.
Bytes Prefixed(std::initializer_list<uint8_t> prefix, const Bytes& body) {
    Bytes out(prefix);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    fs::path dir = argv[1];
    for (const char* target : {"listing", "extract", "comment", "decoder", "forms"}) fs::create_directories(dir / target);
    for (const auto& [name, archive] : Archives()) {
        std::vector<Bytes> parts = acewrite::BuildVolumes(archive);
        Write(dir / "listing" / name, parts[0]);
        // The target reads 0x0810 and takes off 16, which gives a comment buffer of 2048 bytes.
        Write(dir / "comment" / name, Prefixed({0x10, 0x08}, parts[0]));
        // Bit 0 only tests, bit 1 keeps paths, bit 2 selects every other entry and bit 3 refuses
        // some files. 0x21 also aborts: 3 * ((0x21 >> 5) & 3) = 3, so from poll 3 on, counted from
        // 0.
        for (uint8_t mode : {0x00, 0x01, 0x02, 0x06, 0x0A, 0x21})
            Write(dir / "extract" / (name + "-" + std::to_string(mode)), Prefixed({mode, 3, 0, 0}, parts[0]));
        if (parts.size() > 1) {
            Bytes both = parts[0];
            both.insert(both.end(), parts[1].begin(), parts[1].end());
            // The split counts from the archive's first byte, low byte first: 1600 is 0x0640,
            // written as 40 06. Only 16 bits are kept, so the first volume must stay below 65536
            // bytes.
            uint16_t split = uint16_t(parts[0].size());
            Write(dir / "extract" / (name + "-two"), Prefixed({0x12, 0, uint8_t(split), uint8_t(split >> 8)}, both));
        }
    }
    // "long": packed bytes well past the bit reader's first refill (at about
    // 4 KiB of stream), so that the raw targets cross it inside real data;
    // the others' packed streams are shorter than that.
    std::vector<std::pair<std::string, Bytes>> streams = {{"text", Text(20000, 11)},
                                                          {"noise", Noise(3000, 12)},
                                                          {"runs", Bytes(5000, 'a')},
                                                          {"tiny", Text(1, 13)},
                                                          {"long", Noise(6000, 15)}};
    for (const auto& [name, data] : streams) {
        Bytes packed = acewrite::CompressMethod1({}, data);
        uint32_t size = uint32_t(data.size());
        // A size of 20000 is 0x4E20, written as 20 4E 00 00. 0x0C leaves bit 7 clear, which means
        // method 1, and asks for a ring of 2^(12 + 10) bytes; the last 0 means not solid.
        Write(dir / "decoder" / name,
              Prefixed({uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), 0, 0x0C, 0}, packed));
        Bytes limits(256, 255);
        limits[0] = 255;
        limits.insert(limits.end(), packed.begin(), packed.end());
        Write(dir / "forms" / name, limits);
    }
    return 0;
}
