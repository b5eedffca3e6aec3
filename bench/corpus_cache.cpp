/*
 * Builds the directory of inputs that the bench measures. CacheFor only works out the paths;
 * EnsureCache generates the corpus once in memory and derives everything from it: the plain files,
 * the two sets of deflate streams, and the stored, small-entry, tiny, compressed and solid
 * archives. The entry helpers turn corpus files into archive entries, which WriteArchive builds
 * and writes. A stamp file written last marks the directory as complete; without it the next run
 * starts again from nothing.
 */
#include "corpus_cache.h"

#include <acewrite/method1.h>
#include <acewrite/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "corpus.h"
#include "deflate_baseline.h"

namespace bench {

namespace {

// Raised whenever the generator or the archives change, so that an old
// cache is never measured as if it were the new corpus.
constexpr int kCacheVersion = 1;
constexpr size_t kRingSize = size_t{1} << 22;

namespace fs = std::filesystem;

// Corpus names use forward slashes, while the archive stores backslashes: text/src/a.c becomes
// text\src\a.c.
std::string ArchiveName(const std::string& name) {
    std::string stored = name;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    return stored;
}

void Say(const char* what) {
    std::fprintf(stderr, "bench cache: %s\n", what);
}

bool WriteCorpusFiles(const std::string& root, const std::vector<CorpusFile>& files) {
    for (const CorpusFile& file : files) {
        fs::path path = fs::path(root) / file.name;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data.data()), static_cast<std::streamsize>(file.data.size()));
        if (!out) return false;
    }
    return true;
}

// Method-1 entries. In a solid archive an entry may match into the bytes
// before it in the ring, which are the last 4 MiB of the entries before it.
std::vector<acewrite::Entry> CompressedEntries(const std::vector<CorpusFile>& files, bool solid) {
    std::vector<acewrite::Entry> entries(files.size());
    // The whole corpus end to end, in archive order, with the start of each file in offsets. It
    // must be filled before the loop below, whose spans point into it and would dangle if it grew.
    Bytes all;
    std::vector<size_t> offsets;
    if (solid) {
        for (const CorpusFile& file : files) {
            offsets.push_back(all.size());
            all.insert(all.end(), file.data.begin(), file.data.end());
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        acewrite::Entry entry = acewrite::CompressedFile(ArchiveName(files[i].name), files[i].data);
        std::span<const uint8_t> history;
        if (solid) {
            size_t end = offsets[i];
            // For a file that starts at 5 MiB the history begins at 1 MiB; for one that starts at
            // 1 MiB it begins at 0. The first file has none.
            size_t begin = end > kRingSize ? end - kRingSize : 0;
            history = std::span<const uint8_t>(all.data() + begin, end - begin);
        }
        // Outside a solid archive the history is empty, so each entry can be unpacked on its own.
        entry.packed = acewrite::CompressMethod1(history, entry.data);
        entries[i] = std::move(entry);
    }
    return entries;
}

bool WriteArchive(const std::string& path, std::vector<acewrite::Entry> entries, bool solid) {
    acewrite::Archive archive;
    // The flag has to agree with how the entries were compressed: entries that match into earlier
    // ones cannot be decoded on their own.
    if (solid) archive.header.flags |= acewrite::kArchiveSolid;
    archive.entries = std::move(entries);
    // Errors thrown while building or writing become a message and false, so EnsureCache stops
    // before it writes the stamp.
    try {
        acewrite::WriteBytes(path, acewrite::Build(archive));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench cache: %s: %s\n", path.c_str(), error.what());
        return false;
    }
    return true;
}

std::vector<acewrite::Entry> StoredEntries(const std::vector<CorpusFile>& files) {
    std::vector<acewrite::Entry> entries;
    entries.reserve(files.size());
    for (const CorpusFile& file : files) entries.push_back(acewrite::StoredFile(ArchiveName(file.name), file.data));
    return entries;
}

} // namespace

CachePaths CacheFor(const std::string& cacheRoot, uint64_t corpusBytes) {
    std::string dir = cacheRoot + "/corpus-" + std::to_string(corpusBytes) + "-v" + std::to_string(kCacheVersion);
    return {dir,
            dir + "/files",
            dir + "/corpus.ace",
            dir + "/corpus-solid.ace",
            dir + "/corpus-stored.ace",
            dir + "/entries-" + std::to_string(kListingEntries) + ".ace",
            dir + "/tiny.ace",
            dir + "/corpus.zlib6",
            dir + "/corpus.libdeflate6",
            corpusBytes};
}

bool EnsureCache(const CachePaths& paths, int threads) {
    const std::string stamp = paths.directory + "/complete";
    // Only the stamp is looked at, so a file deleted from a complete cache is not rebuilt.
    if (fs::exists(stamp)) return true;
    auto started = std::chrono::steady_clock::now();
    // Clears what an interrupted run left behind, so old and new files never mix.
    fs::remove_all(paths.directory);
    fs::create_directories(paths.directory);

    Say("generating the corpus");
    std::vector<CorpusFile> files = GenerateCorpus(paths.corpusBytes);
    if (!WriteCorpusFiles(paths.files, files)) return false;

    Say("compressing with zlib and libdeflate at level 6");
    if (!WriteStreams(paths.zlibStreams, CompressCorpus(files, DeflateLibrary::Zlib, threads)) ||
        !WriteStreams(paths.libdeflateStreams, CompressCorpus(files, DeflateLibrary::Libdeflate, threads)))
        return false;

    Say("writing the stored and the small-entry archives");
    if (!WriteArchive(paths.stored, StoredEntries(files), false) ||
        !WriteArchive(paths.smallEntries, StoredEntries(GenerateSmallEntries(kListingEntries)), false))
        return false;
    // Needs at least one file, which any corpusBytes above zero provides. The tiny archive holds
    // its first 1000 bytes, or all of it when it is shorter.
    const Bytes& first = files.front().data;
    std::vector<CorpusFile> tiny = {{"tiny.txt", Bytes(first.begin(), first.begin() + std::min<ptrdiff_t>(1000, first.size()))}};
    if (!WriteArchive(paths.tiny, CompressedEntries(tiny, false), false)) return false;

    Say("compressing with method 1 (not solid)");
    if (!WriteArchive(paths.compressed, CompressedEntries(files, false), false)) return false;
    Say("compressing with method 1 (solid)");
    if (!WriteArchive(paths.solid, CompressedEntries(files, true), true)) return false;

    // Must stay the last step: every failure above returns first and leaves the directory without
    // a stamp.
    std::ofstream(stamp) << "complete\n";
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "bench cache: %s built in %.1f s\n", paths.directory.c_str(), seconds);
    // Also tells whether the stamp itself could be created.
    return fs::exists(stamp);
}

} // namespace bench
