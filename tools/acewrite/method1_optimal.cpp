// Optimal parsing: over a stretch of input, the cheapest way to reach each
// position (a literal from the one before, or a match from an earlier one)
// under the cost model, then the cheapest path back from the stretch's end.
// The distance history depends on the path, so each position keeps the
// history of its cheapest way in, and the repeats priced from it are exact.
#include <algorithm>
#include <limits>
#include <vector>

#include "acewrite/method1_encoder.h"

namespace acewrite {
namespace {

constexpr uint32_t kStretch = 4096;
constexpr uint32_t kMissesBeforeSkipping = 256;

struct Node {
    float price;
    uint32_t from;     // the position before the last step of the cheapest way
    MatchChoice match; // that step; length 0 for a literal
    uint32_t reps[4];  // the distance history on arrival
};

bool KnownDistance(const uint32_t* reps, uint32_t d) { return std::find(reps, reps + 4, d) != reps + 4; }

} // namespace

void ParseOptimal(EncoderState& state, MatchFinder& finder, const EffortLevel& level) {
    std::vector<Node> nodes(kStretch + kMaxMatch + 1);
    std::vector<uint32_t> path;
    MatchCandidate found[kMaxCandidates];
    const uint8_t* buffer = state.Buffer();
    uint32_t p = state.Start();
    uint32_t misses = 0; // positions in a row without any match
    while (p < state.End()) {
        const uint32_t stretch = std::min(kStretch, state.End() - p);
        for (uint32_t j = 1; j < nodes.size(); ++j) nodes[j].price = std::numeric_limits<float>::infinity();
        nodes[0].price = 0;
        std::copy(state.Reps(), state.Reps() + 4, nodes[0].reps);
        auto relax = [&](uint32_t from, uint32_t to, float price, const MatchChoice& m) {
            if (price < nodes[to].price) {
                nodes[to].price = price;
                nodes[to].from = from;
                nodes[to].match = m;
            }
        };
        uint32_t last = stretch;
        for (uint32_t i = 0; i < stretch; ++i) {
            Node& node = nodes[i];
            if (i > 0) {
                std::copy(nodes[node.from].reps, nodes[node.from].reps + 4, node.reps);
                if (node.match.length > 0) ApplyMatch(node.reps, node.match);
            }
            const uint32_t q = p + i;
            const uint32_t available = state.End() - q;
            const uint8_t* here = buffer + q;
            // The model changes only between stretches' emissions, never within the loop.
            const CostModel& model = state.Model();
            relax(i, i + 1, node.price + model.main[*here], MatchChoice{});

            MatchChoice longest;
            for (int age = 0; age < 4; ++age) {
                const uint32_t d = node.reps[age];
                if (d + 1 > q - state.Floor() || std::find(node.reps, node.reps + age, d) != node.reps + age) continue;
                const uint32_t length = MatchLength(here, here - (d + 1), EncoderState::LongestFor(age, d, available));
                if (length < static_cast<uint32_t>(RepeatBase(age))) continue;
                const uint32_t base = static_cast<uint32_t>(RepeatBase(age));
                const float fixed = node.price + model.main[kFirstRepeatSymbol + age];
                for (uint32_t l = base; l <= length; ++l) relax(i, i + l, fixed + model.length[l - base], {l, age, d});
                if (length > longest.length) longest = {length, age, d};
            }
            // In data that has offered nothing for a while (compressed or
            // random bytes) only every fourth position is searched, and a
            // repeat long enough to be taken as it is needs no search.
            const bool search =
                longest.length < level.niceLength && (misses < kMissesBeforeSkipping || (q & 3) == 0);
            const int count =
                search ? finder.Find(q, std::min(available, kMaxMatch), level.maxChain, level.niceLength, found) : 0;
            misses = count > 0 || longest.length > 0 ? 0 : misses + 1;
            uint32_t next = 2; // the shortest length no closer match has priced
            for (int k = 0; k < count; ++k) {
                const uint32_t d = found[k].back - 1;
                const uint32_t top = EncoderState::LongestFor(-1, d, found[k].length);
                if (!KnownDistance(node.reps, d)) {
                    const uint32_t base = static_cast<uint32_t>(DistanceBase(d));
                    const int symbol = DistanceSymbol(d);
                    const float fixed = node.price + model.main[symbol] + static_cast<float>(ExtraBits(symbol));
                    for (uint32_t l = std::max(next, base); l <= top; ++l) {
                        relax(i, i + l, fixed + model.length[l - base], {l, -1, d});
                    }
                    if (top > longest.length) longest = {top, -1, d};
                }
                next = found[k].length + 1;
            }
            // A long match is taken as it is: the stretch ends behind it.
            if (longest.length >= level.niceLength) {
                last = i + longest.length;
                nodes[last].from = i;
                nodes[last].match = longest;
                break;
            }
        }
        path.clear();
        for (uint32_t j = last; j > 0; j = nodes[j].from) path.push_back(j);
        uint32_t at = 0;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Node& n = nodes[*it];
            if (n.match.length == 0) {
                state.Literal(p + at);
            } else {
                state.Match(n.match);
            }
            at = *it;
        }
        p += last;
    }
}

} // namespace acewrite
