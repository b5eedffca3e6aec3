// The canonical code assignment (canonical_code.h). The order in which
// SortByWidth leaves symbols of equal width decides their codes, so the
// sort is this exact partition sort and no other.
//
// Written once over two forms. The plain form sorts the widths and moves
// the symbols along in two arrays and fills the lookups entry by entry; it
// is the reference. The fast form makes the same exchanges on one array of
// keys (width and symbol in one value: one exchange moves both, and a key
// compares with a pivot as its width does) and fills by 8-byte stores.
#include "decode/canonical_code.h"

#include <cstring>

namespace {

static_assert(sizeof SortScratch::sortWidths > kMainSymbols, "room for the terminator after the last width");

constexpr int kKeyShift = 16;
constexpr uint32_t kKeySymbol = (uint32_t{1} << kKeyShift) - 1;
static_assert(kMainSymbols <= kKeySymbol + 1, "a symbol fits below a key's width");

// Widths and symbols in two arrays.
struct SeparateArrays {
    uint8_t* widths;
    uint16_t* symbols;

    using Pivot = uint8_t;
    Pivot PivotAt(int k) const { return widths[k]; }
    bool Above(int k, Pivot pivot) const { return widths[k] > pivot; }
    bool Below(int k, Pivot pivot) const { return widths[k] < pivot; }
    bool Wider(int a, int b) const { return widths[a] > widths[b]; }
    static constexpr bool kTakesOneWidth = false;
    void Exchange(int a, int b) const {
        const uint8_t width = widths[a];
        widths[a] = widths[b];
        widths[b] = width;
        const uint16_t symbol = symbols[a];
        symbols[a] = symbols[b];
        symbols[b] = symbol;
    }
};

template <typename Order>
constexpr void Partition(const Order& order, int lo, int hi) {
    const typename Order::Pivot pivot = order.PivotAt(hi);
    if constexpr (Order::kTakesOneWidth) {
        if (order.OneWidth(lo, hi, pivot)) {
            order.SortOneWidth(lo, hi);
            return;
        }
    }
    int i = lo;
    int j = hi;
    // The first pass always exchanges (i stops at the pivot at the latest,
    // j stops on it), and every later scan is fenced by the last exchange,
    // so i and j stay within lo..hi.
    do {
        while (order.Above(i, pivot)) ++i;
        while (order.Below(j, pivot)) --j;
        if (i <= j) {
            order.Exchange(i, j);
            ++i;
            --j;
        }
    } while (j > i);
    // When the loop ends with i == j, that entry belongs to both ranges.
    if (j > lo) {
        if (j - 1 > lo)
            Partition(order, lo, j);
        else if (order.Wider(j, lo))
            order.Exchange(lo, j);
    }
    if (i < hi) {
        if (i < hi - 1)
            Partition(order, i, hi);
        else if (order.Wider(hi, i))
            order.Exchange(i, hi);
    }
}

// A range of one width: no comparison decides anything there, so what the
// partition leaves depends on the range's length alone. Found by running
// it on positions that all compare equal.
struct EqualWidths {
    uint8_t* positions;

    struct Pivot {};
    constexpr Pivot PivotAt(int) const { return {}; }
    constexpr bool Above(int, Pivot) const { return false; }
    constexpr bool Below(int, Pivot) const { return false; }
    constexpr bool Wider(int, int) const { return false; }
    static constexpr bool kTakesOneWidth = false;
    constexpr void Exchange(int a, int b) const {
        const uint8_t position = positions[a];
        positions[a] = positions[b];
        positions[b] = position;
    }
};

// For each length up to kOneWidthTable, where the partition takes each
// entry of a range of one width from: entry t of its result is entry
// from[start[length] + t] of the range before.
constexpr int kOneWidthTable = 64;
struct OneWidthOrders {
    uint16_t start[kOneWidthTable + 1];
    uint8_t from[kOneWidthTable * (kOneWidthTable + 1) / 2];
};
constexpr OneWidthOrders MakeOneWidthOrders() {
    OneWidthOrders orders{};
    int at = 0;
    for (int length = 1; length <= kOneWidthTable; ++length) {
        orders.start[length] = static_cast<uint16_t>(at);
        uint8_t* const positions = orders.from + at;
        for (int t = 0; t < length; ++t) positions[t] = static_cast<uint8_t>(t);
        Partition(EqualWidths{positions}, 0, length - 1);
        at += length;
    }
    return orders;
}
constexpr OneWidthOrders kOneWidthOrders = MakeOneWidthOrders();

// Keys width << 16 | symbol: a key is wider than a pivot width w when it is
// at least (w + 1) << 16, narrower when it is below w << 16. A range of one
// width takes the partition's result at once: most of the sort's steps lie
// in such ranges (the unused symbols, the many codes of one width).
struct PackedKeys {
    uint32_t* keys;

