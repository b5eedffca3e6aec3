// The canonical code assignment (canonical_code.h). The order in which
// SortByWidth leaves symbols of equal width decides their codes, so the
// sort is this exact partition sort and no other.
//
// Written once over two forms. The plain form sorts the widths and moves
// the symbols along in two arrays and fills the lookups entry by entry; it
// is the reference. The fast form makes the same exchanges on one array of
// keys (width and symbol in one value: one exchange moves both, and a key
// compares with a pivot as its width does), counts the keys of each width
// so that it places each width as one run, and fills by stores as wide as
// the span and the CPU allow.
#include "decode/canonical_code.h"

#include <cstring>

namespace {

static_assert(sizeof SortScratch::sortWidths > kMainSymbols, "room for the terminator after the last width");

constexpr int kKeyShift = 16;
constexpr uint32_t kKeySymbol = (uint32_t{1} << kKeyShift) - 1;
static_assert(kMainSymbols <= kKeySymbol + 1, "a symbol fits below a key's width");
static_assert(SortKey(3, 5) == (3u << kKeyShift | 5), "SortKey puts the width above the symbol");

// Widths and symbols in two arrays.
struct SeparateArrays {
    uint8_t* widths;
    uint16_t* symbols;

    using Pivot = uint8_t;
    Pivot PivotAt(int k) const { return widths[k]; }
    bool Above(int k, Pivot pivot) const { return widths[k] > pivot; }
    bool Below(int k, Pivot pivot) const { return widths[k] < pivot; }
    bool Wider(int a, int b) const { return widths[a] > widths[b]; }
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
// at least (w + 1) << 16, narrower when it is below w << 16.
//
// The partition's exchanges on the keys, in the order the recursion makes
// them, without its calls: each range's right part waits on a stack until
// the left part is done (they share an entry when a pass ends with i == j).
// A range of one width takes the partition's result at once: most of the
// sort's steps lie in such ranges (the unused symbols, the many codes of one
// width). Each range carries bounds on the widths it can hold (a pass leaves
// its pivot's width and wider on the left, it and narrower on the right, the
// shared entry on both), and one whose bounds meet is of one width without a
// look at its keys.
struct KeySort {
    uint32_t* keys;

    static constexpr uint32_t kWidthStep = uint32_t{1} << kKeyShift;

    // Sorts keys[lo..hi], whose widths lie in narrowest..widest.
    void Sort(int lo, int hi, uint32_t narrowest, uint32_t widest) const {
        struct Range {
            int16_t lo;
            int16_t hi;
            uint8_t narrowest;
            uint8_t widest;
        };
        // The waiting ranges hold two keys or more each, lie one after the
        // other and share at most one key with the next: fewer wait than
        // there are keys.
        Range waiting[kMainSymbols];
        int waitingCount = 0;
        // The range sorted first takes a pass even with two entries (which
        // exchanges two of one width); its parts of two only compare.
        for (bool whole = true;; whole = false) {
            if (hi - lo >= 2 || (whole && hi > lo)) {
                if (narrowest == widest) {
                    SortOneWidth(lo, hi);
                } else {
                    const uint32_t pivot = keys[hi] >> kKeyShift;
                    int i;
                    int j;
                    if (Pass(lo, hi, i, j)) {
                        uint32_t shared = pivot;
                        if (i == j) shared = keys[i] >> kKeyShift;
                        if (i < hi)
                            waiting[waitingCount++] = {static_cast<int16_t>(i), static_cast<int16_t>(hi),
                                                       static_cast<uint8_t>(narrowest),
                                                       static_cast<uint8_t>(shared > pivot ? shared : pivot)};
                        hi = j;
                        narrowest = shared < pivot ? shared : pivot;
                        continue;
                    }
                }
            } else if (hi - lo == 1) {
                if (keys[hi] >> kKeyShift > keys[lo] >> kKeyShift) Exchange(lo, hi);
            }
            if (waitingCount == 0) return;
            --waitingCount;
            const Range& next = waiting[waitingCount];
            lo = next.lo;
            hi = next.hi;
            narrowest = next.narrowest;
            widest = next.widest;
        }
    }

