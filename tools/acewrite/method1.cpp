#include "acewrite/method1.h"

#include <algorithm>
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
    if (data.empty()) return {};
    const uint32_t window = 1u << options.dictionaryBits;
    const EffortLevel& level = kEffortLevels[options.effort - 1];
    // The first block has no block before it to price its symbols: a quick
    // lazy parse of the start of data alone gives the model, cheaply even
    // beside a long history.
    EncoderState trial({}, data.first(std::min<size_t>(data.size(), kTrialBytes)), window, InitialModel());
    MatchFinder trialFinder(trial.Buffer(), trial.End(), window);
    ParseLazy(trial, trialFinder, kTrialLevel, true);
    trial.Finish();
    EncoderState state(history, data, window, trial.Model());
    MatchFinder finder(state.Buffer(), state.End(), window);
    if (level.optimal) {
        ParseOptimal(state, finder, level);
    } else {
        ParseLazy(state, finder, level, false);
    }
    return state.Finish();
}

} // namespace acewrite
