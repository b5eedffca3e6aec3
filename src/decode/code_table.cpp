// Receiving transmitted code tables and building their lookups.
//
// In two forms. The plain form reads every field through the bit reader
// (PeekBits, SkipBits), clears the whole lookup, and turns the values into
// widths in the steps the format gives; it is the reference. The fast form
// reads from a 64-bit buffer of its own (StreamBits) while the table's bits
// end before the refill bit (the rest, refill and all, through the reader),
// decodes the width code from packed entries (symbol and width in one),
// makes each width as it is read (and with it the build's sort key and the
// count of its width), and leaves clearing to the build.
#include "decode/code_table.h"

#include <cstring>

namespace {

static_assert(kMainSymbols - 1 < (1 << 9), "n is sent in 9 bits");
static_assert(kWidthCodeBits <= kLookupBits, "the width code's table lies inside the lookup");
static_assert((1 << 3) - 1 <= kWidthCodeBits, "a width code's width (3 bits) always fits its table");

constexpr int kWidthCodeSymbols = 16;
constexpr int kRunBits = 4;
constexpr uint32_t kRunStart = 4;

// Reads k bits (1..21) through the window.
uint32_t ReadBits(BitReader& reader, int k) {
    uint32_t value = PeekBits(reader, k);
    SkipBits(reader, k);
    return value;
}

// The width code's packed entries: its symbol << 8 | its width.
struct WidthCodeParts {
    uint32_t parts[kWidthCodeSymbols];
};
constexpr WidthCodeParts MakeWidthCodeParts() {
    WidthCodeParts p{};
    for (int s = 0; s < kWidthCodeSymbols; ++s) p.parts[s] = static_cast<uint32_t>(s) << 8;
    return p;
}
constexpr WidthCodeParts kWidthCodeParts = MakeWidthCodeParts();

// The fast form's bits: the local buffer for as long as the bits asked for
// end before the refill bit, then the reader for the rest of the table.
struct TableBits {
    BitReader& reader;
    StreamBits local;
    bool handedBack; // the reader holds the position

    explicit TableBits(BitReader& bits) : reader(bits), local{}, handedBack(false) { local.Load(bits); }
    // Whether the next count bits (at most StreamBits::kRefilled) come from
    // the local buffer, refilled for them.
    bool Local(uint32_t count) {
        if (handedBack) return false;
        if (local.Consumed() + count < kRefillBit) {
            local.Refill();
            return true;
        }
        local.Store(reader);
        handedBack = true;
        return false;
    }
    // k bits, 1..9.
    uint32_t Take(int k) {
        if (!Local(static_cast<uint32_t>(k))) return ReadBits(reader, k);
        const uint32_t value = local.Top(static_cast<uint32_t>(k));
        local.Consume(static_cast<uint32_t>(k));
        return value;
    }
    void Finish() const {
        if (!handedBack) local.Store(reader);
    }
};

// The widths as the fast form makes them: each value added to the last
// width modulo upper, a run repeating the last width; lower added to those
// that are not 0 as each is stored, with its sort key and its count. Both
// steps of a value come from a table made for the table read: for each sum
// of the last value and a new one (below 2 * upper), the sum modulo upper
// and, 8 bits up, the width it stands for.
struct WidthMaker {
    uint8_t* widths;
    uint32_t* keys;
    uint16_t* counts;
    int j;
    int n;
    uint32_t last;  // the last value: the last width before lower
    uint32_t width; // the width it stands for
    uint16_t next[2 * kWidthCodeSymbols];

    // A width is below upper plus lower, each at most 15: it has a count of
    // its own.
    static_assert(14 + 15 < kCountedWidths - 1, "every width sent is counted alone");

    WidthMaker(uint8_t* widthsMade, SortScratch& sort, int highest, uint32_t upper, uint32_t lower)
        : widths(widthsMade), keys(sort.sortKeys), counts(sort.widthCounts), j(0), n(highest), last(0), width(0) {
        for (uint32_t sum = 0; sum + 1 < 2 * upper; ++sum) {
            const uint32_t value = sum >= upper ? sum - upper : sum;
            next[sum] = static_cast<uint16_t>((value != 0 ? value + lower : 0) << 8 | value);
        }
        std::memset(counts, 0, sizeof sort.widthCounts);
    }
    void Value(uint32_t value) {
        const uint32_t entry = next[last + value];
        last = entry & 0xFF;
        width = entry >> 8;
        widths[j] = static_cast<uint8_t>(width);
        keys[j] = SortKey(width, static_cast<uint32_t>(j));
        ++counts[width];
        ++j;
    }
    void Run(uint32_t length) {
        const int end = j + static_cast<int>(length) <= n + 1 ? j + static_cast<int>(length) : n + 1;
        counts[width] = static_cast<uint16_t>(counts[width] + (end - j));
        for (; j < end; ++j) {
            widths[j] = static_cast<uint8_t>(width);
            keys[j] = SortKey(width, static_cast<uint32_t>(j));
        }
    }
};

} // namespace

