// log and log10, and the choice of path by the CPU: on x86-64 the bodies are compiled a second
// time for CPUs with fused multiply-add, where std::fma is an instruction rather than a call;
// the bits are the same. Every fused multiply-add is an explicit std::fma, placed where the GNU
// C library's x86-64 build for FMA CPUs fuses; every other operation is rounded on its own (the
// build never contracts).
#include "mathfn/log.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "mathfn/log_tables.h"

#if QUARN_CHECK_EXP_POW
#include <cstdio>
#include <cstdlib>
#endif

#if defined(__x86_64__)
#define QUARN_MATHFN_X86 1
#else
#define QUARN_MATHFN_X86 0
#endif

namespace mathfn {
namespace detail {
namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double FromBits(std::uint64_t u) { return std::bit_cast<double>(u); }

constexpr std::uint64_t kBitsOne = 0x3ff0000000000000;
constexpr std::uint64_t kBitsInf = 0x7ff0000000000000;

// log(1 + r) for x = 1 + r within [1 - 2^-4, 1 + 0x1.09p-4): r + B0 r^2 carried in two parts.
[[gnu::always_inline]] inline double LogNearOne(double x)
{
    if (Bits(x) == kBitsOne) return 0;
    const double* B = kLogB;
    const double r = x - 1.0;
    const double r2 = r * r;
    const double r3 = r * r2;
    const double p = std::fma(r3,
                              std::fma(r3, std::fma(r3, B[10], std::fma(r2, B[9], std::fma(r, B[8], B[7]))),
                                       std::fma(r2, B[6], std::fma(r, B[5], B[4]))),
                              std::fma(r2, B[3], std::fma(r, B[2], B[1])));
    // r = rhi + rlo, rhi of at most 26 bits: rhi^2 B0 is exact.
    const double w = r * 0x1p27;
    const double rhi = r + w - w;
    const double rlo = r - rhi;
    const double hi2 = rhi * rhi * B[0];
    const double hi = r + hi2;
    double lo = r - hi + hi2;
    lo = std::fma(B[0] * rlo, rhi + r, lo);
    return std::fma(r3, p, lo) + hi;
}

[[gnu::always_inline]] inline double LogBody(double x)
{
    std::uint64_t ix = Bits(x);
    const std::uint32_t top = static_cast<std::uint32_t>(ix >> 48);
    if (ix - kLogNearOneLo < kLogNearOneHi - kLogNearOneLo) [[unlikely]]
        return LogNearOne(x);
    if (top - 0x0010 >= 0x7ff0 - 0x0010) [[unlikely]] {
        // x subnormal, zero, negative, infinite or NaN.
        if (2 * ix == 0) return -INFINITY;
        if (ix == kBitsInf) return x;
        if ((top & 0x8000) != 0 || (top & 0x7ff0) == 0x7ff0) return (x - x) / (x - x);
        ix = Bits(x * 0x1p52);  // subnormal: normalised, its exponent field negative
        ix -= std::uint64_t{52} << 52;
    }
    // x = 2^k z, z in [OFF, 2 OFF); c, the centre of z's interval.
    const std::uint64_t tmp = ix - kLogOff;
    const int i = static_cast<int>((tmp >> (52 - kLogTableBits)) % kLogN);
    const int k = static_cast<int>(static_cast<std::int64_t>(tmp) >> 52);
    const std::uint64_t iz = ix - (tmp & std::uint64_t{0xfff} << 52);
    const double z = FromBits(iz);
    const LogEntry& e = kLogTable[i];
    const double r = std::fma(z, e.invc, -1.0);  // z/c - 1
    const double kd = k;
    // hi + lo = r + log(c) + k ln2.
    const double w = std::fma(kd, kLogLn2Hi, e.logc);
    const double hi = w + r;
    const double lo = std::fma(kd, kLogLn2Lo, w - hi + r);
    // log(x) = lo + (log1p(r) - r) + hi.
    const double r2 = r * r;
    const double q = std::fma(r2, std::fma(r, kLogA4, kLogA3), std::fma(r, kLogA2, kLogA1));
    return std::fma(r * r2, q, std::fma(r2, kLogA0, lo)) + hi;
}

// log10(x) = n log10(2) + log(x 2^-n) / ln10, with x 2^-n in [1, 2) for n >= 0 and in [0.5, 1)
// for n < 0. Zero and negative x as the C library's wrapper answers them.
[[gnu::always_inline]] inline double Log10Body(double x)
{
    if (x <= 0) return x == 0 ? -INFINITY : NAN;
    std::uint64_t ix = Bits(x);
    auto hx = static_cast<std::int32_t>(ix >> 32);
    int k = 0;
    if (hx < 0x00100000) {
        if (hx < 0) return (x - x) / (x - x);  // a NaN with the sign bit
        k -= 54;                               // subnormal: scaled up
        x *= 0x1p54;
        ix = Bits(x);
        hx = static_cast<std::int32_t>(ix >> 32);
    }
    if (hx >= 0x7ff00000) return x + x;
    k += (hx >> 20) - 1023;
    const int below = k < 0 ? 1 : 0;
    hx = (hx & 0x000fffff) | ((0x3ff - below) << 20);
    const double n = k + below;
    const double m = FromBits(std::uint64_t{static_cast<std::uint32_t>(hx)} << 32 | (ix & 0xffffffff));
    const double z = n * kLog10Of2Lo + kInvLn10 * LogBody(m);
    return z + n * kLog10Of2Hi;
}

#if QUARN_MATHFN_X86
[[gnu::target("fma")]] double LogFma(double x) { return LogBody(x); }
[[gnu::target("fma")]] double Log10Fma(double x) { return Log10Body(x); }
bool HasFma() { return __builtin_cpu_supports("fma"); }
#endif

#if QUARN_CHECK_EXP_POW
// The check build: a result that differs from the C library's stops the run.
void Check(double own, double library, const char* call, double x)
{
    if (Bits(own) == Bits(library)) return;
    std::fprintf(stderr, "%s(%a) = %a, the C library's %a\n", call, x, own, library);
    std::abort();
}
#endif

}  // namespace

double LogPortable(double x) { return LogBody(x); }
double Log10Portable(double x) { return Log10Body(x); }

}  // namespace detail

double Log(double x)
{
#if QUARN_MATHFN_X86
    const double l = detail::HasFma() ? detail::LogFma(x) : detail::LogBody(x);
#else
    const double l = detail::LogBody(x);
#endif
#if QUARN_CHECK_EXP_POW
    detail::Check(l, std::log(x), "log", x);
#endif
    return l;
}

double Log10(double x)
{
#if QUARN_MATHFN_X86
    const double l = detail::HasFma() ? detail::Log10Fma(x) : detail::Log10Body(x);
#else
    const double l = detail::Log10Body(x);
#endif
#if QUARN_CHECK_EXP_POW
    detail::Check(l, std::log10(x), "log10", x);
#endif
    return l;
}

}  // namespace mathfn
