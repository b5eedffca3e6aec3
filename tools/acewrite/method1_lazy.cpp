// Lazy matching: at each position the match that saves the most bits
// against literals; it waits one byte when the next position offers a
// better one.
#include <algorithm>

#include "acewrite/method1_encoder.h"

namespace acewrite {
namespace {

struct Scored {
    // The empty choice with savings 0 stands for "write a literal"; a candidate has to displace
    // it.
    MatchChoice match;
    float savings = 0;
};

// At equal savings the longer match wins, so a match that only breaks even with literals (savings
// 0) still replaces the empty choice.
void Consider(Scored& best, const MatchChoice& m, float savings) {
    if (savings > best.savings || (savings == best.savings && m.length > best.match.length)) best = {m, savings};
}

// The best match at p by estimated savings; length 0 when literals are cheaper.
Scored Best(const EncoderState& state, MatchFinder& finder, const EffortLevel& level, uint32_t p) {
    Scored best;
    const uint32_t available = state.End() - p;
    const uint8_t* here = state.Buffer() + p;
    const uint32_t* reps = state.Reps();
    const float literal = state.Model().averageLiteral;
    for (int age = 0; age < 4; ++age) {
        const uint32_t d = reps[age];
        // A distance reaches d + 1 bytes back, which may not go below Floor(). One already seen at
        // a younger age is skipped, as it would copy the same bytes: with all four distances
        // equal, only age 0 is tried.
        if (d + 1 > p - state.Floor() || std::find(reps, reps + age, d) != reps + age) continue;
        const uint32_t length = MatchLength(here, here - (d + 1), EncoderState::LongestFor(age, d, available));
        if (length < static_cast<uint32_t>(RepeatBase(age))) continue;
        const MatchChoice m{length, age, d};
        Consider(best, m, static_cast<float>(length) * literal - state.MatchCost(m));
    }
    MatchCandidate found[kMaxCandidates];
    const int count = finder.Find(p, std::min(available, kMaxMatch), level.maxChain, level.niceLength, found);
    for (int k = 0; k < count; ++k) {
        const uint32_t d = found[k].back - 1;
        if (std::find(reps, reps + 4, d) != reps + 4) continue; // the repeat above is as long and cheaper
        const uint32_t length = EncoderState::LongestFor(-1, d, found[k].length);
        // LongestFor may have shortened the match, and a length under the distance's base has no
        // length symbol.
        if (length < static_cast<uint32_t>(DistanceBase(d))) continue;
        const MatchChoice m{length, -1, d};
        Consider(best, m, static_cast<float>(length) * literal - state.MatchCost(m));
    }
    return best;
}

} // namespace

void ParseLazy(EncoderState& state, MatchFinder& finder, const EffortLevel& level, bool firstBlockOnly) {
    uint32_t p = state.Start();
    Scored current = Best(state, finder, level, p);
    while (p < state.End() && !(firstBlockOnly && state.BlockWritten())) {
        if (current.match.length == 0) {
            state.Literal(p++);
            if (p < state.End()) current = Best(state, finder, level, p);
            continue;
        }
        // The second test keeps the look-ahead inside the input.
        if (current.match.length < level.niceLength && p + 1 < state.End()) {
            const Scored next = Best(state, finder, level, p + 1);
            // Savings are measured against literals, so the one written first counts as free here.
            // With savings of 10 at p and 14 at p + 1, the literal goes out and the 14 becomes
            // current, to be tested against p + 2 in turn. A tie keeps the earlier match.
            if (next.savings > current.savings) {
                state.Literal(p++);
                current = next;
                continue;
            }
        }
        state.Match(current.match);
        p += current.match.length;
        // Best reads the distance history from the state, so this search has to come after Match.
        if (p < state.End()) current = Best(state, finder, level, p);
    }
}

} // namespace acewrite
