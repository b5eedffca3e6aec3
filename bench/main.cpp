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
#include <map>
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

// The defaults hold for each flag that is absent from the command line. The cache directory and
// the acehost path come from macros that the build must define.
struct Options {
    // Decimal megabytes: --size-mb 100 gives 100 x 1,000,000 = 100,000,000 bytes, the same as this
    // default. Passes that unpack the corpus compare their byte count with this number.
    uint64_t corpusBytes = 100'000'000;
    int runs = 5;
    // Goes to EnsureCache alone; the passes do not see it.
    int threads = 4;
    std::string cache = ACE_BENCH_CACHE_DIR;
    std::string acehost = ACE_BENCH_ACEHOST;
    std::string tmpfs = "/dev/shm";
    // Empty means every figure. ParseOptions checks each name in it after the last argument is
    // read.
    std::set<std::string> only;
    bool prepare = false;
    // When set, main runs this one figure once, prints its work and leaves without a table.
    std::string pass;
};

// The names --only and --pass accept. main's add calls and its lookups in timings use the same
// strings, so a new figure needs an entry here, an add, and a word in kUsage. A name listed here
// without an add would leave passes empty under --pass, and passes.front() needs one element.
const char* const kFigures[] = {"zlib", "libdeflate", "decode", "solid", "read-crc", "stored", "listing", "test", "extract"};

const char* const kUsage =
    "usage: acereader_bench [--size-mb N] [--runs N] [--only FIGURE,...] [--cache DIR]\n"
    "                       [--acehost PATH] [--tmpfs DIR] [--threads N]\n"
    "       acereader_bench --prepare | --pass FIGURE\n"
    "figures: zlib libdeflate decode solid read-crc stored listing test extract\n";

// Exact, case-sensitive match. The empty string is no figure, so ParseOptions tests for an absent
// --pass separately.
bool IsFigure(const std::string& name) {
    return std::find(std::begin(kFigures), std::end(kFigures), name) != std::end(kFigures);
}

// False makes main print the usage and exit with 2. A repeated flag overwrites its earlier value,
// except --only, whose lists add up in the set.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i onto the value so that the loop does not take it for a flag. A flag at the very
        // end gets an empty string: a trailing --runs becomes 0 and fails the last check.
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
            // Splits at commas. For "zlib,test" (9 characters) the first round inserts "zlib" and
            // sets start to 5; the second finds no comma, so min turns npos into 9, inserts "test"
            // and sets start to 10, which ends the loop. The <= lets an empty list insert one
            // empty name, which IsFigure then refuses.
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

// The steady clock does not jump when the system time is set, so a difference cannot go negative.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A pass does its work once: work is what it did (bytes, or entries), problem
// what went wrong. seconds is the time counted, NAN until the pass sets it:
// a pass that also does what is not its figure's work (a process pass making
// and checking the output directory) sets the time of its work alone;
// otherwise the whole call is timed.
using Pass = std::function<bool(uint64_t& work, std::string& problem, double& seconds)>;

// The best of several runs of a pass; ok is false if any run went wrong.
struct Timing {
    // Infinity lets the first run's time win the min in RunOnce without a special case.
    double best = INFINITY;
    uint64_t work = 0; // bytes, or entries for the listing
    bool ok = true;
    // Some passes write this on success too, so it carries a meaning only when ok is false.
    std::string problem;
};

// Called once per round with the same Timing. work is overwritten each time while best is kept, so
// a rate joins the last run's work with the fastest time; that holds as long as each run of a pass
// does the same work. One failure leaves ok false for good.
void RunOnce(const Pass& pass, Timing& timing) {
    auto started = std::chrono::steady_clock::now();
    double seconds = NAN;
    bool ok = pass(timing.work, timing.problem, seconds);
    if (std::isnan(seconds)) seconds = Seconds(started);
    timing.best = std::min(timing.best, seconds);
    if (!ok) timing.ok = false;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Rows are built with positional braces, so the order of the fields matters to the callers.
// Leaving out the last two gives a row without ratio or verdict.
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
    // Rows come out in the order they were added. The widths pad but do not cut, so a label longer
    // than 46 characters pushes its line to the right.
    void Print() const {
        std::printf("%-46s %-20s %-44s %7s  %s\n", "figure", "result", "goal", "ratio", "met");
        for (const Row& row : rows_) {
            std::string ratio = std::isnan(row.ratio) ? "" : Format("%.2f", row.ratio);
            const char* met = row.met < 0 ? "" : row.met ? "yes" : "NO";
            std::printf("%-46s %-20s %-44s %7s  %s\n", row.figure.c_str(), row.result.c_str(), row.goal.c_str(),
                        ratio.c_str(), met);
        }
    }

private:
    std::vector<Row> rows_;
};

