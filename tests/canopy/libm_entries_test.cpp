// The leaf shares' exp and pow against the C library's std::exp and std::pow, to the bit, on the
// arguments the shares give them (depths in and around 0..1 to the two profiles' powers, and the
// exponents of those powers) and on the edges of both functions.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "canopy/libm_entries.h"

namespace {
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}
}  // namespace

TEST(LibmEntries, GiveTheBitsOfStdExpAndPow)
{
    std::vector<double> xs = {0.0, -0.0, DBL_TRUE_MIN, DBL_MIN, 1e-300, 0.5, 1.0, 2.0, 1e300, DBL_MAX, INFINITY,
                              -INFINITY, NAN, -1.0, -0.5, -DBL_TRUE_MIN, 709.78, 709.79, -745.13, -745.14, -708.4};
    std::uint64_t u = 20261222;
    for (int i = 0; i < 400000; ++i) {
        u = u * 6364136223846793005ULL + 1442695040888963407ULL;
        const double r = static_cast<double>(u >> 11) / 9007199254740992.0;  // 0 <= r < 1
        xs.push_back(i % 4 == 0 ? r : i % 4 == 1 ? r * 1.5 - 0.25 : i % 4 == 2 ? -50 * r : std::ldexp(r, -(i % 1000)));
    }
    for (double x : xs) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(SameBits(libm_entries::Exp(x), std::exp(x)));
        ASSERT_TRUE(SameBits(libm_entries::Exp(-6.8694 * x), std::exp(-6.8694 * x)));
        for (double y : {2.151, 3.5629, 0.5, -1.0, 0.0}) {
            ASSERT_TRUE(SameBits(libm_entries::Pow(x, y), std::pow(x, y))) << y;
        }
    }
}
