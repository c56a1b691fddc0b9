// Configure-time check: whether the C library exports exp and pow under the entry points that
// skip the errno wrapper, and whether they give exactly what std::exp and std::pow give.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "canopy/libm_entries.h"

int main()
{
    const double xs[] = {0.0, 1e-300, 0.1, 0.5, 0.999, 1.0, 1.5, INFINITY};
    for (double x : xs) {
        for (double y : {2.151, 3.5629}) {
            const double a = std::pow(x, y), b = libm_entries::Pow(x, y);
            if (std::memcmp(&a, &b, sizeof a) != 0) return 1;
        }
        const double a = std::exp(-6.8694 * x), b = libm_entries::Exp(-6.8694 * x);
        if (std::memcmp(&a, &b, sizeof a) != 0) return 1;
    }
    return 0;
}
