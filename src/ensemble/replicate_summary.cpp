/*
 * Takes the mean and deviation in the order given, then sorts a copy for the three quantiles,
 * leaving the caller's values untouched.
 */
#include "ensemble/replicate_summary.h"

#include <algorithm>
#include <cmath>

double QuantileType7(const std::vector<double>& sorted, double p)
{
    // Four values at p = 0.5 give h = 1.5, halfway between sorted[1] and sorted[2].
    const double h = (static_cast<double>(sorted.size()) - 1) * p;
    const size_t lo = static_cast<size_t>(std::floor(h));
    // The last position has no upper neighbour to interpolate with, as for a single value or p =
    // 1.
    if (lo + 1 >= sorted.size()) return sorted.back();
    return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[lo + 1] - sorted[lo]);
}

Summary Summarise(const std::vector<double>& values)
{
    Summary s;
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / n;
    if (values.size() > 1) {
        double squares = 0;
        for (double v : values) squares += (v - s.mean) * (v - s.mean);
        s.sd = std::sqrt(squares / (n - 1));
    }
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    s.p05 = QuantileType7(sorted, 0.05);
    s.p50 = QuantileType7(sorted, 0.5);
    s.p95 = QuantileType7(sorted, 0.95);
    return s;
}
