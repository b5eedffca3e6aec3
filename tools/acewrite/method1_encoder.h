// The method-1 encoder's shared state: where the input lies in a buffer
// behind its history, the distance history as the decoder keeps it, the cost model the parsers
// price symbols with, and the blocks being written. The parsers
// (method1_lazy.cpp, method1_optimal.cpp) decide; this state emits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "acewrite/bit_writer.h"
#include "acewrite/block_symbol.h"
#include "acewrite/block_writer.h"
#include "acewrite/match_finder.h"

namespace acewrite {

inline constexpr uint32_t kMaxMatch = 259; // a length symbol of 255 on the base of 4

struct EffortLevel {
    int maxChain;        // chain entries looked at per position
    uint32_t niceLength; // a match this long is taken without looking further
    bool optimal;        // price every path through a stretch instead of lazy matching
};

// Estimated bit costs of the symbols, from the code widths of the block
// written last (or a guess, or a trial parse, before the first block).
struct CostModel {
    float main[kMainSymbolCount];
    float length[kLengthSymbolCount];
    float averageLiteral;
};

CostModel InitialModel();
CostModel ModelFrom(const BlockWidths& widths, const uint32_t* literalCounts);

// A match: a repeat of age 0..3, or a new distance d (age -1).
struct MatchChoice {
    uint32_t length = 0;
    int age = -1;
    uint32_t d = 0;
};

class EncoderState {
public:
    // The input is buffer[start..end); the bytes from floor to start are
    // the history in the decoder's ring, and matches reach no lower.
    EncoderState(const uint8_t* buffer, uint32_t floor, uint32_t start, uint32_t end, const CostModel& model);

    const uint8_t* Buffer() const { return buffer_; }
    uint32_t Floor() const { return floor_; }
    uint32_t Start() const { return start_; }
    uint32_t End() const { return end_; }
    const uint32_t* Reps() const { return reps_; }
    const CostModel& Model() const { return model_; }

    // Bits of a match as the current model prices it.
    float MatchCost(const MatchChoice& m) const;
    // The longest match length allowed for the choice's kind at this length limit.
    static uint32_t LongestFor(int age, uint32_t d, uint32_t limit);

    void Literal(uint32_t p);
    void Match(const MatchChoice& m);
    // Writes the last block and returns the packed bytes.
    std::vector<uint8_t> Finish();
    // True once a whole block has been written.
    bool BlockWritten() const { return blocksWritten_ > 0; }

private:
    void Emit(const BlockSymbol& s);
    void FlushBlock();

    const uint8_t* buffer_;
    uint32_t floor_;
    uint32_t start_;
    uint32_t end_;
    uint32_t reps_[4] = {}; // distances by age, as the decoder's history holds them
    CostModel model_;
    std::vector<BlockSymbol> symbols_;
    uint32_t literalCounts_[kLiteralSymbols] = {};
    BitWriter out_;
    int blocksWritten_ = 0;
};

// The distances of the history after the match, by age.
void ApplyMatch(uint32_t* reps, const MatchChoice& m);

// Parse from Start() to End(), emitting through the state; the lazy parser
// with firstBlockOnly stops once the first block is written (a trial parse).
void ParseLazy(EncoderState& state, MatchFinder& finder, const EffortLevel& level, bool firstBlockOnly);
void ParseOptimal(EncoderState& state, MatchFinder& finder, const EffortLevel& level);

} // namespace acewrite
