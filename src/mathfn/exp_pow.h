// The program's own exp and pow: the same bits on every machine and with every C library, those
// of the GNU C library 2.36 on x86-64 CPUs with fused multiply-add (not correctly rounded: about
// one argument in a thousand is one ulp off; the library's build for CPUs without FMA, and other
// versions and libraries, give other bits). The algorithm is Arm Limited's from
// optimized-routines (MIT licence, see third_party/optimized-routines/LICENSE).
//
// Where the CPU has AVX-512, PowEach and ExpEach take eight arguments at a time, where it has
// AVX2 and FMA four; elsewhere, and for any argument off the common path (negative, zero,
// subnormal, infinite, NaN, or an exp beyond +-512), one at a time: the same bits either way.
#pragma once

namespace mathfn {

double Exp(double x);
double Pow(double x, double y);

// out[k] = Pow(x[k], y) for k in [0, n); out may be x.
void PowEach(const double* x, double y, double* out, int n);
// out[k] = Exp(x[k]) for k in [0, n); out may be x.
void ExpEach(const double* x, double* out, int n);

// Whether PowEach and ExpEach take four at a time on this CPU (AVX2 and FMA), and whether they
// take eight (AVX-512, which has FMA; the four-wide path is then still there for the tests).
bool FourWide();
bool EightWide();

namespace detail {
// The paths themselves, for the tests and the benchmarks: one at a time, as Pow and Exp would
// on a CPU without fused multiply-add (std::fma then a call of the C library's fma); four at a
// time, only where FourWide(); and eight at a time, only where EightWide().
double ExpPortable(double x);
double PowPortable(double x, double y);
double ExpOne(double x);  // Exp, never checked against the C library
double PowOne(double x, double y);
void PowEachOneByOne(const double* x, double y, double* out, int n);
void ExpEachOneByOne(const double* x, double* out, int n);
void PowEachFourWide(const double* x, double y, double* out, int n);
void ExpEachFourWide(const double* x, double* out, int n);
void PowEachEightWide(const double* x, double y, double* out, int n);
void ExpEachEightWide(const double* x, double* out, int n);
}  // namespace detail

}  // namespace mathfn