    // One partition pass over keys[lo..hi] (two or more entries), which
    // leaves the ends of its two parts in i and j; false for a range of one
    // width, which it sorts at once instead.
    bool Pass(int lo, int hi, int& iEnd, int& jEnd) const {
        uint32_t* const first = keys + lo;
        uint32_t* const last = keys + hi;
        const uint32_t narrower = *last & ~kKeySymbol;
        const uint32_t wider = narrower + kWidthStep;
        uint32_t* k = first;
        while (k < last && *k - narrower < kWidthStep) ++k;
        if (k == last) {
            SortOneWidth(lo, hi);
            return false;
        }
        // The first pass always exchanges (i stops at the pivot at the
        // latest, j stops on it), and every later scan is fenced by the last
        // exchange, so i and j stay within lo..hi.
        uint32_t* i = first;
        uint32_t* j = last;
        do {
            while (*i >= wider) ++i;
            while (*j < narrower) --j;
            if (i <= j) {
                const uint32_t key = *i;
                *i++ = *j;
                *j-- = key;
            }
        } while (j > i);
        iEnd = static_cast<int>(i - keys);
        jEnd = static_cast<int>(j - keys);
        return true;
    }
    void Exchange(int a, int b) const {
        const uint32_t key = keys[a];
        keys[a] = keys[b];
        keys[b] = key;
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

// Stores value over span entries from to on, by pieces of up to Bytes
// bytes: 8 in 64-bit words, 16 or 32 in vector registers (only where the
// target has them). span is a power of two, so the pieces cover it exactly.
template <uint32_t Bytes, typename Entry>
[[gnu::always_inline]] inline void StoreSpan(Entry* to, uint32_t span, Entry value) {
    const uint32_t bytes = span * static_cast<uint32_t>(sizeof(Entry));
    if constexpr (Bytes > 8) {
        if (bytes < Bytes) {
            StoreSpan<Bytes / 2>(to, span, value);
            return;
        }
        using Piece [[gnu::vector_size(Bytes)]] = Entry;
        const Piece piece = Piece{} + value;
        constexpr uint32_t perPiece = Bytes / sizeof(Entry);
        if (bytes == Bytes) {
            std::memcpy(to, &piece, sizeof piece);
            return;
        }
        for (uint32_t e = 0; e < span; e += 2 * perPiece) {
            std::memcpy(to + e, &piece, sizeof piece);
            std::memcpy(to + e + perPiece, &piece, sizeof piece);
        }
    } else {
        if (bytes < 8) {
            for (uint32_t e = 0; e < span; ++e) to[e] = value;
            return;
        }
        // The value in each Entry of 8 bytes; from 32 bytes on, four a step.
        constexpr uint32_t perWord = 8 / sizeof(Entry);
        const uint64_t word = value * (~uint64_t{0} / ((uint64_t{1} << (8 * sizeof(Entry))) - 1));
        if (bytes < 32) {
            for (uint32_t e = 0; e < span; e += perWord) std::memcpy(to + e, &word, sizeof word);
            return;
        }
        for (uint32_t e = 0; e < span; e += 4 * perWord) {
            std::memcpy(to + e, &word, sizeof word);
            std::memcpy(to + e + perWord, &word, sizeof word);
            std::memcpy(to + e + 2 * perWord, &word, sizeof word);
            std::memcpy(to + e + 3 * perWord, &word, sizeof word);
        }
    }
}

// take symbols of one width, from the sorted key last down, placed from
// lookup entry pos on. pos is a multiple of the span (a power of two) and
// so, from 8 bytes on, of 8 bytes.
struct Run {
    const uint32_t* last;
    uint32_t take;
    uint16_t* lookup;
    const PackedLookup* packed;
    const uint8_t* widths;
    uint32_t pos;

    // Span, or 0 for one given at run time; stores of up to Bytes bytes.
    template <uint32_t Span, bool Packed, uint32_t Bytes>
    [[gnu::always_inline]] void Fill(uint32_t span = Span) const {
        // Held here: the stores below could reach anything the records hold.
        uint16_t* to = lookup;
        uint32_t* entries = Packed ? packed->entries + pos : nullptr;
        const uint32_t* const parts = Packed ? packed->parts : nullptr;
        const uint8_t* const symbolWidths = widths;
        const uint32_t* const end = last - take;
        for (const uint32_t* key = last; key > end; --key, to += span) {
            const uint16_t symbol = static_cast<uint16_t>(*key & kKeySymbol);
            StoreSpan<Bytes>(to, span, symbol);
            if constexpr (Packed) {
                StoreSpan<Bytes>(entries, span, parts[symbol] + symbolWidths[symbol]);
                entries += span;
            }
        }
    }
};

// The stores every build of the target can make: 16 bytes where it has
// SSE2 (every x86-64), else 8.
#if defined(__SSE2__)
constexpr uint32_t kBaseBytes = 16;
#else
constexpr uint32_t kBaseBytes = 8;
#endif

// Spans of 16 entries and more (32 bytes and more), by the widest stores
// the CPU has, chosen once for the process; a function for each width of
// store, compiled for the CPUs that have it.
template <uint32_t Bytes>
[[gnu::always_inline]] inline void FillWide(const Run& run, uint32_t span) {
    if (run.packed)
        run.Fill<0, true, Bytes>(span);
    else
        run.Fill<0, false, Bytes>(span);
}
using WideFillFunction = void (*)(const Run&, uint32_t);
void FillWideBase(const Run& run, uint32_t span) { FillWide<kBaseBytes>(run, span); }
#if defined(__i386__) && !defined(__SSE2__)
[[gnu::target("sse2")]] void FillWideSse2(const Run& run, uint32_t span) { FillWide<16>(run, span); }
#endif
#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx2")]] void FillWideAvx2(const Run& run, uint32_t span) { FillWide<32>(run, span); }
#endif

WideFillFunction WideFillFor(WideFill fill) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (fill == WideFill::Avx2) return __builtin_cpu_supports("avx2") ? FillWideAvx2 : nullptr;
#endif
#if defined(__i386__) && !defined(__SSE2__)
    if (fill == WideFill::Sse2) return __builtin_cpu_supports("sse2") ? FillWideSse2 : nullptr;
#endif
    return fill == WideFill::Base ? FillWideBase : nullptr;
}

WideFillFunction g_wideFill = nullptr; // chosen on first use, for the process: it depends on the CPU alone

WideFillFunction WideFillNow() {
    if (!g_wideFill) {
        for (WideFill fill : kWideFills)
            if (const WideFillFunction f = WideFillFor(fill)) g_wideFill = f;
    }
    return g_wideFill;
}

// The fast form: the keys, counted by width as they are made; placed width
// by width, as many of each as the counts give and the table has room for,
// each width's entries by stores of a size chosen once for all its symbols.
struct FastForm {
    SortScratch& sort;
    bool keysMade;

