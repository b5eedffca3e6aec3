// Damaged copies of one small solid archive of two volumes: cut at every
// offset, and every header byte set to other values (with the header's
// check value left as it was, and made to match again, so that the change
// also reaches the fields). Each copy is listed, tested and extracted: the
// calls return, nothing appears outside the target directory, and every
// file left on disk is complete and correct or was reported while it was
// extracted.
#include "extract_fixture.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "acewrite/crc.h"
#include "support/listing.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>

#include "platform/posix/names.h"
#endif

namespace extract_test {
namespace {

using acewrite::CompressedFile;
using acewrite::Directory;
using acewrite::StoredFile;

// dir | dir\plain.txt (stored) | dir\packed.txt (compressed, split over the
// two volumes) | empty | tail.bin (compressed on top of the others).
acewrite::Archive SmallSet() {
    acewrite::Entry packed = CompressedFile("dir\\packed.txt", Text(3000, 2));
    packed.splits = {acewrite::PackEntry(packed, Text(700, 1)).size() / 2};
    return ExtractTest::Solid({Directory("dir"), StoredFile("dir\\plain.txt", Text(700, 1)), packed,
                               StoredFile("empty", {}), CompressedFile("tail.bin", Text(1500, 3))});
}

// Offsets and lengths of the block headers (prefix included) of a volume.
std::vector<std::pair<size_t, size_t>> HeaderSpans(const Bytes& volume) {
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t at = 0; at + 4 <= volume.size();) {
        const size_t length = 4 + (volume[at + 2] | volume[at + 3] << 8);
        spans.push_back({at, length});
        size_t data = 0;
        if ((volume[at + 5] & 0x01) != 0 && at + 11 <= volume.size())
            for (int i = 0; i < 4; ++i) data |= size_t{volume[at + 7 + i]} << (8 * i);
        at += length + data;
    }
    return spans;
}

// Under wine every file operation is slow: there the sweeps take every
// fourth offset and byte, the native build takes them all.
#if defined(_WIN32)
inline constexpr size_t kStride = 4;
#else
inline constexpr size_t kStride = 1;
#endif

// One stretch of the host's trace: from a BeginEntry to the next.
struct EntryRun {
    int64_t mode;
    std::string name; // as given to BeginEntry, '/'-separated
    bool reported;
};

// A name the host was given (ANSI) in UTF-8, as Files() lists it.
std::string Slashed(std::string name) {
#if defined(_WIN32)
    std::wstring wide(name.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    const std::u8string utf8 = fs::path(wide).u8string();
    name.assign(utf8.begin(), utf8.end());
    // Windows drops dots and spaces at the end of a name part.
    std::string trimmed;
    for (char c : name) {
        if (c == '\\' || c == '/')
            while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
        trimmed += c;
    }
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ')) trimmed.pop_back();
    name = trimmed;
#else
    char native[kNativeNameSize];
    if (NativeName(name.c_str(), native)) name = native;
#endif
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Thousands of files are made and removed: in memory where there is room
// (under wine, the Unix directory as drive Z: sees it).
const bool kInMemory = [] {
#if defined(_WIN32)
    if (fs::is_directory("Z:\\dev\\shm")) SetEnvironmentVariableA("TMP", "Z:\\dev\\shm");
#else
    if (fs::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 0);
#endif
    return true;
}();

// A header of the copy that is damaged so that every walk which reaches it
// must report code 4: the test and the extraction always, the listing when
// it lies in the first volume. `withText` when it is an archive header: no
// archive is found, and the report names the volume.
struct Damage {
    bool expected = false;
    bool inFirstVolume = false;
    bool withText = false;
};

class DamageSweep : public ExtractTest {
protected:
    DamageSweep() {
#if !defined(_WIN32)
        alarm(300); // a hang ends the program instead of the CI job
#endif
        const acewrite::Archive archive = SmallSet();
        volumes_ = acewrite::BuildVolumes(archive);
        for (const acewrite::Entry& entry : archive.entries)
            if ((entry.attributes & acewrite::kAttributeDirectory) == 0) original_[Slashed(entry.name)] = entry.data;
    }
    ~DamageSweep() override {
#if !defined(_WIN32)
        alarm(0);
#endif
    }

    // The regular files in the target and their bytes, by their names in
    // UTF-8 with '/' separators.
    std::map<std::string, Bytes> Files() const {
        std::map<std::string, Bytes> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out_)) {
            if (!entry.is_regular_file()) continue;
            const std::u8string name = entry.path().lexically_relative(out_).generic_u8string();
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::string(name.begin(), name.end())] =
                Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    std::vector<EntryRun> Runs() const {
        std::vector<EntryRun> runs;
        for (const ServiceCall& call : host_.calls) {
            if (call.service == "BeginEntry") runs.push_back({call.numbers[0], Slashed(call.text), false});
            if (call.service == "ReportError" && !runs.empty()) runs.back().reported = true;
        }
        return runs;
    }

    void ClearOutput() {
        for (const fs::directory_entry& entry : fs::directory_iterator(out_)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            if (entry.is_directory() && !entry.is_symlink())
                for (const fs::directory_entry& inner : fs::recursive_directory_iterator(entry.path()))
                    fs::permissions(inner.path(), fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(entry.path());
        }
    }

    // Whether the calls since the last Clear hold a code 4 report: with no
    // text (a damaged block header) or with a text (no archive found).
    bool ReportedBadArchive(bool withText) const {
        for (const ServiceCall& call : host_.Calls("ReportError"))
            if (call.numbers[0] == ACE_BAD_ARCHIVE && call.nullText != withText) return true;
        return false;
    }

    // Lists, tests and extracts the volumes as given; what went wrong is
    // added to failures_ under the label, also a damaged header (Damage)
    // that went unreported.
    void Try(const std::vector<Bytes>& volumes, const std::string& label, Damage damage = {}) {
        ++tried_;
        const std::string first = root_.File("set.ace");
        for (size_t v = 0; v < volumes_.size(); ++v) fs::remove(acewrite::VolumeName(first, v));
        for (size_t v = 0; v < volumes.size(); ++v) acewrite::WriteBytes(acewrite::VolumeName(first, v), volumes[v]);
        std::vector<std::string> fault;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) fault.push_back(what);
        };

        host_.Clear();
        const Listing listing = ListArchive(first);
        expect(listing.openResult >= 0 && listing.openResult <= 2, "Open answered " + std::to_string(listing.openResult));
        // The search for the archive header reports nothing; Open then fails.
        if (damage.expected && damage.inFirstVolume && !damage.withText)
            expect(ReportedBadArchive(false), "listing: no report of the damaged header");

        host_.Clear();
        ClearOutput();
        Extract(first, true, true);
        expect(Output().empty(), "test mode left output");
        const std::vector<EntryRun> tested = Runs();
        if (damage.expected) expect(ReportedBadArchive(damage.withText), "test: no report of the damaged header");

        host_.Clear();
        ClearOutput();
        Extract(first);
        const std::vector<EntryRun> extracted = Runs();
        if (damage.expected) expect(ReportedBadArchive(damage.withText), "extract: no report of the damaged header");
        expect(Tree(root_.Path()) == ExpectedRoot(volumes.size()), "something appeared outside the target");

        // The BeginEntry stretch that made each file: the last one of its name.
        std::map<std::string, const EntryRun*> maker;
        for (const EntryRun& run : extracted)
            if (run.mode == ACE_MODE_EXTRACT) maker[run.name] = &run;
        const std::map<std::string, Bytes> files = Files();
        for (const auto& [name, bytes] : files) {
            auto made = maker.find(name);
            if (made == maker.end()) {
                expect(false, name + " on disk without BeginEntry 0");
            } else if (!made->second->reported) {
                expect(Correct(name, bytes), name + " unreported and wrong (" + std::to_string(bytes.size()) + " bytes)");
            }
        }
        // What test mode passed, extraction leaves correct or reports.
        for (const EntryRun& run : tested) {
            auto made = maker.find(run.name);
            if (run.reported || made == maker.end() || made->second->reported) continue;
            auto file = files.find(run.name);
            expect(file != files.end() && Correct(run.name, file->second), run.name + " passed the test, wrong on disk");
        }
        if (fault.empty()) return;
        std::string line = label + ":";
        for (const std::string& what : fault) line += " " + what + ";";
        failures_.push_back(line);
    }

    // A file is correct when it holds its entry's bytes; a name that a
    // changed header made up holds the bytes of one of the entries.
    bool Correct(const std::string& name, const Bytes& bytes) const {
        auto entry = original_.find(name);
        if (entry != original_.end()) return entry->second == bytes;
        for (const auto& [_, data] : original_)
            if (data == bytes) return true;
        return false;
    }

    std::vector<std::string> ExpectedRoot(size_t volumes) const {
        std::vector<std::string> names{"out"};
        for (const std::string& name : Output()) names.push_back("out/" + name);
        for (size_t v = 0; v < volumes; ++v)
            names.push_back(fs::path(acewrite::VolumeName(root_.File("set.ace"), v)).filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    void ExpectNoFailures() {
        std::string shown;
        for (size_t i = 0; i < failures_.size() && i < 20; ++i) shown += failures_[i] + "\n";
        EXPECT_TRUE(failures_.empty()) << failures_.size() << " of " << tried_ << " copies failed:\n" << shown;
    }

    std::vector<Bytes> volumes_;
    std::map<std::string, Bytes> original_;
    std::vector<std::string> failures_;
    size_t tried_ = 0;
};

TEST_F(DamageSweep, OriginalExtractsWhole) {
    ASSERT_EQ(volumes_.size(), 2u);
    Try(volumes_, "original");
    ExpectNoFailures();
    EXPECT_TRUE(host_.Reports().empty());
    for (const auto& [name, data] : original_) EXPECT_EQ(Contents(name), data) << name;
}

// A continuation header whose method differs from the start's: the entry
// goes on as it started. Once it went on as compressed through a bit reader
// that still pointed into the buffer of an earlier call, long freed.
TEST_F(DamageSweep, ContinuationWithAnotherMethod) {
    acewrite::Entry split = StoredFile("split", Text(6000, 5));
    split.splits = {3000};
    acewrite::Archive archive = Plain({split});
    std::vector<Bytes> volumes = acewrite::BuildVolumes(archive);
    ASSERT_EQ(volumes.size(), 2u);
    Bytes& second = volumes[1];
    const auto spans = HeaderSpans(second);
    ASSERT_GE(spans.size(), 2u);
    const auto [at, length] = spans[1];
    second[at + 27] = 1; // method
    const uint32_t crc = acewrite::ArchiveCrc(second.data() + at + 4, length - 4);
    second[at] = static_cast<uint8_t>(crc);
    second[at + 1] = static_cast<uint8_t>(crc >> 8);
    const std::string first = root_.File("other.ace");
    for (size_t v = 0; v < volumes.size(); ++v) acewrite::WriteBytes(acewrite::VolumeName(first, v), volumes[v]);
    for (int call = 0; call < 2; ++call) {
        host_.Clear();
        Extract(first);
        EXPECT_TRUE(host_.Reports().empty());
        EXPECT_EQ(Contents("split"), split.data);
    }
}

// The host declines the second volume, or it is missing or holds no
// archive: the split entry and those after it are reported or whole.
TEST_F(DamageSweep, SecondVolumeDeclinedMissingOrNoArchive) {
    host_.nextVolume = [](char*) { return int32_t{0}; };
    Try(volumes_, "declined");
    host_.nextVolume = [](char*) { return int32_t{1}; };
    std::vector<Bytes> volumes = volumes_;
    volumes[1].assign(100, 'x');
    Try(volumes, "no archive");
    Try({volumes_[0]}, "missing");
    ExpectNoFailures();
}

// A cut after a header's 4-byte prefix and before its last byte leaves a
// header that has begun but cannot be read whole: that is damage, reported
// as code 4 (by the search, with the volume's name, for an archive
// header), never the silent end of the archive. A cut elsewhere (in the
// prefix, in an entry's data) reports what it costs or nothing.
TEST_F(DamageSweep, CutAtEveryOffset) {
    const auto start = std::chrono::steady_clock::now();
    size_t inHeaders = 0;
    for (size_t v = 0; v < volumes_.size(); ++v) {
        const auto spans = HeaderSpans(volumes_[v]);
        for (size_t length = 0; length < volumes_[v].size(); length += kStride) {
            std::vector<Bytes> volumes = volumes_;
            volumes[v].resize(length);
            Damage damage;
            for (size_t h = 0; h < spans.size(); ++h) {
                const auto [at, size] = spans[h];
                const bool begun = h == 0 || length >= at + 4; // any cut of an archive header fails the search
                if (begun && length < at + size) damage = {true, v == 0, h == 0};
            }
            inHeaders += damage.expected ? 1 : 0;
            Try(volumes, "volume " + std::to_string(v) + " cut at " + std::to_string(length), damage);
        }
    }
    EXPECT_GT(inHeaders, 0u);
    ExpectNoFailures();
    std::printf("%zu cut copies in %.1f s\n", tried_,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

TEST_F(DamageSweep, EveryHeaderByteChanged) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t v = 0; v < volumes_.size(); ++v) {
        for (const auto& [at, length] : HeaderSpans(volumes_[v])) {
            for (size_t i = v % kStride; i < length; i += kStride) {
                const uint8_t was = volumes_[v][at + i];
                std::set<uint8_t> values{static_cast<uint8_t>(was ^ 0x01), static_cast<uint8_t>(was ^ 0x10),
                                         static_cast<uint8_t>(was ^ 0x80), 0x00, 0xFF};
                values.erase(was);
                for (uint8_t value : values) {
                    // The check value and the size are changed only as they stand.
                    for (bool matching : i < 4 ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
                        std::vector<Bytes> volumes = volumes_;
                        Bytes& volume = volumes[v];
                        volume[at + i] = value;
                        if (matching) {
                            const uint32_t crc = acewrite::ArchiveCrc(volume.data() + at + 4, length - 4);
                            volume[at] = static_cast<uint8_t>(crc);
                            volume[at + 1] = static_cast<uint8_t>(crc >> 8);
                        }
                        char label[96];
                        std::snprintf(label, sizeof label, "volume %zu byte %zu (header at %zu) = 0x%02X%s", v, at + i,
                                      at, value, matching ? ", check value matching" : "");
                        Try(volumes, label);
                    }
                }
            }
        }
    }
    ExpectNoFailures();
    std::printf("%zu changed copies in %.1f s\n", tried_,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

} // namespace
} // namespace extract_test
