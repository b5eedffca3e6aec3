// CRC-32 as polynomial arithmetic over GF(2). The generator is
// P = x^32 + x^26 + x^23 + x^22 + x^16 + x^12 + x^11 + x^10 + x^8 + x^7 + x^5 + x^4 + x^2 + x + 1.
// Everything is bit-reflected, as the CRC is defined: in a 32-bit value
// bit i is the coefficient of x^(31-i), and in the byte stream bit 0 of the
// first byte is the highest power. For n bytes M with the register R the
// result is (R·x^(8n) + M·x^32) mod P, which equals (M'·x^32) mod P for M'
// the message with R added (xor) into its first four bytes.
#include "crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace acehost {

namespace {

static_assert(std::endian::native == std::endian::little, "the words of the data are read little-endian");

// P without its x^32 term, reflected.
constexpr uint32_t kPolynomial = 0xEDB88320u;

// The register times x, mod P: one bit of the plain CRC. x^31 (bit 0)
// becomes x^32, which is P's lower terms.
constexpr uint32_t TimesX(uint32_t value) { return (value >> 1) ^ ((value & 1) ? kPolynomial : 0); }

// tables[k][b]: the register b (a byte) followed by k + 1 zero bytes,
// b·x^(32 + 8k) mod P. tables[0] is the byte-at-a-time table; a step of
// eight bytes adds the effect of each of its bytes, the first taken
// through the most zero bytes.
using Tables = std::array<std::array<uint32_t, 256>, 8>;
constexpr Tables MakeTables() {
    Tables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t value = b;
        for (int bit = 0; bit < 8; ++bit) value = TimesX(value);
        tables[0][b] = value;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (size_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}
constexpr Tables kTables = MakeTables();

uint32_t LoadWord(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace

uint32_t Crc32Plain(uint32_t crc, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (; count >= 8; p += 8, count -= 8) {
        const uint32_t first = crc ^ LoadWord(p), second = LoadWord(p + 4);
        crc = kTables[7][first & 0xFF] ^ kTables[6][(first >> 8) & 0xFF] ^ kTables[5][(first >> 16) & 0xFF] ^
              kTables[4][first >> 24] ^ kTables[3][second & 0xFF] ^ kTables[2][(second >> 8) & 0xFF] ^
              kTables[1][(second >> 16) & 0xFF] ^ kTables[0][second >> 24];
    }
    for (; count > 0; ++p, --count) crc = kTables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__) || defined(__i386__)

namespace {

// The fast form holds the data in 128-bit lanes, loaded little-endian: bit j
// of a lane is the coefficient of x^(127-j). Its first 8 bytes (the low
// quadword) are the terms of degree 64 to 127, H·x^64, its last 8 the
// terms below, L. A 64-bit operand u of PCLMULQDQ stands for the polynomial
// with bit i the coefficient of x^(63-i); the 128-bit product of u and v,
// read as a lane, is then u·v·x (bit k of the product is the coefficient
// of x^(126-k)). Every multiplier below is one power less for that.

// x^k mod P, reflected: 1 (bit 31) taken k times through TimesX.
constexpr uint32_t PowerModP(unsigned k) {
    uint32_t value = 0x80000000u;
    while (k-- > 0) value = TimesX(value);
    return value;
}

// The operand standing for x^k mod P (degree below 32, so in bits 32..63).
constexpr uint64_t Operand(unsigned k) { return uint64_t{PowerModP(k)} << 32; }

// A lane moved d bits on: H·x^64·x^d + L·x^d, each half by its multiplier.
// Both products have degree below 96 (63 + 31 + 1), so their sum with the
// next lane is again a lane.
struct Multipliers {
    uint64_t first;  // for H: x^(d + 64 - 1) mod P
    uint64_t second; // for L: x^(d - 1) mod P
};
constexpr Multipliers FoldBy(unsigned d) { return {Operand(d + 64 - 1), Operand(d - 1)}; }

constexpr Multipliers kBy512 = FoldBy(512); // four lanes a step
constexpr Multipliers kBy384 = FoldBy(384);
constexpr Multipliers kBy256 = FoldBy(256);
constexpr Multipliers kBy128 = FoldBy(128);
// The last lane A becomes the register A·x^32 mod P in three steps: H·x^96
// is taken to H·(x^96 mod P), leaving C of degree below 96; C's terms from
// x^64 up, Ch·x^64, to Ch·(x^64 mod P), leaving B of degree below 64; and a
// Barrett reduction of B.
constexpr uint64_t kTimesX96 = Operand(96 - 1);
constexpr uint64_t kTimesX64 = Operand(64 - 1);

constexpr uint64_t Reflect(uint64_t value, unsigned bits) {
    uint64_t reflected = 0;
    for (unsigned i = 0; i < bits; ++i)
        if ((value >> i) & 1) reflected |= uint64_t{1} << (bits - 1 - i);
    return reflected;
}

// P with all 33 terms, in the ordinary order (bit i the coefficient of x^i).
constexpr uint64_t kP = uint64_t{1} << 32 | Reflect(kPolynomial, 32);

// floor(x^64 / P), in the ordinary order, by long division: x^64's own
// step gives the quotient's x^32 and leaves x^32·(P - x^32).
constexpr uint64_t BarrettQuotient() {
    uint64_t quotient = uint64_t{1} << 32, remainder = (kP ^ uint64_t{1} << 32) << 32;
    for (int d = 31; d >= 0; --d)
        if ((remainder >> (d + 32)) & 1) {
            quotient |= uint64_t{1} << d;
            remainder ^= kP << d;
        }
    return quotient;
}

// For B of degree below 64, B = Bh·x^32 + Bl, the quotient B / P is exactly
// Q = floor(Bh·mu / x^32) with mu = floor(x^64 / P) (the terms the division
// leaves out all lie below x^32), and B mod P = Bl + (Q·P mod x^32).
// With Bh and Q as 32-bit operands (Bh·x^32, Q·x^32) and the 33-bit
// multipliers reflected into bits 0..32 (standing for mu·x^31 and P·x^31),
// the products are Bh·mu·x^64 and Q·P·x^64: Q falls in a lane's bits 0..31
// and Q·P mod x^32 in bits 32..63, each reflected as a register is.
constexpr uint64_t kBarrettQuotient = Reflect(BarrettQuotient(), 33);
constexpr uint64_t kBarrettP = Reflect(kP, 33);

[[gnu::target("pclmul,sse2"), gnu::always_inline]] inline __m128i Pair(uint64_t first, uint64_t second) {
    return _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
}

[[gnu::target("pclmul,sse2"), gnu::always_inline]] inline __m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane·x^d + next, for multipliers FoldBy(d) as a pair.
[[gnu::target("pclmul,sse2"), gnu::always_inline]] inline __m128i Fold(__m128i lane, __m128i by, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)), next);
}

// The lane's 32-bit word at bits 32·index and up.
template <int index>
[[gnu::target("pclmul,sse2"), gnu::always_inline]] inline uint32_t Word(__m128i lane) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(lane, 4 * index)));
}