    static constexpr uint32_t kCounted = kCountedWidths;
    static_assert(kLookupBits < kCounted - 1, "every width a lookup can place is counted alone");

    int Sort(const uint8_t* widths, int count) const {
        uint32_t* const keys = sort.sortKeys;
        uint16_t* const counts = sort.widthCounts;
        if (!keysMade) {
            std::memset(counts, 0, sizeof sort.widthCounts);
            for (int k = 0; k <= count; ++k) {
                const uint32_t width = widths[k];
                keys[k] = SortKey(width, static_cast<uint32_t>(k));
                ++counts[width < kCounted - 1 ? width : kCounted - 1];
            }
        }
        if (count > 0) {
            uint32_t narrowest = 0;
            while (counts[narrowest] == 0) ++narrowest;
            uint32_t widest = kCounted - 1;
            while (counts[widest] == 0) --widest;
            KeySort{keys}.Sort(0, count, narrowest, widest == kCounted - 1 ? 255 : widest);
        }
        // The symbols that occur come first.
        return count + 1 - counts[0];
    }
    uint16_t Symbol(int k) const { return static_cast<uint16_t>(sort.sortKeys[k] & kKeySymbol); }

    bool Place(int bits, int used, const uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
               uint32_t& pos) const {
        const uint32_t tableSize = uint32_t{1} << bits;
        const uint32_t* const keys = sort.sortKeys;
        int k = used - 1;
        // From the narrowest width placed (0 only for the one symbol of a
        // table where none occurs) up; all keys of a width lie together.
        for (uint32_t width = keys[k] >> kKeyShift; k >= 0 && pos < tableSize; ++width) {
            if (width > static_cast<uint32_t>(bits)) return false;
            const uint32_t shift = static_cast<uint32_t>(bits) - width;
            uint32_t take = sort.widthCounts[width];
            if (take > static_cast<uint32_t>(k) + 1) take = static_cast<uint32_t>(k) + 1;
            if (take > (tableSize - pos) >> shift) take = (tableSize - pos) >> shift;
            const Run run{keys + k, take, lookup + pos, packed, widths, pos};
            switch (shift) {
            case 0: packed ? run.Fill<1, true, kBaseBytes>() : run.Fill<1, false, kBaseBytes>(); break;
            case 1: packed ? run.Fill<2, true, kBaseBytes>() : run.Fill<2, false, kBaseBytes>(); break;
            case 2: packed ? run.Fill<4, true, kBaseBytes>() : run.Fill<4, false, kBaseBytes>(); break;
            case 3: packed ? run.Fill<8, true, kBaseBytes>() : run.Fill<8, false, kBaseBytes>(); break;
            default: WideFillNow()(run, uint32_t{1} << shift); break;
            }
            k -= static_cast<int>(take);
            pos += take << shift;
        }
        return true;
    }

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
    // Entries left as they were: those from clearFrom on hold symbol 0.
    uint32_t zeroFrom = pos > clearFrom ? pos : clearFrom;
    if (zeroFrom > tableSize) zeroFrom = tableSize;
    if (zeroFrom < tableSize) std::memset(lookup + zeroFrom, 0, sizeof(uint16_t) * (tableSize - zeroFrom));
    if (!placed) return false;
    if (packed) {
        uint32_t* const entries = packed->entries;
        for (; pos < zeroFrom; ++pos) entries[pos] = packed->parts[lookup[pos]] + widths[lookup[pos]];
        const uint32_t zeroEntry = packed->parts[0] + widths[0];
        for (; pos < tableSize; ++pos) entries[pos] = zeroEntry;
    }
    return true;
}

} // namespace

void SortByWidth(SortScratch& sort, int lo, int hi) { Partition(SeparateArrays{sort.sortWidths, sort.sortSymbols}, lo, hi); }

void SortKeysByWidth(SortScratch& sort, int lo, int hi) { KeySort{sort.sortKeys}.Sort(lo, hi, 0, 255); }

bool BuildLookup(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup, const PackedLookup* packed,
                 uint32_t clearFrom) {
    return Build(FastForm{sort, false}, bits, count, widths, lookup, packed, clearFrom);
}

bool BuildLookupOfKeys(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                       const PackedLookup* packed, uint32_t clearFrom) {
    return Build(FastForm{sort, true}, bits, count, widths, lookup, packed, clearFrom);
}

bool SelectWideFill(WideFill fill) {
    const WideFillFunction f = WideFillFor(fill);
    if (f) g_wideFill = f;
    return f != nullptr;
}

bool BuildLookupPlain(SortScratch& sort, int bits, int count, uint8_t* widths, uint16_t* lookup,
                      const PackedLookup* packed) {
    return Build(PlainForm{sort}, bits, count, widths, lookup, packed, uint32_t{1} << bits);
}
