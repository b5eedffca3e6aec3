#include "acewrite/code_table_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <vector>

#include "acewrite/huffman.h"
#include "acewrite/prefix_code.h"
#include "decode/canonical_code.h"

namespace acewrite {
namespace {

constexpr int kWidthCodeMaxWidth = 7;
constexpr int kMinRun = 4;
constexpr int kMaxRun = 19;

// One width-code symbol; run holds the run length for the run symbol.
struct WidthToken {
    int symbol;
    int run;
};

// A complete way of sending one table.
struct TablePlan {
    int n = 0;
    int lower = 0;
    int upper = 0;
    uint8_t codeWidths[16] = {};
    PrefixCode code;
    std::vector<WidthToken> tokens;
    uint64_t bits = std::numeric_limits<uint64_t>::max();
};

// Splits a run of zero differences into run symbols of 4..19, none shorter
// than 4 unless it is the last piece of the table (its excess is dropped).
void AppendRuns(std::vector<WidthToken>& tokens, int upper, int length, bool atEnd) {
    while (length > 0) {
        int piece = std::min(length, kMaxRun);
        if (length > kMaxRun && length - kMaxRun < kMinRun && !atEnd) piece = length - kMinRun;
        tokens.push_back({upper, std::max(piece, kMinRun)});
        length -= piece;
    }
}

// The width symbols for the differences, with each run of zeros sent as
// zeros or as runs, whichever the given costs make cheaper.
std::vector<WidthToken> Tokenize(const std::vector<int>& diffs, int upper, uint64_t zeroCost, uint64_t runCost) {
    std::vector<WidthToken> tokens;
    const int count = static_cast<int>(diffs.size());
    for (int j = 0; j < count;) {
        if (diffs[j] != 0) {
            tokens.push_back({diffs[j], 0});
            ++j;
            continue;
        }
        int k = j;
        while (k < count && diffs[k] == 0) ++k;
        const int length = k - j;
        const bool atEnd = k == count;
        std::vector<WidthToken> runs;
        AppendRuns(runs, upper, length, atEnd);
        const bool runsPossible = length >= kMinRun || atEnd;
        // With upper 0, symbol 0 is the run symbol: zeros are sent as runs only.
        if (upper == 0 || (runsPossible && runs.size() * runCost < static_cast<uint64_t>(length) * zeroCost)) {
            tokens.insert(tokens.end(), runs.begin(), runs.end());
        } else {
            tokens.insert(tokens.end(), length, WidthToken{0, 0});
        }
        j = k;
    }
    return tokens;
}

// Builds the width code for the tokens and counts the table's bits.
void CompletePlan(TablePlan& plan) {
    uint32_t freqs[16] = {};
    for (const WidthToken& t : plan.tokens) ++freqs[t.symbol];
    LimitedCodeWidths(freqs, plan.upper + 1, kWidthCodeMaxWidth, plan.codeWidths);
    if (!AssignCodes(plan.codeWidths, plan.upper, kWidthCodeBits, plan.code)) {
        throw std::logic_error("WriteCodeTable: width code does not fit its lookup");
    }
    plan.bits = 9 + 4 + 4 + 3 * static_cast<uint64_t>(plan.upper + 1);
    for (const WidthToken& t : plan.tokens) {
        plan.bits += plan.code.widths[t.symbol] + (t.symbol == plan.upper ? 4 : 0);
    }
}

TablePlan PlanTable(const uint8_t* widths, int highestSymbol, const TableLayout& layout) {
    int last = 0;
    for (int s = 0; s <= highestSymbol; ++s) {
        if (widths[s] > 29) throw std::invalid_argument("WriteCodeTable: width above 29");
        if (widths[s] != 0) last = s;
    }
    const int n = layout.n >= 0 ? layout.n : last;
    if (n > 511) throw std::invalid_argument("WriteCodeTable: n needs more than 9 bits");
    const int sent = std::min(n, highestSymbol) + 1;
    int minWidth = 30, maxWidth = 0;
    for (int s = 0; s < sent; ++s) {
        if (widths[s] == 0) continue;
        minWidth = std::min<int>(minWidth, widths[s]);
        maxWidth = std::max<int>(maxWidth, widths[s]);
    }

    TablePlan best;
    auto consider = [&](int lower, int upper) {
        // Values as ReadCodeTable's running sum modulo upper must produce them.
        std::vector<int> diffs(sent);
        int previous = 0;
        for (int s = 0; s < sent; ++s) {
            const int value = widths[s] == 0 ? 0 : widths[s] - lower;
            diffs[s] = upper == 0 ? value : ((value - previous) % upper + upper) % upper;
            previous = value;
        }
        // Costs first guessed, then taken from the code just built.
        uint64_t zeroCost = 2, runCost = 8;
        for (int pass = 0; pass < 2; ++pass) {
            TablePlan plan;
            plan.n = n;
            plan.lower = lower;
            plan.upper = upper;
            plan.tokens = Tokenize(diffs, upper, zeroCost, runCost);
            CompletePlan(plan);
            zeroCost = plan.code.widths[0] != 0 ? plan.code.widths[0] : 8;
            runCost = (plan.code.widths[upper] != 0 ? plan.code.widths[upper] : 8) + 4;
            if (plan.bits < best.bits) best = std::move(plan);
        }
    };

    const bool empty = maxWidth == 0;
    const int lowerFrom = layout.lower >= 0 ? layout.lower : 0;
    const int lowerTo = layout.lower >= 0 ? layout.lower : (empty ? 0 : std::min(minWidth - 1, 15));
    for (int lower = lowerFrom; lower <= lowerTo; ++lower) {
        if (!empty && lower >= minWidth) break;
        // upper 0 sends nothing but zero widths; otherwise every value must
        // lie below upper.
        const int upperFrom = layout.upper >= 0 ? layout.upper : (empty ? 0 : maxWidth - lower + 1);
        const int upperTo = layout.upper >= 0 ? layout.upper : (empty ? 0 : 15);
        for (int upper = upperFrom; upper <= upperTo; ++upper) {
            if (upper > 15 || (upper == 0 && !empty) || (upper != 0 && maxWidth - lower >= upper)) continue;
            consider(lower, upper);
        }
    }
    if (best.bits == std::numeric_limits<uint64_t>::max()) {
        throw std::invalid_argument("WriteCodeTable: widths cannot be sent with this layout");
    }
    return best;
}

} // namespace

void WriteCodeTable(BitWriter& out, const uint8_t* widths, int highestSymbol, const TableLayout& layout) {
    const TablePlan plan = PlanTable(widths, highestSymbol, layout);
    out.Put(static_cast<uint32_t>(plan.n), 9);
    out.Put(static_cast<uint32_t>(plan.lower), 4);
    out.Put(static_cast<uint32_t>(plan.upper), 4);
    for (int s = 0; s <= plan.upper; ++s) out.Put(plan.codeWidths[s], 3);
    for (const WidthToken& t : plan.tokens) {
        PutSymbol(out, plan.code, t.symbol);
        if (t.symbol == plan.upper) out.Put(static_cast<uint32_t>(t.run - kMinRun), 4);
    }
}

bool CodesOfTable(const uint8_t* widths, int highestSymbol, PrefixCode& code, const TableLayout& layout) {
    const TablePlan plan = PlanTable(widths, highestSymbol, layout);
    return AssignCodes(widths, std::min(plan.n, highestSymbol), kLookupBits, code);
}

} // namespace acewrite
