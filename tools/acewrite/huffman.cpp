#include "acewrite/huffman.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace acewrite {

// Package-merge: level 0 lists the used symbols by ascending frequency; each
// higher level merges those leaves with the pairs ("packages") of the level
// below. The first 2(n - 1) items of the top level are the optimal choice;
// every leaf chosen on a level adds one bit to its symbol's width, and the
// packages chosen on a level select the first two items per package on the
// level below. Merged lists are sorted, so each level's choice is a prefix.
void LimitedCodeWidths(const uint32_t* freqs, int count, int maxWidth, uint8_t* widths) {
    std::fill(widths, widths + count, uint8_t{0});
    std::vector<int> symbols;
    for (int s = 0; s < count; ++s) {
        if (freqs[s] != 0) symbols.push_back(s);
    }
    const int used = static_cast<int>(symbols.size());
    if (used == 0) return;
    if (used == 1) {
        widths[symbols[0]] = 1;
        return;
    }
    if (maxWidth < 1 || maxWidth > 16 || (1 << maxWidth) < used) {
        throw std::invalid_argument("LimitedCodeWidths: too many symbols for the width limit");
    }
    std::stable_sort(symbols.begin(), symbols.end(), [&](int a, int b) { return freqs[a] < freqs[b]; });

    // Per level: the items' weights and whether each item is a leaf.
    std::vector<std::vector<uint64_t>> weights(maxWidth);
    std::vector<std::vector<bool>> isLeaf(maxWidth);
    for (int s : symbols) {
        weights[0].push_back(freqs[s]);
        isLeaf[0].push_back(true);
    }
    for (int level = 1; level < maxWidth; ++level) {
        const std::vector<uint64_t>& below = weights[level - 1];
        size_t leaf = 0, pair = 0;
        const size_t pairs = below.size() / 2;
        while (leaf < symbols.size() || pair < pairs) {
            const bool takeLeaf =
                pair == pairs ||
                (leaf < symbols.size() && freqs[symbols[leaf]] <= below[2 * pair] + below[2 * pair + 1]);
            if (takeLeaf) {
                weights[level].push_back(freqs[symbols[leaf++]]);
                isLeaf[level].push_back(true);
            } else {
                weights[level].push_back(below[2 * pair] + below[2 * pair + 1]);
                isLeaf[level].push_back(false);
                ++pair;
            }
        }
    }
    size_t take = 2 * static_cast<size_t>(used) - 2;
    for (int level = maxWidth - 1; level >= 0; --level) {
        size_t leaves = 0;
        for (size_t k = 0; k < take; ++k) {
            if (isLeaf[level][k]) ++widths[symbols[leaves++]];
        }
        take = 2 * (take - leaves);
    }
}

} // namespace acewrite
