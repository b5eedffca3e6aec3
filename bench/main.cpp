// acereader_bench: the performance figures of the plug-in beside the goals
// they are held to, measured in one run, on one thread.
//
//   acereader_bench [--size-mb N] [--runs N] [--only FIGURE,...] [--cache DIR]
//                   [--acehost PATH] [--tmpfs DIR] [--threads N]
//   acereader_bench --prepare        build the cache only
//   acereader_bench --pass FIGURE    one untimed pass (for instruction counts)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "corpus_cache.h"
#include "deflate_baseline.h"
#include "plugin_passes.h"
#include "process_run.h"

namespace fs = std::filesystem;
using namespace bench;

namespace {

struct Options {
    uint64_t corpusBytes = 100'000'000;
    int runs = 5;
    int threads = 4;
    std::string cache = ACE_BENCH_CACHE_DIR;
    std::string acehost = ACE_BENCH_ACEHOST;
    std::string tmpfs = "/dev/shm";
    std::set<std::string> only;
    bool prepare = false;
    std::string pass;
};

const char* const kFigures[] = {"zlib", "libdeflate", "decode", "solid", "read-crc", "stored", "listing", "test", "extract"};

const char* const kUsage =
    "usage: acereader_bench [--size-mb N] [--runs N] [--only FIGURE,...] [--cache DIR]\n"
    "                       [--acehost PATH] [--tmpfs DIR] [--threads N]\n"
    "       acereader_bench --prepare | --pass FIGURE\n"
    "figures: zlib libdeflate decode solid read-crc stored listing test extract\n";

bool IsFigure(const std::string& name) {
    return std::find(std::begin(kFigures), std::end(kFigures), name) != std::end(kFigures);
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--size-mb") options.corpusBytes = std::strtoull(value().c_str(), nullptr, 10) * 1'000'000;
        else if (arg == "--runs") options.runs = std::atoi(value().c_str());
        else if (arg == "--threads") options.threads = std::atoi(value().c_str());
        else if (arg == "--cache") options.cache = value();
        else if (arg == "--acehost") options.acehost = value();
        else if (arg == "--tmpfs") options.tmpfs = value();
        else if (arg == "--prepare") options.prepare = true;
        else if (arg == "--pass") options.pass = value();
        else if (arg == "--only") {
            std::string list = value();
            for (size_t start = 0; start <= list.size();) {
                size_t end = std::min(list.find(',', start), list.size());
                options.only.insert(list.substr(start, end - start));
                start = end + 1;
            }
        } else {
            return false;
        }
    }
    for (const std::string& name : options.only)
        if (!IsFigure(name)) return false;
    return options.corpusBytes > 0 && options.runs > 0 && (options.pass.empty() || IsFigure(options.pass));
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best of several runs of a pass; ok is false if any run went wrong.
struct Timing {
    double best = INFINITY;
    uint64_t work = 0; // bytes, or entries for the listing
    bool ok = true;
    std::string problem;
};

Timing Best(int runs, const std::function<bool(uint64_t& work, std::string& problem)>& pass) {
    Timing timing;
    for (int run = 0; run < runs; ++run) {
        auto started = std::chrono::steady_clock::now();
        bool ok = pass(timing.work, timing.problem);
        timing.best = std::min(timing.best, Seconds(started));
        if (!ok) timing.ok = false;
    }
    return timing;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Row {
    std::string figure;
    std::string result;
    std::string goal;
    double ratio = NAN; // result against the goal's figure; NAN: none
    int met = -1;       // 1 met, 0 missed, -1 not a pass/fail goal
};

class Table {
public:
    void Add(Row row) { rows_.push_back(std::move(row)); }
    void Print() const {
        std::printf("%-42s %-20s %-44s %7s  %s\n", "figure", "result", "goal", "ratio", "met");
        for (const Row& row : rows_) {
            std::string ratio = std::isnan(row.ratio) ? "" : Format("%.2f", row.ratio);
            const char* met = row.met < 0 ? "" : row.met ? "yes" : "NO";
            std::printf("%-42s %-20s %-44s %7s  %s\n", row.figure.c_str(), row.result.c_str(), row.goal.c_str(),
                        ratio.c_str(), met);
        }
    }

private:
    std::vector<Row> rows_;
};

double MegabytesPerSecond(const Timing& t) { return t.work / t.best / 1e6; }

std::string Rate(const Timing& t) {
    if (!t.ok) return "FAILED";
    return Format("%.1f MB/s", MegabytesPerSecond(t));
}

// A goal "at least factor x reference"; the ratio is result / (factor x reference).
Row AtLeast(const std::string& figure, const Timing& result, const std::string& goal, double reference, double factor,
            bool passFail = true) {
    if (reference <= 0) return {figure, Rate(result), goal + " (not measured)"};
    Row row{figure, Rate(result), goal + " " + Format("%.1f MB/s", factor * reference)};
    if (result.ok) {
        row.ratio = MegabytesPerSecond(result) / (factor * reference);
        if (passFail) row.met = row.ratio >= 1.0;
    }
    return row;
}

std::string Kib(long kib) { return Format("%.2f MiB", kib / 1024.0); }

uint64_t FileSize(const std::string& path) {
    std::error_code error;
    uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Checks what acehost extract left in dir: every byte of the corpus.
bool ExtractedEverything(const std::string& dir, uint64_t corpusBytes, std::string& problem) {
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& item : fs::recursive_directory_iterator(dir, error))
        if (item.is_regular_file()) bytes += item.file_size();
    if (bytes == corpusBytes) return true;
    problem = "extracted " + std::to_string(bytes) + " of " + std::to_string(corpusBytes) + " bytes";
    return false;
}

struct ProcessFigure {
    Timing timing;
    long peakKiB = -1;
};

// acehost's --json summary: the number of entries it handled.
long JsonFiles(const std::string& output) {
    const std::string key = "\"files\":";
    size_t at = output.rfind(key);
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + key.size());
}

ProcessFigure MeasureProcess(int runs, const std::vector<std::string>& argv, const std::string& outputDir,
                             uint64_t corpusBytes, uint32_t entries) {
    ProcessFigure figure;
    figure.timing = Best(runs, [&](uint64_t& work, std::string& problem) {
        if (!outputDir.empty()) fs::create_directories(outputDir);
        ProcessRun run = RunProcess(argv);
        figure.peakKiB = std::max(figure.peakKiB, run.peakKiB);
        work = corpusBytes;
        bool ok = run.started && run.exitStatus == 0 && JsonFiles(run.output) == entries;
        if (!run.started) problem = "cannot start " + argv[0];
        else if (run.exitStatus != 0) problem = "exit status " + std::to_string(run.exitStatus) + ": " + run.errorTail;
        else if (!ok) problem = "acehost handled " + std::to_string(JsonFiles(run.output)) + " of " + std::to_string(entries) + " entries";
        if (ok && !outputDir.empty()) ok = ExtractedEverything(outputDir, corpusBytes, problem);
        if (!outputDir.empty()) fs::remove_all(outputDir);
        return ok;
    });
    // The timing of a failed process is its failure, not a figure.
    return figure;
}

std::function<bool(uint64_t&, std::string&)> DecodePass(const std::string& archive, uint64_t corpusBytes) {
    return [archive, corpusBytes](uint64_t& work, std::string& problem) {
        EntryPass pass = DecodeArchive(archive);
        work = pass.bytes;
        if (!pass.opened) problem = "cannot open " + archive;
        else if (pass.crcMismatches || pass.reports || pass.bytes != corpusBytes)
            problem = std::to_string(pass.crcMismatches) + " CRC mismatches, " + std::to_string(pass.reports) +
                      " reports, " + std::to_string(pass.bytes) + " bytes";
        return pass.opened && pass.crcMismatches == 0 && pass.reports == 0 && pass.bytes == corpusBytes;
    };
}

std::function<bool(uint64_t&, std::string&)> DeflatePass(const std::vector<DeflateStream>& streams,
                                                         DecodeTotals (*decode)(const std::vector<DeflateStream>&)) {
    return [&streams, decode](uint64_t& work, std::string& problem) {
        DecodeTotals totals = decode(streams);
        work = totals.bytes;
        if (totals.failures || totals.crcMismatches) problem = "decoding failed";
        return totals.failures == 0 && totals.crcMismatches == 0;
    };
}

uint64_t PackedBytes(const std::vector<DeflateStream>& streams) {
    uint64_t total = 0;
    for (const DeflateStream& s : streams) total += s.packed.size();
    return total;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const CachePaths cache = CacheFor(options.cache, options.corpusBytes);
    if (!EnsureCache(cache, options.threads)) {
        std::fprintf(stderr, "acereader_bench: cannot build the cache in %s\n", cache.directory.c_str());
        return 2;
    }
    if (options.prepare) return 0;

    auto wanted = [&](const char* figure) {
        if (!options.pass.empty()) return options.pass == figure;
        return options.only.empty() || options.only.count(figure) != 0;
    };
    std::vector<DeflateStream> zlibStreams, libdeflateStreams;
    if ((wanted("zlib") && !ReadStreams(cache.zlibStreams, zlibStreams)) ||
        (wanted("libdeflate") && !ReadStreams(cache.libdeflateStreams, libdeflateStreams))) {
        std::fprintf(stderr, "acereader_bench: cannot read the deflate streams in %s\n", cache.directory.c_str());
        return 2;
    }
    InstallBenchHost();
    const uint64_t bytes = options.corpusBytes;

    // One untimed pass, for callgrind: the work is printed so that a
    // script can divide the instruction count by it.
    if (!options.pass.empty()) {
        uint64_t work = 0;
        std::string problem;
        bool ok = true;
        const std::string& p = options.pass;
        if (p == "zlib") ok = DeflatePass(zlibStreams, InflateCorpus)(work, problem);
        else if (p == "libdeflate") ok = DeflatePass(libdeflateStreams, LibdeflateCorpus)(work, problem);
        else if (p == "decode") ok = DecodePass(cache.compressed, bytes)(work, problem);
        else if (p == "solid") ok = DecodePass(cache.solid, bytes)(work, problem);
        else if (p == "stored") ok = DecodePass(cache.stored, bytes)(work, problem);
        else if (p == "read-crc") work = ReadAndCrc(cache.stored).bytes;
        else if (p == "listing") work = ListArchive(cache.smallEntries).entries;
        else {
            std::fprintf(stderr, "acereader_bench: --pass %s: a process figure, not a pass\n", p.c_str());
            return 2;
        }
        std::printf("%s %llu\n", p.c_str(), static_cast<unsigned long long>(work));
        if (!ok) std::fprintf(stderr, "acereader_bench: %s: %s\n", p.c_str(), problem.c_str());
        return ok ? 0 : 1;
    }

    std::printf("acereader bench: corpus %.1f MB (half text, half binary) in %s\n", bytes / 1e6, cache.directory.c_str());
    std::printf("best of %d runs, one thread; MB = 10^6 bytes of output; ratio = result / goal figure\n\n", options.runs);
    Table table;
    std::vector<std::string> problems;
    auto note = [&](const char* figure, const Timing& t) {
        if (!t.ok) problems.push_back(std::string(figure) + ": " + t.problem);
    };

    Timing zlib, libdeflate, decode;
    if (wanted("zlib")) {
        zlib = Best(options.runs, DeflatePass(zlibStreams, InflateCorpus));
        note("zlib", zlib);
        table.Add({"zlib inflate, level 6, + CRC", Rate(zlib),
                   "reference (" + Format("%.3f", double(PackedBytes(zlibStreams)) / bytes) + " of input)"});
    }
    if (wanted("libdeflate")) {
        libdeflate = Best(options.runs, DeflatePass(libdeflateStreams, LibdeflateCorpus));
        note("libdeflate", libdeflate);
        Row row{"libdeflate, level 6, + CRC", Rate(libdeflate),
                "reference (" + Format("%.3f", double(PackedBytes(libdeflateStreams)) / bytes) + " of input) / zlib"};
        if (zlib.ok && libdeflate.ok && wanted("zlib")) row.ratio = MegabytesPerSecond(libdeflate) / MegabytesPerSecond(zlib);
        table.Add(row);
    }
    double zlibRate = wanted("zlib") && zlib.ok ? MegabytesPerSecond(zlib) : 0;
    double libdeflateRate = wanted("libdeflate") && libdeflate.ok ? MegabytesPerSecond(libdeflate) : 0;
    auto decodeRows = [&](const char* figure, const std::string& label, const std::string& archive, Timing& t) {
        t = Best(options.runs, DecodePass(archive, bytes));
        note(figure, t);
        std::string packed = Format("%.3f", double(FileSize(archive)) / bytes) + " of input";
        table.Add({label, Rate(t), "archive: " + packed});
        // Further goals of the same figure, on rows of their own.
        auto also = [&](Row row) {
            row.result.clear();
            table.Add(row);
        };
        if (zlibRate > 0) also(AtLeast("", t, ">= zlib inflate", zlibRate, 1.0));
        if (libdeflateRate > 0) {
            also(AtLeast("", t, ">= libdeflate", libdeflateRate, 1.0));
            also(AtLeast("", t, "on the way to 1.25 x libdeflate", libdeflateRate, 1.25, false));
        }
    };
    if (wanted("decode")) decodeRows("decode", "method-1 decode (ReadEntryData + CRC)", cache.compressed, decode);
    if (wanted("solid")) {
        Timing solid;
        decodeRows("solid", "method-1 decode, solid archive", cache.solid, solid);
    }
    if (wanted("read-crc") || wanted("stored")) {
        Timing plain = Best(options.runs, [&](uint64_t& work, std::string& problem) {
            DecodeTotals totals = ReadAndCrc(cache.stored);
            work = totals.bytes;
            problem = "cannot read " + cache.stored;
            return totals.failures == 0;
        });
        note("read-crc", plain);
        table.Add({"read() 64 KiB + CRC of the stored archive", Rate(plain), "reference"});
        if (wanted("stored")) {
            Timing stored = Best(options.runs, DecodePass(cache.stored, bytes));
            note("stored", stored);
            table.Add(AtLeast("stored entries (ReadEntryData + CRC)", stored, ">= 0.80 x read-and-CRC",
                              plain.ok ? MegabytesPerSecond(plain) : 0, 0.80));
        }
    }
    if (wanted("listing")) {
        uint64_t allocations = 0;
        Timing listing = Best(options.runs, [&](uint64_t& work, std::string& problem) {
            ListingPass pass = ListArchive(cache.smallEntries);
            work = pass.entries;
            allocations = pass.allocations;
            problem = pass.opened ? std::to_string(pass.entries) + " entries listed" : "cannot open " + cache.smallEntries;
            return pass.opened && pass.entries == kListingEntries;
        });
        note("listing", listing);
        double perSecond = listing.work / listing.best;
        Row row{"listing 100 000 entries (Open..Close)", listing.ok ? Format("%.0f entries/s", perSecond) : "FAILED",
                ">= 1000000 entries/s"};
        if (listing.ok) {
            row.ratio = perSecond / 1e6;
            row.met = row.ratio >= 1.0;
        }
        table.Add(row);
        std::string requests = std::to_string(allocations) + Format(" (%.2f/entry)", double(allocations) / kListingEntries);
        table.Add({"  memory requests while listing", listing.ok ? requests : "FAILED",
                   "0 (none per entry)", NAN, listing.ok ? allocations == 0 : 0});
    }
    const uint32_t corpusEntries = wanted("test") || wanted("extract") ? ListArchive(cache.compressed).entries : 0;
    const double decodeRate = wanted("decode") && decode.ok ? MegabytesPerSecond(decode) : 0;
    constexpr long kMemoryGoalKiB = 6 * 1024; // the 4 MiB dictionary + 2 MiB
    auto processRows = [&](const char* figure, const std::string& label, double factor, const std::vector<std::string>& command,
                           const std::string& outputDir) {
        ProcessFigure run = MeasureProcess(options.runs, command, outputDir, bytes, corpusEntries);
        note(figure, run.timing);
        table.Add(AtLeast(label, run.timing, Format(">= %.2f x decode", factor), decodeRate, factor));
        // A failed run's memory says nothing about the work.
        const bool measured = run.timing.ok && run.peakKiB > 0;
        Row memory{"  peak resident memory", measured ? Kib(run.peakKiB) : "not measured", "<= 6.00 MiB (4 MiB + 2 MiB)"};
        if (measured) {
            memory.ratio = double(run.peakKiB) / kMemoryGoalKiB;
            memory.met = run.peakKiB <= kMemoryGoalKiB;
        }
        table.Add(memory);
    };
    if (wanted("test") || wanted("extract")) {
        // What acehost needs before any entry: the program, its libraries, the plug-in.
        ProcessRun baseline = RunProcess({options.acehost, "list", cache.tiny});
        table.Add({"acehost list of a one-entry archive", baseline.peakKiB > 0 ? Kib(baseline.peakKiB) : "unknown",
                   "reference (the process alone)"});
    }
    if (wanted("test")) processRows("test", "acehost test (whole process)", 0.90, {options.acehost, "test", "--json", cache.compressed}, "");
    if (wanted("extract")) {
        std::string dir = options.tmpfs + "/acereader-bench-" + std::to_string(getpid());
        processRows("extract", "acehost extract to " + options.tmpfs, 0.75,
                    {options.acehost, "extract", "--json", "-C", dir, cache.compressed}, dir);
    }
    table.Print();
    for (const std::string& problem : problems) std::printf("\nproblem: %s\n", problem.c_str());
    return problems.empty() ? 0 : 1;
}
