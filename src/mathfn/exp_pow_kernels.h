// The scalar bodies of the program's exp and pow, written once and compiled twice by
// exp_pow.cpp: for any CPU (std::fma may then be a call) and for CPUs with fused multiply-add.
// Every fused multiply-add is an explicit std::fma, every other operation is rounded on its own
// (the build never contracts), so both compilations give the same bits on every machine. The
// algorithm is the one Arm Limited published in optimized-routines (MIT licence, see
// exp_pow_tables.h), fused where the GNU C library's x86-64 build for FMA CPUs fuses it, so the
// bits are that library's.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "mathfn/exp_pow_tables.h"

namespace mathfn::detail {

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
inline double FromBits(std::uint64_t u) { return std::bit_cast<double>(u); }
// Sign and exponent bits.
inline std::uint32_t Top12(double x) { return static_cast<std::uint32_t>(Bits(x) >> 52); }

inline constexpr std::uint32_t kTop12Tiny = 0x3c9;   // Top12(0x1p-54): exp(x) rounds to 1 + x below
inline constexpr std::uint32_t kTop12Large = 0x408;  // Top12(512.0): exp may leave the normal range above
inline constexpr std::uint32_t kTop12Huge = 0x409;   // Top12(1024.0): exp surely overflows or underflows
inline constexpr std::uint64_t kBitsOne = 0x3ff0000000000000;
inline constexpr std::uint64_t kBitsInf = 0x7ff0000000000000;

// scale * (1 + tmp) where the scale, 2^(k/N) with the sign of the result, may lie outside the
// normal range: sbits its bits with an exponent that may have wrapped, ki the reduction's k
// (negative: the result may be subnormal). Out of line: only for |x| above 512.
double ScaleOutOfRange(double tmp, std::uint64_t sbits, std::uint64_t ki);

// pow(x, y) where the edges decide it (x zero, subnormal, negative, infinite or NaN; |y| below
// 2^-65 or from 2^63, or NaN). Otherwise none, *ix then the bits of |x| normalised (a subnormal
// x with a negative exponent field) and *signBias the result's sign; *ix starts as x's bits.
std::optional<double> PowEdge(double x, double y, std::uint64_t* ix, std::uint64_t* signBias);

// exp(x + xtail), negated for signBias = kSignBias; xtail only where kWithTail (pow's product).
// For exp itself also the edges of x: infinite, NaN and beyond +-1024.
template <bool kWithTail>
[[gnu::always_inline]] inline double ExpKernel(double x, double xtail, std::uint64_t signBias)
{
    std::uint32_t abstop = Top12(x) & 0x7ff;
    bool large = false;
    if (abstop - kTop12Tiny >= kTop12Large - kTop12Tiny) [[unlikely]] {
        if (abstop - kTop12Tiny >= 0x80000000) {  // |x| < 2^-54, or 0
            const double one = 1.0 + x;
            return signBias != 0 ? -one : one;
        }
        if (abstop >= kTop12Huge) {
            if constexpr (!kWithTail) {
                if (Bits(x) == Bits(-INFINITY)) return 0.0;
                if (abstop >= 0x7ff) return 1.0 + x;  // +inf, NaN
            }
            const bool negative = (Bits(x) >> 63) != 0;
            const double r = negative ? 0.0 : INFINITY;
            return signBias != 0 ? -r : r;
        }
        large = true;
    }

    // x = k ln2/N + r; 2^(k/N) = scale (1 + tail).
    double kd = std::fma(x, kInvLn2N, kShift);
    const std::uint64_t ki = Bits(kd);
    kd -= kShift;
    double r = std::fma(kd, kNegLn2HiN, x);
    r = std::fma(kd, kNegLn2LoN, r);
    if constexpr (kWithTail) r = xtail + r;
    const std::uint64_t idx = 2 * (ki % kExpN);
    const std::uint64_t top = (ki + signBias) << (52 - kExpTableBits);
    const double tail = FromBits(kExpTable[idx]);
    const std::uint64_t sbits = kExpTable[idx + 1] + top;
    // exp(x) = scale (1 + tail + exp(r) - 1).
    const double r2 = r * r;
    const double tmp =
        std::fma(r2 * r2, std::fma(r, kC5, kC4), std::fma(r2, std::fma(r, kC3, kC2), tail + r));
    if (large) [[unlikely]]
        return ScaleOutOfRange(tmp, sbits, ki);
    const double scale = FromBits(sbits);
    return std::fma(scale, tmp, scale);
}

// log(x) = hi + *lo, about 15 bits beyond a double, for ix the bits of a positive normal x (or
// of a subnormal one normalised by PowEdge).
[[gnu::always_inline]] inline double PowLog(std::uint64_t ix, double* lo)
{
    // x = 2^k z, z in [OFF, 2 OFF); c, the centre of z's interval: log(x) = k ln2 + log(c) + log1p(z/c - 1).
    const std::uint64_t tmp = ix - kPowLogOff;
    const int i = static_cast<int>((tmp >> (52 - kPowLogTableBits)) % kPowLogN);
    const int k = static_cast<int>(static_cast<std::int64_t>(tmp) >> 52);
    const std::uint64_t iz = ix - (tmp & std::uint64_t{0xfff} << 52);
    const double z = FromBits(iz);
    const double kd = k;
    const PowLogEntry& e = kPowLogTable[i];

    const double r = std::fma(z, e.invc, -1.0);  // exact
    const double t1 = std::fma(kd, kLn2Hi, e.logc);
    const double t2 = t1 + r;
    const double lo1 = std::fma(kd, kLn2Lo, e.logctail);
    const double lo2 = t1 - t2 + r;
    const double ar = kA0 * r;
    const double ar2 = r * ar;
    const double ar3 = r * ar2;
    const double hi = t2 + ar2;
    const double lo3 = std::fma(ar, r, -ar2);
    const double lo4 = t2 - hi + ar2;
    const double q =
        std::fma(ar2, std::fma(ar2, std::fma(r, kA6, kA5), std::fma(r, kA4, kA3)), std::fma(r, kA2, kA1));
    const double l = std::fma(ar3, q, lo1 + lo2 + lo3 + lo4);
    const double y = hi + l;
    *lo = hi - y + l;
    return y;
}

[[gnu::always_inline]] inline double ExpBody(double x) { return ExpKernel<false>(x, 0, 0); }

[[gnu::always_inline]] inline double PowBody(double x, double y)
{
    std::uint64_t ix = Bits(x);
    std::uint64_t signBias = 0;
    const std::uint32_t topx = Top12(x);
    const std::uint32_t topy = Top12(y);
    if (topx - 0x001 >= 0x7ff - 0x001 || (topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) [[unlikely]] {
        if (const std::optional<double> edge = PowEdge(x, y, &ix, &signBias)) return *edge;
    }
    double lo;
    const double hi = PowLog(ix, &lo);
    const double ehi = y * hi;
    const double elo = std::fma(y, lo, std::fma(y, hi, -ehi));
    return ExpKernel<true>(ehi, elo, signBias);
}

}  // namespace mathfn::detail
