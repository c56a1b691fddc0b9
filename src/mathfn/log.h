// The program's own natural and base-10 logarithms: the same bits on every machine and with
// every C library, those of the GNU C library 2.36 on x86-64 CPUs with fused multiply-add (log
// within about 0.52 ulp of the exact value, log10 within about 1 ulp: neither correctly rounded;
// that library's build for CPUs without FMA gives other bits of log, and so of log10). log is
// Arm Limited's algorithm from optimized-routines (MIT licence, see
// third_party/optimized-routines/LICENSE); log10 reduces its argument to [1, 2) or [0.5, 1) as
// Sun Microsystems' fdlibm does and takes that log.
#pragma once

namespace mathfn {

double Log(double x);
double Log10(double x);

namespace detail {
// One path for any CPU (std::fma then may be a call of the C library's fma), for the tests:
// Log and Log10 pick a build of the same code for CPUs with fused multiply-add where there is one.
double LogPortable(double x);
double Log10Portable(double x);
}  // namespace detail

}  // namespace mathfn
