// CompressMethod1 against the plug-in's decoder: archives written with
// compressed entries decode to the bytes that went in, for data of every
// kind, every effort, small and large rings and solid history.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acewrite/method1.h"
#include "acewrite/writer.h"
#include "support/archive_files.h"
#include "support/entry_decoder.h"
#include "support/random_bytes.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace {

using acewrite::Archive;
using acewrite::Bytes;

// Words drawn with a Zipf-like skew, with punctuation and line breaks.
Bytes Text(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::string> words;
    for (int k = 0; k < 2000; ++k) {
        std::string w;
        for (size_t n = 2 + rng() % 8; n > 0; --n) w += static_cast<char>('a' + rng() % 26);
        words.push_back(w);
    }
    Bytes text;
    while (text.size() < count) {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng);
        const std::string& w = words[static_cast<size_t>(std::pow(2000.0, u)) - 1];
        text.insert(text.end(), w.begin(), w.end());
        const uint32_t r = rng() % 20;
        text.push_back(r == 0 ? '\n' : r == 1 ? ',' : ' ');
    }
    text.resize(count);
    return text;
}

// Fixed-size records with counters, small fields and a few random bytes,
// as tables in binaries look.
Bytes Records(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes;
    for (uint32_t id = 0; bytes.size() < count; ++id) {
        const uint32_t fields[4] = {id * 16, static_cast<uint32_t>(0x00401000u + (rng() % 64) * 4),
                                    static_cast<uint32_t>(rng() % 7), static_cast<uint32_t>(rng())};
        for (uint32_t f : fields) {
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(f >> (8 * k)));
        }
    }
    bytes.resize(count);
    return bytes;
}

// Byte k with probability 2^-(k+1): an unlimited code would want widths
// far beyond 11.
Bytes Skewed(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes) {
        const uint32_t r = static_cast<uint32_t>(rng()) | 0x80000000u;
        b = static_cast<uint8_t>(std::countr_zero(r));
    }
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

acewrite::Entry Compressed(const std::string& name, Bytes data, int dictionaryBits = 22, int effort = 6) {
    acewrite::Entry entry = acewrite::CompressedFile(name, std::move(data));
    entry.parameters = static_cast<uint16_t>(dictionaryBits - 10);
    entry.effort = effort;
    return entry;
}

class EncoderMethod1Test : public ::testing::Test {
protected:
    void SetUp() override { host.Install(); }

    // Writes the archive, decodes it and checks every entry against its data.
    void ExpectRoundTrip(const Archive& archive) {
        const std::string path = WriteArchiveFile(dir, "test.ace", archive);
        const DecodedArchive decoded = DecodeEntries(path);
        ASSERT_TRUE(decoded.opened);
        EXPECT_FALSE(decoded.errorFlag);
        EXPECT_TRUE(host.Reports().empty());
        ASSERT_EQ(archive.entries.size(), decoded.entries.size());
        for (size_t i = 0; i < archive.entries.size(); ++i) {
            const Bytes& want = archive.entries[i].data;
            const Bytes& got = decoded.entries[i].data;
            EXPECT_TRUE(decoded.entries[i].crcMatches) << archive.entries[i].name;
            ASSERT_EQ(want.size(), got.size()) << archive.entries[i].name;
            EXPECT_TRUE(want == got) << archive.entries[i].name;
        }
    }

    RecordingHost host;
    TempDir dir;
};

TEST_F(EncoderMethod1Test, DataOfEveryKindAtEveryEffort) {
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"empty", Bytes{}},
        {"one byte", Bytes{'q'}},
        {"two bytes", Bytes{7, 7}},
        {"text", Text(300000, 1)},
        {"records", Records(200000, 2)},
        {"random", RandomBytes(150000, 3)},
        {"skewed", Skewed(200000, 7)},
        {"zeros", Bytes(700000, 0)},
        {"period 3", [] {
             Bytes b;
             while (b.size() < 100001) b.insert(b.end(), {'a', 'b', 'c'});
             return b;
         }()},
        {"mixed", Concat({Text(50000, 4), RandomBytes(3000, 5), Records(50000, 6), Text(50000, 4)})},
    };
    for (int effort : {1, 4, 6, 9}) {
        Archive archive;
        for (const auto& [name, data] : inputs) archive.entries.push_back(Compressed(name, data, 22, effort));
        SCOPED_TRACE("effort " + std::to_string(effort));
        ExpectRoundTrip(archive);
    }
}

// What the coder gains on data with an obvious structure, and the little
// that random data loses.
TEST_F(EncoderMethod1Test, SizesMatchTheData) {
    const Bytes zeros(1000000, 0);
    EXPECT_LT(acewrite::CompressMethod1({}, zeros).size(), 2000u);
    const Bytes random = RandomBytes(300000, 9);
    const size_t randomSize = acewrite::CompressMethod1({}, random).size();
    EXPECT_LT(randomSize, random.size() + random.size() / 200);
    const Bytes text = Text(500000, 10);
    EXPECT_LT(acewrite::CompressMethod1({}, text).size(), text.size() / 2);
}