// For figures whose work is bytes: 100,000,000 bytes in 0.5 s give 200 MB/s. The listing counts
// entries and computes its own rate.
double MegabytesPerSecond(const Timing& t) { return t.work / t.best / 1e6; }

std::string Rate(const Timing& t) {
    if (!t.ok) return "FAILED";
    return Format("%.1f MB/s", MegabytesPerSecond(t));
}

// A goal "at least factor x reference"; the ratio is result / (factor x reference).
Row AtLeast(const std::string& figure, const Timing& result, const std::string& goal, double reference, double factor,
            bool passFail = true) {
    // rate() in main gives 0 for a figure that failed or did not run. Such a row says so and gets
    // no ratio, which also avoids dividing by zero.
    if (reference <= 0) return {figure, Rate(result), goal + " (not measured)"};
    Row row{figure, Rate(result), goal + " " + Format("%.1f MB/s", factor * reference)};
    if (result.ok) {
        // The factor is already in the divisor, so the threshold is 1.0 for each goal. With
        // reference 200 and factor 0.9 the goal is 180 MB/s: a result of 189 gives 1.05 and is
        // met, 171 gives 0.95 and is missed. The unrounded ratio decides, so 0.998 prints as 1.00
        // and still counts as missed.
        row.ratio = MegabytesPerSecond(result) / (factor * reference);
        if (passFail) row.met = row.ratio >= 1.0;
    }
    return row;
}

// Takes KiB and prints MiB: 6144 becomes "6.00 MiB".
std::string Kib(long kib) { return Format("%.2f MiB", kib / 1024.0); }

// The error_code overload keeps a missing file from throwing; its size then counts as 0.
uint64_t FileSize(const std::string& path) {
    std::error_code error;
    uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

// Checks what acehost extract left in dir: every byte of the corpus.
bool ExtractedEverything(const std::string& dir, uint64_t corpusBytes, std::string& problem) {
    // Adds the sizes of regular files at every depth; names and contents are not compared. A
    // directory that cannot be opened gives an empty walk, so 0 bytes and a failure, as
    // corpusBytes is above 0.
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& item : fs::recursive_directory_iterator(dir, error))
        if (item.is_regular_file()) bytes += item.file_size();
    if (bytes == corpusBytes) return true;
    problem = "extracted " + std::to_string(bytes) + " of " + std::to_string(corpusBytes) + " bytes";
    return false;
}

// acehost's --json summary: the number of entries it handled.
long JsonFiles(const std::string& output) {
    // The last occurrence is taken, so the same key earlier in the output does no harm. atol stops
    // at the first character that is no digit: "files":120, gives 120. Without the key the result
    // is -1, which matches no real entry count.
    const std::string key = "\"files\":";
    size_t at = output.rfind(key);
    return at == std::string::npos ? -1 : std::atol(output.c_str() + at + key.size());
}

// acehost as a process; peakKiB keeps the largest peak of its runs.
Pass ProcessPass(std::vector<std::string> argv, std::string outputDir, uint64_t corpusBytes, uint32_t entries,
                 long& peakKiB) {
    // The strings are copied into the pass, but peakKiB is a reference: the variable must outlive
    // the pass. main gives it elements of a std::map, whose addresses stay put when others are
    // inserted.
    return [=, &peakKiB](uint64_t& work, std::string& problem, double& seconds) {
        if (!outputDir.empty()) fs::create_directories(outputDir);
        ProcessRun run = RunProcess(argv);
        // From spawn to exit: the check of the output and its removal are the bench's.
        seconds = run.seconds;
        // Set to the full corpus whatever the process did; a run that did less fails the checks
        // below, and Rate then prints no number.
        work = corpusBytes;
        // The exit status alone would let a process pass that stopped early with 0, so the entry
        // count has to agree as well.
        bool ok = run.started && run.exitStatus == 0 && JsonFiles(run.output) == static_cast<long>(entries);
        if (!run.started) problem = "cannot start " + argv[0];
        else if (run.exitStatus != 0) problem = "exit status " + std::to_string(run.exitStatus) + ": " + run.errorTail;
        else if (!ok)
            problem = "acehost handled " + std::to_string(JsonFiles(run.output)) + " of " + std::to_string(entries) + " entries";
        // Must come before remove_all. It runs only if the process itself did well, so it cannot
        // overwrite an earlier problem text.
        if (ok && !outputDir.empty()) ok = ExtractedEverything(outputDir, corpusBytes, problem);
        // Also after a failure: leftover files would be counted into the next run's total.
        if (!outputDir.empty()) fs::remove_all(outputDir);
        if (ok) peakKiB = std::max(peakKiB, run.peakKiB);
        return ok;
    };
}

