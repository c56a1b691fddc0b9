// A shared object to preload into the program: the C library's exp, pow, log and log10, each
// one ulp above what the library gives. tools/check_own_math.sh runs the golden cases and the
// examples with it, to show that no output byte depends on those functions of the C library.
#include <dlfcn.h>

#include <cmath>

namespace {
using Unary = double (*)(double);
using Binary = double (*)(double, double);

// The next definition of the name after this object's: the C library's.
template <typename F>
F Library(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

double Up(double v) { return std::nextafter(v, INFINITY); }
}  // namespace

extern "C" {
double exp(double x) { return Up(Library<Unary>("exp")(x)); }
double pow(double x, double y) { return Up(Library<Binary>("pow")(x, y)); }
double log(double x) { return Up(Library<Unary>("log")(x)); }
double log10(double x) { return Up(Library<Unary>("log10")(x)); }
}
