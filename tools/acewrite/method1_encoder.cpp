/*
 * Prices matches for the parsers and turns their choices into blocks. Literal and Match pass
 * symbols to Emit, which writes a block once it is full; Finish writes the remainder. Each written
 * block's code widths become the cost model for the symbols after it, so costs change at block
 * boundaries.
 */
#include "acewrite/method1_encoder.h"

#include <algorithm>
#include <cmath>

namespace acewrite {
namespace {

// A symbol the block's code left out would need a code in a later block.
constexpr float kUnseenCost = 12;

} // namespace

// Length costs grow with the logarithm: index 0 costs 3 bits, index 7 costs 6.
CostModel InitialModel() {
    CostModel m;
    for (int s = 0; s < kMainSymbolCount; ++s) m.main[s] = 8;
    m.main[kFirstRepeatSymbol] = 5;
    for (int r = 1; r < 4; ++r) m.main[kFirstRepeatSymbol + r] = 7;
    for (int l = 0; l < kLengthSymbolCount; ++l) m.length[l] = 3 + std::log2(1.0f + static_cast<float>(l));
    m.averageLiteral = 8;
    return m;
}

// averageLiteral is weighted by use: three literals of 8 bits and one of 4 give 28 / 4 = 7.
CostModel ModelFrom(const BlockWidths& widths, const uint32_t* literalCounts) {
    CostModel m;
    for (int s = 0; s < kMainSymbolCount; ++s) m.main[s] = widths.main[s] ? widths.main[s] : kUnseenCost;
    for (int l = 0; l < kLengthSymbolCount; ++l) m.length[l] = widths.length[l] ? widths.length[l] : kUnseenCost;
    double bits = 0, count = 0;
    for (int s = 0; s < kLiteralSymbols; ++s) {
        bits += static_cast<double>(literalCounts[s]) * m.main[s];
        count += literalCounts[s];
    }
    m.averageLiteral = count > 0 ? static_cast<float>(bits / count) : 8.0f;
    return m;
}

// With reps 10, 20, 30, 40, a repeat of age 2 gives 30, 10, 20, 40; a new distance 50 gives 50,
// 10, 20, 30. m.d must hold the distance for repeats too.
void ApplyMatch(uint32_t* reps, const MatchChoice& m) {
    // A repeat moves its distance to age 0; a new distance pushes out the oldest.
    for (int a = m.age >= 0 ? m.age : 3; a > 0; --a) reps[a] = reps[a - 1];
    reps[0] = m.d;
}

EncoderState::EncoderState(const uint8_t* buffer, uint32_t floor, uint32_t start, uint32_t end, const CostModel& model)
    : buffer_(buffer), floor_(floor), start_(start), end_(end), model_(model) {}

// The length must be at least the base for its age or distance, or the index turns negative.
float EncoderState::MatchCost(const MatchChoice& m) const {
    if (m.age >= 0) return model_.main[kFirstRepeatSymbol + m.age] + model_.length[m.length - RepeatBase(m.age)];
    const int symbol = DistanceSymbol(m.d);
    return model_.main[symbol] + static_cast<float>(ExtraBits(symbol)) + model_.length[m.length - DistanceBase(m.d)];
}

uint32_t EncoderState::LongestFor(int age, uint32_t d, uint32_t limit) {
    const int base = age >= 0 ? RepeatBase(age) : DistanceBase(d);
    return std::min<uint32_t>(limit, static_cast<uint32_t>(base + kLengthSymbolCount - 1));
}

void EncoderState::Literal(uint32_t p) {
    // Counted before Emit, which may flush the block and needs this literal in its counts.
    ++literalCounts_[buffer_[p]];
    Emit(LiteralSymbol(buffer_[p]));
}

void EncoderState::Match(const MatchChoice& m) {
    const int length = static_cast<int>(m.length);
    Emit(m.age >= 0 ? RepeatSymbol(m.age, length) : DistanceMatchSymbol(m.d, length));
    ApplyMatch(reps_, m);
}

void EncoderState::Emit(const BlockSymbol& s) {
    symbols_.push_back(s);
    if (symbols_.size() == kMaxBlockSymbols) FlushBlock();
}

void EncoderState::FlushBlock() {
    const BlockWidths widths = WidthsFor(symbols_);
    WriteBlock(out_, symbols_, widths);
    // Must run before the counts are cleared, as it averages over them. The repeat distances are
    // left alone and carry over into the next block.
    model_ = ModelFrom(widths, literalCounts_);
    symbols_.clear();
    std::fill(literalCounts_, literalCounts_ + kLiteralSymbols, 0u);
    ++blocksWritten_;
}

std::vector<uint8_t> EncoderState::Finish() {
    if (!symbols_.empty()) FlushBlock();
    return out_.Finish();
}

} // namespace acewrite
