// exp and pow one argument at a time, and the choice of path by the CPU: on x86-64 the bodies
// are compiled a second time for CPUs with fused multiply-add, where std::fma is an instruction
// rather than a call; the bits are the same.
#include "mathfn/exp_pow.h"

#include "mathfn/exp_pow_kernels.h"

#if QUARN_CHECK_EXP_POW
#include <cstdio>
#include <cstdlib>
#include <vector>
#endif

#if defined(__x86_64__)
#define QUARN_MATHFN_X86 1
#else
#define QUARN_MATHFN_X86 0
#endif

namespace mathfn {
namespace detail {

double ScaleOutOfRange(double tmp, std::uint64_t sbits, std::uint64_t ki)
{
    if ((ki & 0x80000000) == 0) {
        // k > 0: the exponent of the scale may have overflowed, by at most 460.
        const double scale = FromBits(sbits - (std::uint64_t{1009} << 52));
        return 0x1p1009 * std::fma(scale, tmp, scale);
    }
    // k < 0: rounded once to the precision the subnormal result keeps, not twice.
    sbits += std::uint64_t{1022} << 52;
    const double scale = FromBits(sbits);  // with the result's sign
    const double st = scale * tmp;
    double y = scale + st;
    if (std::fabs(y) < 1.0) {
        const double one = y < 0.0 ? -1.0 : 1.0;
        double lo = scale - y + st;
        const double hi = one + y;
        lo = one - hi + y + lo;
        y = (hi + lo) - one;
        if (y == 0) y = FromBits(sbits & 0x8000000000000000);  // a zero with the result's sign
    }
    return 0x1p-1022 * y;
}

namespace {
// 0 if iy, the bits of a finite non-zero double, is not an integer; 1 if an odd one, 2 if even.
int CheckInt(std::uint64_t iy)
{
    const int e = static_cast<int>(iy >> 52 & 0x7ff);
    if (e < 0x3ff) return 0;
    if (e > 0x3ff + 52) return 2;
    if (iy & ((std::uint64_t{1} << (0x3ff + 52 - e)) - 1)) return 0;
    if (iy & (std::uint64_t{1} << (0x3ff + 52 - e))) return 1;
    return 2;
}

// Whether i is the bits of a zero, an infinity or a NaN.
bool ZeroInfNan(std::uint64_t i) { return 2 * i - 1 >= 2 * kBitsInf - 1; }

// x + y, and where both are NaN the NaN of x, as the SSE addition of x and y gives it (the
// compiler may swap the operands of x + y).
double SumOfNans(double x, double y) { return std::isnan(x) ? x + x : x + y; }

bool IsSignalingNan(double x)
{
    return 2 * (Bits(x) ^ 0x0008000000000000) > 2 * std::uint64_t{0x7ff8000000000000};
}
}  // namespace

std::optional<double> PowEdge(double x, double y, std::uint64_t* ix, std::uint64_t* signBias)
{
    const std::uint64_t iy = Bits(y);
    std::uint32_t topx = Top12(x);
    const std::uint32_t topy = Top12(y);
    if (ZeroInfNan(iy)) {
        if (2 * iy == 0) return IsSignalingNan(x) ? SumOfNans(x, y) : 1.0;
        if (*ix == kBitsOne) return IsSignalingNan(y) ? SumOfNans(x, y) : 1.0;
        if (2 * *ix > 2 * kBitsInf || 2 * iy > 2 * kBitsInf) return SumOfNans(x, y);
        if (2 * *ix == 2 * kBitsOne) return 1.0;
        // |x| < 1 and y = inf, or |x| > 1 and y = -inf
        if ((2 * *ix < 2 * kBitsOne) == !(iy >> 63)) return 0.0;
        return y * y;
    }
    if (ZeroInfNan(*ix)) {
        double x2 = x * x;
        bool negative = false;
        if (*ix >> 63 && CheckInt(iy) == 1) {
            x2 = -x2;
            negative = true;
        }
        if (2 * *ix == 0 && iy >> 63) return negative ? -INFINITY : INFINITY;  // 0 to a negative power
        return iy >> 63 ? 1 / x2 : x2;
    }
    // x and y finite and not zero.
    if (*ix >> 63) {
        const int yint = CheckInt(iy);
        if (yint == 0) return (x - x) / (x - x);  // a negative number to a power not an integer
        if (yint == 1) *signBias = kSignBias;
        *ix &= 0x7fffffffffffffff;
        topx &= 0x7ff;
    }
    if ((topy & 0x7ff) - 0x3be >= 0x43e - 0x3be) {
        // y is even here, if an integer.
        if (*ix == kBitsOne) return 1.0;
        if ((topy & 0x7ff) < 0x3be) return *ix > kBitsOne ? 1.0 + y : 1.0 - y;  // |y| < 2^-65
        return (*ix > kBitsOne) == (topy < 0x800) ? INFINITY : 0.0;
    }
    if (topx == 0) {  // subnormal x: normalised, its exponent field negative
        *ix = Bits(x * 0x1p52) & 0x7fffffffffffffff;
        *ix -= std::uint64_t{52} << 52;
    }
    return std::nullopt;
}

double ExpPortable(double x) { return ExpBody(x); }
double PowPortable(double x, double y) { return PowBody(x, y); }

#if QUARN_MATHFN_X86
namespace {
[[gnu::target("fma")]] double ExpFma(double x) { return ExpBody(x); }
[[gnu::target("fma")]] double PowFma(double x, double y) { return PowBody(x, y); }
bool HasFma() { return __builtin_cpu_supports("fma"); }
}  // namespace
#endif

void PowEachOneByOne(const double* x, double y, double* out, int n)
{
    for (int k = 0; k < n; ++k) out[k] = PowOne(x[k], y);
}

void ExpEachOneByOne(const double* x, double* out, int n)
{
    for (int k = 0; k < n; ++k) out[k] = ExpOne(x[k]);
}

#if QUARN_CHECK_EXP_POW
namespace {
// The check build: a result that differs from the C library's stops the run.
void Check(double own, double library, const char* call, double x, double y)
{
    if (Bits(own) == Bits(library)) return;
    std::fprintf(stderr, "%s(%a, %a) = %a, the C library's %a\n", call, x, y, own, library);
    std::abort();
}
}  // namespace
#endif

double ExpOne(double x)
{
#if QUARN_MATHFN_X86
    if (HasFma()) return ExpFma(x);
#endif
    return ExpBody(x);
}

double PowOne(double x, double y)
{
#if QUARN_MATHFN_X86
    if (HasFma()) return PowFma(x, y);
#endif
    return PowBody(x, y);
}

}  // namespace detail

double Exp(double x)
{
    const double e = detail::ExpOne(x);
#if QUARN_CHECK_EXP_POW
    detail::Check(e, std::exp(x), "exp", x, 0);
#endif
    return e;
}

double Pow(double x, double y)
{
    const double p = detail::PowOne(x, y);
#if QUARN_CHECK_EXP_POW
    detail::Check(p, std::pow(x, y), "pow", x, y);
#endif
    return p;
}

bool FourWide()
{
#if QUARN_MATHFN_X86
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool EightWide()
{
#if QUARN_MATHFN_X86
    return __builtin_cpu_supports("avx512f");
#else
    return false;
#endif
}

void PowEach(const double* x, double y, double* out, int n)
{
#if QUARN_CHECK_EXP_POW
    const std::vector<double> args(x, x + n);
#endif
    if (EightWide()) {
        detail::PowEachEightWide(x, y, out, n);
    } else if (FourWide()) {
        detail::PowEachFourWide(x, y, out, n);
    } else {
        detail::PowEachOneByOne(x, y, out, n);
    }
#if QUARN_CHECK_EXP_POW
    for (int k = 0; k < n; ++k) detail::Check(out[k], std::pow(args[k], y), "pow", args[k], y);
#endif
}

void ExpEach(const double* x, double* out, int n)
{
#if QUARN_CHECK_EXP_POW
    const std::vector<double> args(x, x + n);
#endif
    if (EightWide()) {
        detail::ExpEachEightWide(x, out, n);
    } else if (FourWide()) {
        detail::ExpEachFourWide(x, out, n);
    } else {
        detail::ExpEachOneByOne(x, out, n);
    }
#if QUARN_CHECK_EXP_POW
    for (int k = 0; k < n; ++k) detail::Check(out[k], std::exp(args[k]), "exp", args[k], 0);
#endif
}

}  // namespace mathfn