    struct Pivot {
        uint32_t wider;
        uint32_t narrower;
    };
    Pivot PivotAt(int k) const {
        const uint32_t width = keys[k] >> kKeyShift;
        return {(width + 1) << kKeyShift, width << kKeyShift};
    }
    bool Above(int k, Pivot pivot) const { return keys[k] >= pivot.wider; }
    bool Below(int k, Pivot pivot) const { return keys[k] < pivot.narrower; }
    bool Wider(int a, int b) const { return keys[a] >> kKeyShift > keys[b] >> kKeyShift; }
    void Exchange(int a, int b) const {
        const uint32_t key = keys[a];
        keys[a] = keys[b];
        keys[b] = key;
    }

    static constexpr bool kTakesOneWidth = true;
    // Whether keys[lo..hi] all have the pivot's width.
    bool OneWidth(int lo, int hi, Pivot pivot) const {
        for (int k = lo; k < hi; ++k)
            if (keys[k] - pivot.narrower >= pivot.wider - pivot.narrower) return false;
        return true;
    }
    void SortOneWidth(int lo, int hi) const {
        const int length = hi - lo + 1;
        if (length <= kOneWidthTable) {
            uint32_t range[kOneWidthTable];
            std::memcpy(range, keys + lo, sizeof(uint32_t) * static_cast<size_t>(length));
            const uint8_t* const from = kOneWidthOrders.from + kOneWidthOrders.start[length];
            for (int t = 0; t < length; ++t) keys[lo + t] = range[from[t]];
            return;
        }
        // The partition's pass, where every scan stops at once: the range
        // exchanged end for end. Then its two parts (33 or more each) as
        // Partition takes them, the middle entry in both when length is odd.
        int i = lo;
        int j = hi;
        do {
            Exchange(i, j);
            ++i;
            --j;
        } while (j > i);
        SortOneWidth(lo, j);
        SortOneWidth(i, hi);
    }
};

// The plain form: the format's steps on the scratch's two arrays.
struct PlainForm {
    SortScratch& sort;

    // Sorts the widths of symbols 0..count; the number of symbols that occur.
    int Sort(const uint8_t* widths, int count) const {
        std::memcpy(sort.sortWidths, widths, static_cast<size_t>(count) + 1);
        if (count > 0) {
            for (int k = 0; k <= count; ++k) sort.sortSymbols[k] = static_cast<uint16_t>(k);
            SortByWidth(sort, 0, count);
        } else {
            sort.sortSymbols[0] = 0;
        }
        sort.sortWidths[count + 1] = 0;
        int used = 0;
        while (sort.sortWidths[used] != 0) ++used;
        return used;
    }
    uint16_t Symbol(int k) const { return sort.sortSymbols[k]; }

    // Places sorted entries used - 1 down to 0, shortest codes first: the
    // widths met never decrease, so pos is always a multiple of the span
    // about to be filled and the fill ends at the table's end. False when it
    // reaches a width above bits; pos is where the filled entries end.
    bool Place(int bits, int used, const uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
               uint32_t& pos) const {
        const uint32_t tableSize = uint32_t{1} << bits;
        for (int k = used - 1; k >= 0 && pos < tableSize; --k) {
            const int width = sort.sortWidths[k];
            if (width > bits) return false;
            const uint32_t span = uint32_t{1} << (bits - width);
            const uint16_t symbol = sort.sortSymbols[k];
            for (uint32_t e = 0; e < span; ++e) lookup[pos + e] = symbol;
            if (packed) {
                const uint32_t entry = packed->parts[symbol] + widths[symbol];
                for (uint32_t e = 0; e < span; ++e) packed->entries[pos + e] = entry;
            }
            pos += span;
        }
        return true;
    }
};

// The fast form: the keys, placed width by width, each width's entries by
// stores of a size chosen once for all its symbols.
struct FastForm {
    SortScratch& sort;

    int Sort(const uint8_t* widths, int count) const {
        uint32_t* const keys = sort.sortKeys;
        for (int k = 0; k <= count; ++k) keys[k] = uint32_t{widths[k]} << kKeyShift | static_cast<uint32_t>(k);
        if (count > 0) SortKeysByWidth(sort, 0, count);
        // The symbols that occur come first; the first key of width 0 ends them.
        int used = 0;
        for (int end = count + 1; used < end;) {
            const int middle = (used + end) / 2;
            if (keys[middle] >> kKeyShift != 0)
                used = middle + 1;
            else
                end = middle;
        }
        return used;
    }
    uint16_t Symbol(int k) const { return static_cast<uint16_t>(sort.sortKeys[k] & kKeySymbol); }