// A ring of 2^10 bytes: a match exactly 1024 bytes back is taken, one
// 1025 or more back is not; the decoder gets it right either way.
TEST_F(EncoderMethod1Test, MatchesStayInsideTheRing) {
    const Bytes x = RandomBytes(600, 11);
    const Bytes inside = Concat({x, RandomBytes(424, 12), x});
    const Bytes outside = Concat({x, RandomBytes(425, 12), x});
    acewrite::Method1Options small;
    small.dictionaryBits = 10;
    EXPECT_LT(acewrite::CompressMethod1({}, inside, small).size(), 1024u + 100);
    EXPECT_GT(acewrite::CompressMethod1({}, outside, small).size(), outside.size());
    Archive archive;
    archive.entries = {Compressed("inside", inside, 10), Compressed("outside", outside, 10)};
    ExpectRoundTrip(archive);
}

// Solid archives: later entries copy from earlier ones, stored or
// compressed, up to the full 4 MiB back.
TEST_F(EncoderMethod1Test, SolidEntriesReachIntoEarlierEntries) {
    const Bytes r = RandomBytes(65536, 13);
    Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    // r sits exactly 4 MiB before the third entry.
    archive.entries.push_back(acewrite::StoredFile("r", r));
    archive.entries.push_back(Compressed("filler", RandomBytes((4u << 20) - r.size(), 14)));
    archive.entries.push_back(Compressed("r again", r));
    Bytes edited = Text(200000, 15);
    archive.entries.push_back(Compressed("text", edited));
    edited[1000] ^= 0x20;
    edited.insert(edited.begin() + 5000, {'n', 'e', 'w'});
    archive.entries.push_back(Compressed("edited text", edited));
    ExpectRoundTrip(archive);

    Bytes history;
    for (size_t i = 0; i < 2; ++i) history.insert(history.end(), archive.entries[i].data.begin(), archive.entries[i].data.end());
    EXPECT_LT(acewrite::CompressMethod1(history, r).size(), 200u);
    const Bytes& text = archive.entries[3].data;
    EXPECT_LT(acewrite::CompressMethod1(text, edited).size(), edited.size() / 500); // about one bit per 100 bytes
}

// The encoder keeps a solid archive's buffer from one call to the next
// while each call's history ends with it. A history that differs from it
// only near the end must not be taken for it: data that matches the old
// bytes there, not the new ones, still decodes right.
TEST_F(EncoderMethod1Test, HistoryThatChangedIsNotTakenForTheOldOne) {
    const Bytes r = RandomBytes(100000, 16);
    const Bytes s = RandomBytes(50000, 17);
    const Bytes tail(s.end() - 1000, s.end());
    Bytes changed = Concat({r, s});
    for (size_t k = changed.size() - 1000; k < changed.size(); ++k) changed[k] ^= 0x55;
    acewrite::CompressMethod1(r, s); // leaves r + s as the kept buffer
    Archive archive;
    archive.header.flags = acewrite::kArchiveSolid;
    archive.entries.push_back(acewrite::StoredFile("changed", changed));
    acewrite::Entry entry = Compressed("old tail", tail);
    entry.packed = acewrite::CompressMethod1(changed, tail);
    archive.entries.push_back(entry);
    // And one that goes on from the buffer as it now is.
    Bytes more = Concat({tail, Text(5000, 18), tail});
    acewrite::Entry next = Compressed("more", more);
    next.packed = acewrite::CompressMethod1(Concat({changed, tail}), more);
    archive.entries.push_back(next);
    ExpectRoundTrip(archive);
}

// Several threads encode at once (the code assignment shares the decoder's
// sort scratch), each with its own solid history.
TEST_F(EncoderMethod1Test, ThreadsEncodeAtOnce) {
    constexpr int kThreads = 4;
    std::vector<Bytes> histories, datas, packed(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        histories.push_back(Text(100000, 20 + t));
        datas.push_back(Concat({Records(60000, 30 + t), Bytes(histories[t].begin(), histories[t].begin() + 20000)}));
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) packed[t] = acewrite::CompressMethod1(histories[t], datas[t]);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        Archive archive;
        archive.header.flags = acewrite::kArchiveSolid;
        archive.entries.push_back(acewrite::StoredFile("history", histories[t]));
        acewrite::Entry entry = Compressed("data", datas[t]);
        entry.packed = packed[t];
        archive.entries.push_back(entry);
        ExpectRoundTrip(archive);
    }
}

} // namespace
