#include "acewrite/method1.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "acewrite/bit_writer.h"
#include "acewrite/block_symbol.h"
#include "acewrite/block_writer.h"
#include "acewrite/match_finder.h"

namespace acewrite {
namespace {

constexpr uint32_t kMaxMatch = 259; // a length symbol of 255 on the base of 4

struct EffortLevel {
    int maxChain;
    uint32_t niceLength; // a match this long is taken without looking further
    bool lazy;           // a match waits if the next position offers a better one
};

constexpr EffortLevel kEffortLevels[9] = {
    {4, 16, false},  {8, 32, true},    {16, 48, true},   {32, 64, true},   {48, 96, true},
    {96, 128, true}, {192, 192, true}, {512, 259, true}, {2048, 259, true},
};

// Estimated bit costs of the symbols, from the code widths of the block
// written last (and a guess before the first block).
struct CostModel {
    float literal; // average cost of a literal byte
    float main[kMainSymbolCount];
    float length[kLengthSymbolCount];
};

CostModel InitialModel() {
    CostModel m;
    m.literal = 8;
    for (int s = 0; s < kMainSymbolCount; ++s) m.main[s] = 8;
    m.main[kFirstRepeatSymbol] = 5;
    for (int r = 1; r < 4; ++r) m.main[kFirstRepeatSymbol + r] = 7;
    for (int l = 0; l < kLengthSymbolCount; ++l) m.length[l] = 3 + std::log2(1.0f + static_cast<float>(l));
    return m;
}

// A symbol the block's code left out would need a code in a later block.
constexpr float kUnseenCost = 12;

CostModel ModelFrom(const BlockWidths& widths, const uint32_t* literalCounts) {
    CostModel m;
    for (int s = 0; s < kMainSymbolCount; ++s) m.main[s] = widths.main[s] ? widths.main[s] : kUnseenCost;
    for (int l = 0; l < kLengthSymbolCount; ++l) m.length[l] = widths.length[l] ? widths.length[l] : kUnseenCost;
    double bits = 0, count = 0;
    for (int s = 0; s < kLiteralSymbols; ++s) {
        bits += static_cast<double>(literalCounts[s]) * m.main[s];
        count += literalCounts[s];
    }
    m.literal = count > 0 ? static_cast<float>(bits / count) : 8.0f;
    return m;
}

// One way to code the bytes at a position: a match (age 0..3 for a repeat,
// -1 for a new distance d) and the bits it saves against literals.
struct Choice {
    uint32_t length = 0;
    int age = -1;
    uint32_t d = 0;
    float savings = 0;
};

class Encoder {
public:
    Encoder(std::span<const uint8_t> history, std::span<const uint8_t> data, const Method1Options& options)
        : window_(1u << options.dictionaryBits),
          level_(kEffortLevels[options.effort - 1]),
          model_(InitialModel()) {
        const size_t keep = std::min<size_t>(history.size(), window_);
        buffer_.reserve(keep + data.size());
        buffer_.insert(buffer_.end(), history.end() - static_cast<ptrdiff_t>(keep), history.end());
        buffer_.insert(buffer_.end(), data.begin(), data.end());
        if (buffer_.size() > 0xFFFFFFF0u) throw std::invalid_argument("CompressMethod1: input above 4 GiB");
        start_ = static_cast<uint32_t>(keep);
        end_ = static_cast<uint32_t>(buffer_.size());
    }

    std::vector<uint8_t> Run() {
        MatchFinder finder(buffer_.data(), end_, window_);
        finder_ = &finder;
        uint32_t p = start_;
        Choice current = Best(p);
        while (p < end_) {
            if (current.length == 0) {
                Literal(p++);
                if (p < end_) current = Best(p);
                continue;
            }
            if (level_.lazy && current.length < level_.niceLength && p + 1 < end_) {
                const Choice next = Best(p + 1);
                if (next.savings > current.savings) {
                    Literal(p++);
                    current = next;
                    continue;
                }
            }
            Match(current);
            p += current.length;
            if (p < end_) current = Best(p);
        }
        if (!symbols_.empty()) FlushBlock();
        return out_.Finish();
    }

private:
    // The best match at p by estimated savings; length 0 when literals are cheaper.
    Choice Best(uint32_t p) {
        Choice best;
        const uint32_t available = end_ - p;
        const uint8_t* here = buffer_.data() + p;
        for (int age = 0; age < 4; ++age) {
            const uint32_t back = reps_[age] + 1;
            if (back > p || std::find(reps_, reps_ + age, reps_[age]) != reps_ + age) continue;
            const uint32_t base = static_cast<uint32_t>(RepeatBase(age));
            const uint32_t length = MatchLength(here, here - back, std::min(available, base + 255));
            if (length < base) continue;
            Consider(best, {length, age, reps_[age],
                            length * model_.literal - model_.main[kFirstRepeatSymbol + age] - model_.length[length - base]});
        }
        MatchCandidate found[kMaxCandidates];
        const int count = finder_->Find(p, std::min(available, kMaxMatch), level_.maxChain, level_.niceLength, found);
        for (int k = 0; k < count; ++k) {
            const uint32_t d = found[k].back - 1;
            if (std::find(reps_, reps_ + 4, d) != reps_ + 4) continue; // the repeat above is as long and cheaper
            const uint32_t base = static_cast<uint32_t>(DistanceBase(d));
            const uint32_t length = std::min(found[k].length, base + 255);
            if (length < base) continue;
            const int symbol = DistanceSymbol(d);
            Consider(best, {length, -1, d,
                            length * model_.literal - model_.main[symbol] - static_cast<float>(ExtraBits(symbol)) -
                                model_.length[length - base]});
        }
        return best;
    }

    static void Consider(Choice& best, const Choice& option) {
        if (option.savings > best.savings || (option.savings == best.savings && option.length > best.length)) {
            best = option;
        }
    }

    void Literal(uint32_t p) {
        ++literalCounts_[buffer_[p]];
        Emit(LiteralSymbol(buffer_[p]));
    }

    // Emits the match and brings its distance to age 0, as the decoder does.
    void Match(const Choice& c) {
        const int length = static_cast<int>(c.length);
        if (c.age >= 0) {
            Emit(RepeatSymbol(c.age, length));
            for (int a = c.age; a > 0; --a) reps_[a] = reps_[a - 1];
        } else {
            Emit(DistanceMatchSymbol(c.d, length));
            for (int a = 3; a > 0; --a) reps_[a] = reps_[a - 1];
        }
        reps_[0] = c.d;
    }

    void Emit(const BlockSymbol& s) {
        symbols_.push_back(s);
        if (symbols_.size() == kMaxBlockSymbols) FlushBlock();
    }

    void FlushBlock() {
        const BlockWidths widths = WidthsFor(symbols_);
        WriteBlock(out_, symbols_, widths);
        model_ = ModelFrom(widths, literalCounts_);
        symbols_.clear();
        std::fill(literalCounts_, literalCounts_ + kLiteralSymbols, 0u);
    }

    const uint32_t window_;
    const EffortLevel level_;
    std::vector<uint8_t> buffer_; // the kept history, then data
    uint32_t start_ = 0;
    uint32_t end_ = 0;
    MatchFinder* finder_ = nullptr;
    uint32_t reps_[4] = {}; // distances by age, as the decoder's history holds them
    CostModel model_;
    std::vector<BlockSymbol> symbols_;
    uint32_t literalCounts_[kLiteralSymbols] = {};
    BitWriter out_;
};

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
    return Encoder(history, data, options).Run();
}

} // namespace acewrite
