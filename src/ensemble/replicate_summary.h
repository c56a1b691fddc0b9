// Summaries of one quantity over the replicates of a record: mean, standard deviation (n - 1
// in the denominator) and quantiles by linear interpolation between order statistics (type 7,
// the default of R and numpy).
#pragma once

#include <optional>
#include <vector>

struct Summary {
    double mean = 0;
    std::optional<double> sd;  ///< none for a single replicate
    double p05 = 0, p50 = 0, p95 = 0;
};

// The value at probability p of the sorted values (at least one).
double QuantileType7(const std::vector<double>& sorted, double p);

// The summary of the values in replicate order (at least one).
Summary Summarise(const std::vector<double>& values);
