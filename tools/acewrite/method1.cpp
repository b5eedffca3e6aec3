#include "acewrite/method1.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "acewrite/method1_encoder.h"

namespace acewrite {
namespace {

// Efforts 1 to 4 match lazily, 5 to 9 parse optimally; the chain depth
// and nice length grow with the effort. 6, the default, compresses text
// and binaries at about 3 MB/s.
constexpr EffortLevel kEffortLevels[9] = {
    {4, 8, false},   {8, 32, false},   {16, 48, false},   {32, 64, false},    {8, 32, true},
    {16, 64, true},  {32, 128, true},  {128, 259, true},  {512, 259, true},
};

constexpr size_t kTrialBytes = 1u << 18;
constexpr EffortLevel kTrialLevel = {8, 32, false};
// Positions are 32-bit signed in the match finder.
constexpr size_t kMaxBuffer = 0x7FFFFFF0u;

void Parse(EncoderState& state, MatchFinder& finder, const EffortLevel& level) {
    if (level.optimal) {
        ParseOptimal(state, finder, level);
    } else {
        ParseLazy(state, finder, level, false);
    }
}

// The entries of a solid archive are packed one after the other, each with
// the ones before as history, so each call would put the same 4 MiB of
// history on the hash chains again. Instead the buffer and its chains stay
// from one call to the next: when the history a call brings ends with the
// bytes the buffer ends with, its data is only appended. The buffer keeps
// at most kKeptWindows windows before it starts afresh from the history.
struct SolidCache {
    uint32_t window = 0;
    std::vector<uint8_t> buffer;
    std::unique_ptr<MatchFinder> finder;
};

constexpr size_t kKeptWindows = 4;

// Makes the cache hold the ring's history (its last window bytes) at its end.
void TakeHistory(SolidCache& cache, std::span<const uint8_t> history, uint32_t window) {
    const size_t keep = std::min<size_t>(history.size(), window);
    const uint8_t* tail = history.data() + history.size() - keep;
    const bool continues = cache.finder && cache.window == window && cache.buffer.size() >= keep &&
                           cache.buffer.size() <= kKeptWindows * window &&
                           std::memcmp(cache.buffer.data() + cache.buffer.size() - keep, tail, keep) == 0;
    if (continues) return;
    cache.window = window;
    cache.buffer.assign(tail, tail + keep);
    cache.finder = std::make_unique<MatchFinder>(window, window, kKeptWindows * window);
}

// One kept buffer for the process; a thread that finds it in use by
// another packs with a buffer of its own.
SolidCache g_solid;
std::mutex g_solidLock;

std::vector<uint8_t> CompressAfterHistory(SolidCache& cache, std::span<const uint8_t> history,
                                          std::span<const uint8_t> data, uint32_t window, const EffortLevel& level,
                                          const CostModel& model) {
    TakeHistory(cache, history, window);
    const uint32_t keep = static_cast<uint32_t>(std::min<size_t>(history.size(), window));
    const uint32_t start = static_cast<uint32_t>(cache.buffer.size());
    const uint32_t size = static_cast<uint32_t>(data.size());
    cache.buffer.insert(cache.buffer.end(), data.begin(), data.end());
    EncoderState state(cache.buffer.data(), start - keep, start, start + size, model);
    cache.finder->Attach(cache.buffer.data(), start - keep, start + size);
    Parse(state, *cache.finder, level);
    return state.Finish();
}

} // namespace

// A new distance d copies from d + 1 bytes back; d goes up to the ring size
// minus 1, so a copy may start exactly one ring back, at the byte the
// decoder is about to overwrite, which it reads before writing.
std::vector<uint8_t> CompressMethod1(std::span<const uint8_t> history, std::span<const uint8_t> data,
                                     const Method1Options& options) {
    if (options.dictionaryBits < 10 || options.dictionaryBits > 22) {
        throw std::invalid_argument("CompressMethod1: dictionary bits must be 10..22");
    }
    if (options.effort < 1 || options.effort > 9) throw std::invalid_argument("CompressMethod1: effort must be 1..9");
    if (data.size() > kMaxBuffer / 2) throw std::invalid_argument("CompressMethod1: data of 1 GiB or more");
    if (data.empty()) return {};
    const uint32_t window = 1u << options.dictionaryBits;
    const EffortLevel& level = kEffortLevels[options.effort - 1];
    const uint32_t size = static_cast<uint32_t>(data.size());

    // The first block has no block before it to price its symbols: a quick
    // lazy parse of the start of data alone gives the model.
    const uint32_t trialSize = static_cast<uint32_t>(std::min<size_t>(size, kTrialBytes));
    EncoderState trial(data.data(), 0, 0, trialSize, InitialModel());
    MatchFinder trialFinder(window, std::min(window, std::bit_ceil(trialSize)), trialSize);
    trialFinder.Attach(data.data(), 0, trialSize);
    ParseLazy(trial, trialFinder, kTrialLevel, true);
    trial.Finish();

    if (history.empty()) {
        EncoderState state(data.data(), 0, 0, size, trial.Model());
        MatchFinder finder(window, std::min(window, std::bit_ceil(size)), size);
        finder.Attach(data.data(), 0, size);
        Parse(state, finder, level);
        return state.Finish();
    }
    std::unique_lock<std::mutex> hold(g_solidLock, std::try_to_lock);
    if (hold.owns_lock()) return CompressAfterHistory(g_solid, history, data, window, level, trial.Model());
    SolidCache own;
    return CompressAfterHistory(own, history, data, window, level, trial.Model());
}

} // namespace acewrite