// Leaves seconds unset, so RunOnce times the whole call, opening and closing the archive included.
// The byte count catches an archive that ends early without any report or CRC mismatch.
Pass DecodePass(const std::string& archive, uint64_t corpusBytes) {
    return [archive, corpusBytes](uint64_t& work, std::string& problem, double&) {
        EntryPass pass = DecodeArchive(archive);
        work = pass.bytes;
        if (!pass.opened) problem = "cannot open " + archive;
        else if (pass.crcMismatches || pass.reports || pass.bytes != corpusBytes)
            problem = std::to_string(pass.crcMismatches) + " CRC mismatches, " + std::to_string(pass.reports) +
                      " reports, " + std::to_string(pass.bytes) + " bytes";
        return pass.opened && pass.crcMismatches == 0 && pass.reports == 0 && pass.bytes == corpusBytes;
    };
}

// Holds streams by reference, so the vector must stay alive and be filled before the pass runs.
// The function pointer lets one wrapper serve both inflate libraries, with the same checks.
Pass DeflatePass(const std::vector<DeflateStream>& streams,
                                                         DecodeTotals (*decode)(const std::vector<DeflateStream>&)) {
    return [&streams, decode](uint64_t& work, std::string& problem, double&) {
        DecodeTotals totals = decode(streams);
        work = totals.bytes;
        if (totals.failures || totals.crcMismatches) problem = "decoding failed";
        return totals.failures == 0 && totals.crcMismatches == 0;
    };
}

// The compressed size, for the "of input" share in the table: 35,000,000 packed bytes of a
// 100,000,000-byte corpus show as 0.350.
uint64_t PackedBytes(const std::vector<DeflateStream>& streams) {
    uint64_t total = 0;
    for (const DeflateStream& s : streams) total += s.packed.size();
    return total;
}

} // namespace

