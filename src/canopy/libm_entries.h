// exp and pow of the C library, the reference that the program's own (mathfn/exp_pow.h) are
// tested and timed against; the model itself no longer calls them. On the GNU C library they are
// called at the entry points that skip the wrapper setting errno: the same functions, so the same
// bits, a quarter faster. The build uses them only where a check at configure time found them
// and found them equal to std::exp and std::pow (QUARN_LIBM_ENTRIES); elsewhere these are
// std::exp and std::pow.
#pragma once

#include <cmath>

#if QUARN_LIBM_ENTRIES
extern "C" double __exp_finite(double x);
extern "C" double __pow_finite(double x, double y);
__asm__(".symver __exp_finite,__exp_finite@GLIBC_2.15");
__asm__(".symver __pow_finite,__pow_finite@GLIBC_2.15");
#endif

namespace libm_entries {
#if QUARN_LIBM_ENTRIES
inline double Exp(double x) { return __exp_finite(x); }
inline double Pow(double x, double y) { return __pow_finite(x, y); }
#else
inline double Exp(double x) { return std::exp(x); }
inline double Pow(double x, double y) { return std::pow(x, y); }
#endif
}  // namespace libm_entries