    bool Place(int bits, int used, const uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
               uint32_t& pos) const {
        const uint32_t tableSize = uint32_t{1} << bits;
        int k = used - 1;
        while (k >= 0 && pos < tableSize) {
            const uint32_t width = sort.sortKeys[k] >> kKeyShift;
            if (width > static_cast<uint32_t>(bits)) return false;
            const Run run{sort.sortKeys, width, lookup, packed, widths, tableSize};
            switch (static_cast<uint32_t>(bits) - width) {
            case 0: k = run.Fill<1>(k, pos); break;
            case 1: k = run.Fill<2>(k, pos); break;
            case 2: k = run.Fill<4>(k, pos); break;
            case 3: k = run.Fill<8>(k, pos); break;
            default: k = run.Fill<0>(k, pos, uint32_t{1} << (bits - width)); break;
            }
        }
        return true;
    }

    // The symbols of one width from sorted entry k down, as far as the table
    // has room. pos is a multiple of the span (a power of two) and so, from
    // 8 bytes on, of 8 bytes.
    struct Run {
        const uint32_t* keys;
        uint32_t width;
        uint16_t* lookup;
        const PackedLookup* packed;
        const uint8_t* widths;
        uint32_t tableSize;

        // Span, or 0 for one given at run time (16 or more); returns the
        // entry after the run.
        template <uint32_t Span>
        int Fill(int k, uint32_t& pos, uint32_t span = Span) const {
            for (; k >= 0 && keys[k] >> kKeyShift == width && pos < tableSize; --k, pos += span) {
                const uint16_t symbol = static_cast<uint16_t>(keys[k] & kKeySymbol);
                Store(lookup + pos, span, symbol);
                if (packed) Store(packed->entries + pos, span, packed->parts[symbol] + widths[symbol]);
            }
            return k;
        }
        template <typename Entry>
        static void Store(Entry* to, uint32_t span, Entry value) {
            constexpr uint32_t perPiece = 8 / sizeof(Entry);
            if (span < perPiece) {
                for (uint32_t e = 0; e < span; ++e) to[e] = value;
                return;
            }
            // The value in each Entry of 8 bytes; from 32 bytes on, four a step.
            const uint64_t piece = value * (~uint64_t{0} / ((uint64_t{1} << (8 * sizeof(Entry))) - 1));
            if (span < 4 * perPiece) {
                for (uint32_t e = 0; e < span; e += perPiece) std::memcpy(to + e, &piece, sizeof piece);
                return;
            }
            for (uint32_t e = 0; e < span; e += 4 * perPiece) {
                std::memcpy(to + e, &piece, sizeof piece);
                std::memcpy(to + e + perPiece, &piece, sizeof piece);
                std::memcpy(to + e + 2 * perPiece, &piece, sizeof piece);
                std::memcpy(to + e + 3 * perPiece, &piece, sizeof piece);
            }
        }
    };
};

template <typename Form>
bool Build(Form form, int bits, int count, uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
           uint32_t clearFrom) {
    int used = form.Sort(widths, count);

    // Fewer than two symbols: the one there is (or the one the sort left
    // first) is sent with one bit. Only the caller's width changes; the
    // sorted copy keeps its width for the placement below.
    if (used < 2) {
        widths[form.Symbol(0)] = 1;
        if (used == 0) used = 1;
    }

    const uint32_t tableSize = uint32_t{1} << bits;
    uint32_t pos = 0;
    const bool placed = form.Place(bits, used, widths, lookup, packed, pos);
    for (uint32_t e = pos > clearFrom ? pos : clearFrom; e < tableSize; ++e) lookup[e] = 0;
    if (!placed) return false;
    if (packed)
        for (; pos < tableSize; ++pos) packed->entries[pos] = packed->parts[lookup[pos]] + widths[lookup[pos]];
    return true;
}

} // namespace

void SortByWidth(SortScratch& sort, int lo, int hi) { Partition(SeparateArrays{sort.sortWidths, sort.sortSymbols}, lo, hi); }

void SortKeysByWidth(SortScratch& sort, int lo, int hi) { Partition(PackedKeys{sort.sortKeys}, lo, hi); }

bool BuildLookup(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
                 uint32_t clearFrom) {
    return Build(FastForm{sort}, bits, count, widths, lookup, packed, clearFrom);
}

bool BuildLookupPlain(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                      const PackedLookup* packed) {
    return Build(PlainForm{sort}, bits, count, widths, lookup, packed, uint32_t{1} << bits);
}