// The register A·x^32 mod P of the lane A.
[[gnu::target("pclmul,sse2"), gnu::always_inline]] inline uint32_t Reduce(__m128i lane) {
    // C = H·(x^96 mod P) + L·x^32: L moves from the high quadword to bits 32..95.
    const __m128i c = _mm_xor_si128(_mm_clmulepi64_si128(lane, Pair(kTimesX96, 0), 0x00),
                                    _mm_slli_si128(_mm_srli_si128(lane, 8), 4));
    // B = Ch·(x^64 mod P) + Cl, in the high quadword (Ch is C's bits 32..63,
    // the product has nothing below bit 64).
    const __m128i b = _mm_xor_si128(_mm_clmulepi64_si128(c, Pair(kTimesX64, 0), 0x00), c);
    const uint32_t high = Word<2>(b), low = Word<3>(b);
    const uint32_t quotient =
        Word<0>(_mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(high)), Pair(kBarrettQuotient, 0), 0x00));
    return low ^ Word<1>(_mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(quotient)), Pair(kBarrettP, 0), 0x00));
}

} // namespace

bool Crc32FoldingAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
}

// Four lanes side by side, so that the multiplications of one step do not
// wait for each other, then one lane a step, then the plain form for the
// last 0 to 15 bytes. Shorter data is left to the plain form whole. The
// loads need no alignment: on CPUs with PCLMULQDQ an unaligned load costs
// what an aligned one does, apart from crossing a cache line.
[[gnu::target("pclmul,sse2")]] uint32_t Crc32Folding(uint32_t crc, const void* data, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (count < 64) return Crc32Plain(crc, p, count);
    __m128i lane0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i lane1 = Load(p + 16), lane2 = Load(p + 32), lane3 = Load(p + 48);
    p += 64;
    count -= 64;
    const __m128i by512 = Pair(kBy512.first, kBy512.second);
    for (; count >= 64; p += 64, count -= 64) {
        lane0 = Fold(lane0, by512, Load(p));
        lane1 = Fold(lane1, by512, Load(p + 16));
        lane2 = Fold(lane2, by512, Load(p + 32));
        lane3 = Fold(lane3, by512, Load(p + 48));
    }
    const __m128i by128 = Pair(kBy128.first, kBy128.second);
    __m128i lane = Fold(lane0, Pair(kBy384.first, kBy384.second),
                        Fold(lane1, Pair(kBy256.first, kBy256.second), Fold(lane2, by128, lane3)));
    for (; count >= 16; p += 16, count -= 16) lane = Fold(lane, by128, Load(p));
    return Crc32Plain(Reduce(lane), p, count);
}

uint32_t Crc32(uint32_t crc, const void* data, size_t count) {
    static const bool folding = Crc32FoldingAvailable();
    return folding ? Crc32Folding(crc, data, count) : Crc32Plain(crc, data, count);
}

#else

uint32_t Crc32(uint32_t crc, const void* data, size_t count) { return Crc32Plain(crc, data, count); }

#endif

} // namespace acehost