bool ReadCodeTable(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths, int maxSymbol,
                   const PackedLookup* packed) {
    TableBits in(reader);
    int n = static_cast<int>(in.Take(9));
    if (n > maxSymbol) n = maxSymbol;
    // Those up to n are all written below.
    std::memset(widths + n + 1, 0, static_cast<size_t>(maxSymbol - n));
    const uint32_t lower = in.Take(4);
    const int upper = static_cast<int>(in.Take(4));
    // The width code's widths, with their sort keys and counts.
    uint8_t* const codeWidths = sort.widthCodeWidths;
    std::memset(sort.widthCounts, 0, sizeof sort.widthCounts);
    for (int k = 0; k <= upper; ++k) {
        const uint32_t width = in.Take(3);
        codeWidths[k] = static_cast<uint8_t>(width);
        sort.sortKeys[k] = SortKey(width, static_cast<uint32_t>(k));
        ++sort.widthCounts[width];
    }

    // The width code's table in the lookup's first entries (cleared for it,
    // as the plain form clears the whole lookup), with packed entries beside.
    std::memset(lookup, 0, sizeof(uint16_t) << kWidthCodeBits);
    uint32_t codeEntries[1 << kWidthCodeBits];
    const PackedLookup widthCode{kWidthCodeParts.parts, codeEntries};
    if (!BuildLookupOfKeys(sort, kWidthCodeBits, upper, codeWidths, lookup, &widthCode, uint32_t{1} << kWidthCodeBits))
        return false;

    // Rounds of width symbols, as many as the refilled buffer holds at the
    // most one takes (a code of 7 bits and a run length).
    constexpr uint32_t kSymbolBits = kWidthCodeBits + kRunBits;
    constexpr int kRound = static_cast<int>(StreamBits::kRefilled / kSymbolBits);
    WidthMaker make(widths, sort, n, static_cast<uint32_t>(upper), lower);
    while (make.j <= n) {
        if (in.Local(kRound * kSymbolBits)) {
            StreamBits& local = in.local;
            for (int r = 0; r < kRound && make.j <= n; ++r) {
                const uint32_t entry = codeEntries[local.buffer >> (StreamBits::kBits - kWidthCodeBits)];
                local.Consume(entry & 0xFF);
                const uint32_t symbol = entry >> 8;
                if (symbol < static_cast<uint32_t>(upper)) {
                    make.Value(symbol);
                } else {
                    make.Run(local.Top(kRunBits) + kRunStart);
                    local.Consume(kRunBits);
                }
            }
        } else {
            const uint16_t symbol = lookup[PeekBits(reader, kWidthCodeBits)];
            SkipBits(reader, codeWidths[symbol]);
            if (symbol < upper)
                make.Value(symbol);
            else
                make.Run(ReadBits(reader, kRunBits) + kRunStart);
        }
    }
    in.Finish();
    return BuildLookupOfKeys(sort, bits, n, widths, lookup, packed, uint32_t{1} << kWidthCodeBits);
}

bool ReadCodeTablePlain(BitReader& reader, SortScratch& sort, int bits, uint16_t* lookup, uint8_t* widths,
                        int maxSymbol, const PackedLookup* packed) {
    std::memset(widths, 0, static_cast<size_t>(maxSymbol) + 1);
    std::memset(lookup, 0, sizeof(uint16_t) << bits);

    int n = static_cast<int>(ReadBits(reader, 9));
    if (n > maxSymbol) n = maxSymbol;
    const uint8_t lower = static_cast<uint8_t>(ReadBits(reader, 4));
    const int upper = static_cast<int>(ReadBits(reader, 4));
    uint8_t* codeWidths = sort.widthCodeWidths;
    for (int k = 0; k <= upper; ++k) codeWidths[k] = static_cast<uint8_t>(ReadBits(reader, 3));

    // The width code's table lives in the first 128 entries of the same
    // lookup; the final build below does not clear it again.
    if (!BuildLookupPlain(sort, kWidthCodeBits, upper, codeWidths, lookup)) return false;

    // Width-code symbols below upper are width values; upper starts a run of
    // zeros whose part beyond n is dropped. Every pass advances j, so this ends.
    int j = 0;
    while (j <= n) {
        const uint16_t symbol = lookup[PeekBits(reader, kWidthCodeBits)];
        SkipBits(reader, codeWidths[symbol]);
        if (symbol < upper) {
            widths[j++] = static_cast<uint8_t>(symbol);
        } else {
            for (uint32_t run = ReadBits(reader, kRunBits) + kRunStart; run > 0 && j <= n; --run) widths[j++] = 0;
        }
    }

    // The values are differences to the previous width, modulo upper. Each
    // value and each sum so far is below upper, so the modulo of their sum
    // is one conditional subtraction rather than a division.
    if (upper != 0) {
        for (j = 1; j <= n; ++j) {
            const int sum = widths[j - 1] + widths[j];
            widths[j] = static_cast<uint8_t>(sum >= upper ? sum - upper : sum);
        }
    }
    for (j = 0; j <= n; ++j)
        if (widths[j] != 0) widths[j] = static_cast<uint8_t>(widths[j] + lower);

    return BuildLookupPlain(sort, bits, n, widths, lookup, packed);
}
