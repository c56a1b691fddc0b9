// Mean, standard deviation (n - 1) and type-7 quantiles over replicates, against R's mean(),
// sd() and quantile() printed to 17 digits.
#include <gtest/gtest.h>

#include "ensemble/replicate_summary.h"

// Runs Summarise over a small table of samples and compares each field with its reference number.
// A single value has no standard deviation, which is why sd is optional, while three equal values
// have one of 0.
TEST(ReplicateSummary, MatchesR)
{
    struct Case {
        std::vector<double> values;
        double mean;
        std::optional<double> sd;
        double p05, p50, p95;
    };
    // The quantiles interpolate between sorted values: in the first case p95 lies at position 0.95
    // * 4 = 3.8, giving 4 + 0.8 * (10 - 4) = 8.8.
    const Case cases[] = {
        {{1, 2, 3, 4, 10}, 4, 3.5355339059327378, 1.2, 3, 8.7999999999999989},
        {{2.5}, 2.5, std::nullopt, 2.5, 2.5, 2.5},
        {{0.1, 0.7}, 0.39999999999999997, 0.42426406871192845, 0.13000000000000003, 0.39999999999999997,
         0.66999999999999993},
        {{5, 1, 4, 1, 5, 9, 2, 6}, 4.125, 2.7483761439387129, 1, 4.5, 7.9499999999999984},
        {{0, 0, 0}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Summary s = Summarise(c.values);
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        // Has to stop the test on a mismatch, because *s.sd is read below whenever the case has an
        // sd.
        ASSERT_EQ(s.sd.has_value(), c.sd.has_value());
        if (c.sd) {
            EXPECT_NEAR(*s.sd, *c.sd, 1e-15);
        }
        EXPECT_NEAR(s.p05, c.p05, 1e-15);
        EXPECT_NEAR(s.p50, c.p50, 1e-15);
        EXPECT_NEAR(s.p95, c.p95, 1e-15);
    }
}