// Exits with 0 when each pass went well, 1 when one went wrong, and 2 when the options, the cache
// or the deflate streams fail before any pass. A missed goal shows in the table but does not
// change the status.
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

    // --pass overrides --only. Asking for stored through --only brings read-crc along, because the
    // stored goal is a share of its rate; under --pass no goal is computed, so the figure runs
    // alone.
    auto wanted = [&](const std::string& figure) {
        if (!options.pass.empty()) return options.pass == figure;
        return options.only.empty() || options.only.count(figure) != 0 || (figure == "read-crc" && options.only.count("stored"));
    };
    // Declared here because the deflate passes keep references to them until the last run. Loading
    // them now keeps file reading out of the timed work.
    std::vector<DeflateStream> zlibStreams, libdeflateStreams;
    if ((wanted("zlib") && !ReadStreams(cache.zlibStreams, zlibStreams)) ||
        (wanted("libdeflate") && !ReadStreams(cache.libdeflateStreams, libdeflateStreams))) {
        std::fprintf(stderr, "acereader_bench: cannot read the deflate streams in %s\n", cache.directory.c_str());
        return 2;
    }
    // Has to precede ListArchive just below, the first use of the plug-in.
    InstallBenchHost();
    const uint64_t bytes = options.corpusBytes;
    const bool processes = wanted("test") || wanted("extract");
    // The plug-in's own listing supplies the count that acehost's summary is compared with. It is
    // skipped when neither process figure is wanted.
    const uint32_t corpusEntries = processes ? ListArchive(cache.compressed).entries : 0;
    // The process id keeps two benches running at once out of each other's directory.
    const std::string extractDir = options.tmpfs + "/acereader-bench-" + std::to_string(getpid());

    // Every figure as a pass, in the order of the table.
    std::map<std::string, long> peaks = {{"test", -1}, {"extract", -1}};
    uint64_t listingRequests = 0;
    // A vector, because it keeps the order of the add calls, which is the order of running within
    // a round.
    std::vector<std::pair<std::string, Pass>> passes;
    auto add = [&](const std::string& figure, Pass pass) {
        if (wanted(figure)) passes.emplace_back(figure, std::move(pass));
    };
    add("zlib", DeflatePass(zlibStreams, InflateCorpus));
    add("libdeflate", DeflatePass(libdeflateStreams, LibdeflateCorpus));
    add("decode", DecodePass(cache.compressed, bytes));
    add("solid", DecodePass(cache.solid, bytes));
    // The yardstick for stored: the same archive file, but through ReadAndCrc instead of the
    // plug-in.
    add("read-crc", [&](uint64_t& work, std::string& problem, double&) {
        DecodeTotals totals = ReadAndCrc(cache.stored);
        work = totals.bytes;
        problem = "cannot read " + cache.stored;
        return totals.failures == 0;
    });
    add("stored", DecodePass(cache.stored, bytes));
    // work is entries here, not bytes. The request count goes out through listingRequests, which
    // keeps the value of the last run.
    add("listing", [&](uint64_t& work, std::string& problem, double&) {
        ListingPass pass = ListArchive(cache.smallEntries);
        work = pass.entries;
        listingRequests = pass.allocations;
        problem = pass.opened ? std::to_string(pass.entries) + " entries listed" : "cannot open " + cache.smallEntries;
        return pass.opened && pass.entries == kListingEntries;
    });
    add("test", ProcessPass({options.acehost, "test", "--json", cache.compressed}, "", bytes, corpusEntries, peaks["test"]));
    add("extract", ProcessPass({options.acehost, "extract", "--json", "-C", extractDir, cache.compressed}, extractDir,
                               bytes, corpusEntries, peaks["extract"]));

    // One untimed pass, for callgrind: the work is printed so that a
    // script can divide the instruction count by it.
    if (!options.pass.empty()) {
        uint64_t work = 0;
        std::string problem;
        double seconds = NAN;
        // wanted admits just the named figure, and ParseOptions has checked the name, so front()
        // is that figure. The seconds are ignored.
        bool ok = passes.front().second(work, problem, seconds);
        std::printf("%s %llu\n", options.pass.c_str(), static_cast<unsigned long long>(work));
        if (!ok) std::fprintf(stderr, "acereader_bench: %s: %s\n", options.pass.c_str(), problem.c_str());
        return ok ? 0 : 1;
    }

    // The runs go round the figures, so that a busy spell of a shared
    // machine slows one run of each figure rather than all runs of one.
    std::map<std::string, Timing> timings;
    // timings[figure] creates the entry in the first round and updates it afterwards; from then
    // on, count(figure) tells whether a figure ran.
    for (int run = 0; run < options.runs; ++run)
        for (const auto& [figure, pass] : passes) RunOnce(pass, timings[figure]);

    std::printf("acereader bench: corpus %.1f MB (half text, half binary) in %s\n", bytes / 1e6, cache.directory.c_str());
    std::printf("best of %d runs, one thread; MB = 10^6 bytes of output; ratio = result / goal figure\n\n", options.runs);
    Table table;
    // Tests count first because operator[] would insert an empty Timing, and the table would then
    // show a figure that did not run.
    auto rate = [&](const char* figure) { return timings.count(figure) && timings[figure].ok ? MegabytesPerSecond(timings[figure]) : 0.0; };
    const double zlibRate = rate("zlib"), libdeflateRate = rate("libdeflate"), decodeRate = rate("decode");

    if (timings.count("zlib"))
        table.Add({"zlib inflate, level 6, + CRC", Rate(timings["zlib"]),
                   "reference (" + Format("%.3f", double(PackedBytes(zlibStreams)) / bytes) + " of input)"});
    if (timings.count("libdeflate")) {
        Row row{"libdeflate, level 6, + CRC", Rate(timings["libdeflate"]),
                "reference (" + Format("%.3f", double(PackedBytes(libdeflateStreams)) / bytes) + " of input) / zlib"};
        if (zlibRate > 0 && libdeflateRate > 0) row.ratio = libdeflateRate / zlibRate;
        table.Add(row);
    }
    // One row with the rate and the archive's share of the input, then up to three goal rows. A
    // goal whose reference has no rate is left out altogether.
    auto decodeRows = [&](const char* figure, const std::string& label, const std::string& archive) {
        if (!timings.count(figure)) return;
        const Timing& t = timings[figure];
        table.Add({label, Rate(t), "archive: " + Format("%.3f", double(FileSize(archive)) / bytes) + " of input"});
        // Further goals of the same figure, on rows of their own.
        auto also = [&](Row row) {
            row.result.clear();
            table.Add(row);
        };
        if (zlibRate > 0) also(AtLeast("", t, ">= zlib inflate", zlibRate, 1.0));
        if (libdeflateRate > 0) {
            also(AtLeast("", t, ">= libdeflate", libdeflateRate, 1.0));
            // The false gives a ratio without a verdict. With libdeflate at 500 MB/s and decode at
            // 550, the row above shows 1.10 and yes, this one 0.92 and a blank.
            also(AtLeast("", t, "toward 1.2 x libdeflate", libdeflateRate, 1.2, false));
        }
    };
    decodeRows("decode", "method-1 decode (ReadEntryBytes + CRC)", cache.compressed);
    decodeRows("solid", "method-1 decode, solid archive", cache.solid);
    if (timings.count("read-crc")) table.Add({"read() 64 KiB + CRC of the stored archive", Rate(timings["read-crc"]), "reference"});
    if (timings.count("stored"))
        table.Add(AtLeast("stored entries (ReadEntryBytes + CRC)", timings["stored"], ">= 0.90 x read-and-CRC", rate("read-crc"), 0.90));
    if (timings.count("listing")) {
        const Timing& listing = timings["listing"];
        // 100 000 entries in 0.08 s make 1,250,000 per second, a ratio of 1.25.
        double perSecond = listing.work / listing.best;
        Row row{"listing 100 000 entries (Open..Close)", listing.ok ? Format("%.0f entries/s", perSecond) : "FAILED",
                ">= 1000000 entries/s"};
        if (listing.ok) {
            row.ratio = perSecond / 1e6;
            row.met = row.ratio >= 1.0;
        }
        table.Add(row);
        std::string requests =
            std::to_string(listingRequests) + Format(" (%.2f/entry)", double(listingRequests) / kListingEntries);
        // The total must be 0, not just the rounded average per entry: a single request already
        // gives NO.
        table.Add({"  memory requests while listing", listing.ok ? requests : "FAILED", "0 (none per entry)", NAN,
                   listing.ok ? listingRequests == 0 : 0});
    }
    // What acehost needs before any entry: the program, its libraries, the plug-in.
    const ProcessRun baseline = processes ? RunProcess({options.acehost, "list", cache.tiny}) : ProcessRun{};
    if (processes) {
        table.Add({"acehost list of a one-entry archive", baseline.peakKiB > 0 ? Kib(baseline.peakKiB) : "unknown",
                   "reference (the process alone)"});
    }
    constexpr long kMemoryGoalKiB = 6 * 1024; // the 4 MiB dictionary + 2 MiB
    // Adds a speed row and a memory row. Without a decode rate, as with --only test, the speed
    // goal reads "not measured" while memory is still judged.
    auto processRows = [&](const char* figure, const std::string& label, double factor) {
        if (!timings.count(figure)) return;
        table.Add(AtLeast(label, timings[figure], Format(">= %.2f x decode", factor), decodeRate, factor));
        long peak = peaks[figure];
        std::string memoryLabel = "  peak resident memory";
        if (peak > 0 && baseline.peakKiB > 0) memoryLabel += " (+" + Kib(peak - baseline.peakKiB) + " over list)";
        // Held against what the work adds to the process alone when that is
        // known: under wine the process alone is already far above the goal.
        const bool added = peak > 0 && baseline.peakKiB > 0;
        Row memory{memoryLabel, peak > 0 ? Kib(peak) : "not measured",
                   added ? "<= 6.00 MiB over list (4 MiB + 2 MiB)" : "<= 6.00 MiB (4 MiB + 2 MiB)"};
        if (peak > 0) {
            // With a peak of 12,288 KiB and 7,168 for the list process, 5,120 KiB are held against
            // 6,144: ratio 0.83, met. Without a baseline the whole 12,288 count: ratio 2.00,
            // missed.
            const long held = added ? peak - baseline.peakKiB : peak;
            memory.ratio = double(held) / kMemoryGoalKiB;
            memory.met = held <= kMemoryGoalKiB;
        }
        table.Add(memory);
    };
    processRows("test", "acehost test (whole process)", 0.97);
    processRows("extract", "acehost extract to " + options.tmpfs, 0.85);
    table.Print();

    bool failed = false;
    // The map is sorted by name, so problems appear alphabetically and not in table order.
    for (const auto& [figure, timing] : timings) {
        if (timing.ok) continue;
        std::printf("\nproblem: %s: %s\n", figure.c_str(), timing.problem.c_str());
        failed = true;
    }
    return failed ? 1 : 0;
}
