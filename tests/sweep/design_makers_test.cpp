// The design makers against the published properties of their designs: Morris trajectories move
// one factor at a time by Delta on the grid, the Sobol sequence is a (0, m, 1)-net in every
// dimension and a (0, m, 2)-net in the first two, the Saltelli design has the A, AB_i, BA_i, B
// structure, a Latin hypercube one point per stratum; every maker is deterministic per seed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "sweep/design.h"

// Reads the flat list of rows as runs of factors + 1 rows, one run per trajectory: with 3 factors
// and 20 trajectories that is 80 rows, and row j of trajectory t sits at index t * 4 + j.
TEST(DesignMakers, MorrisTrajectoriesMoveOneFactorAtATimeByTheStep)
{
    for (const int levels : {2, 4, 6, 8}) {
        for (const int factors : {1, 3, 7}) {
            SCOPED_TRACE("levels " + std::to_string(levels) + ", factors " + std::to_string(factors));
            const int trajectories = 20;
            const auto rows = MorrisPoints(factors, trajectories, levels, 42);
            ASSERT_EQ(rows.size(), static_cast<size_t>(trajectories * (factors + 1)));
            // The step in units of x. For 4 levels it is 4 / 6, or two grid intervals of 1/3; for
            // 2 levels it is 1. It spans levels / 2 intervals, so it lands on the grid only for an
            // even number of levels, which is why the list above holds even numbers.
            const double delta = levels / (2.0 * (levels - 1));
            // Gathers levels over the trajectories of one combination, while `moved` below starts
            // empty for each trajectory.
            std::set<double> seen;
            for (int t = 0; t < trajectories; ++t) {
                std::set<int> moved;
                for (int j = 0; j <= factors; ++j) {
                    const auto& x = rows[t * (factors + 1) + j];
                    for (const double v : x) {
                        // On the grid of levels 0, 1/(p-1), ..., 1.
                        const double level = v * (levels - 1);
                        EXPECT_NEAR(level, std::round(level), 1e-9);
                        EXPECT_GE(v, 0);
                        // The upper end has a tolerance because a coordinate reached by adding the
                        // step may carry a rounding error.
                        EXPECT_LE(v, 1 + 1e-12);
                        // Rounded before insertion, so values that differ only in their last bits
                        // count as one level.
                        seen.insert(std::round(level));
                    }
                    // The first row of a trajectory is its base point; the row before it belongs
                    // to another trajectory or does not exist.
                    if (j == 0) continue;
                    const auto& before = rows[t * (factors + 1) + j - 1];
                    int changed = -1;
                    for (int i = 0; i < factors; ++i) {
                        // Compared exactly: a factor that does not move must keep the very same
                        // double.
                        if (x[i] == before[i]) continue;
                        EXPECT_EQ(changed, -1) << "two factors move in one step";
                        changed = i;
                        EXPECT_NEAR(std::fabs(x[i] - before[i]), delta, 1e-12);
                    }
                    // Stops on a repeated row, as a -1 put into `moved` could stand in for a
                    // factor that never moved.
                    ASSERT_NE(changed, -1);
                    moved.insert(changed);
                }
                // There are as many steps as factors, so a full set of distinct factors means that
                // none moved twice.
                EXPECT_EQ(moved.size(), static_cast<size_t>(factors)) << "every factor moves once";
            }
            // With one factor, 20 trajectories give only 40 values to cover up to 8 levels; the
            // fixed seed keeps the outcome the same from run to run.
            EXPECT_EQ(seen.size(), static_cast<size_t>(levels)) << "the trajectories reach every level";
        }
    }
    EXPECT_EQ(MorrisPoints(3, 4, 4, 7), MorrisPoints(3, 4, 4, 7));
    EXPECT_NE(MorrisPoints(3, 4, 4, 7), MorrisPoints(3, 4, 4, 8));
}

TEST(DesignMakers, SobolSequenceIsTheNetOfItsDirectionNumbers)
{
    // The first points of the two-dimensional sequence (after the origin), as published.
    const std::vector<std::vector<double>> first = {{0.5, 0.5},     {0.75, 0.25},   {0.25, 0.75},  {0.375, 0.375},
                                                    {0.875, 0.875}, {0.625, 0.125}, {0.125, 0.625}};
    // Exact comparison works because these coordinates are sums of powers of two, which a double
    // holds without rounding.
    EXPECT_EQ(SobolPoints(2, 7), first);

    // The origin and the first 2^m - 1 points: in every dimension one point in each interval
    // [j/2^m, (j+1)/2^m); in the first two dimensions one in each elementary box of volume 2^-m.
    for (const int m : {1, 4, 8, 10}) {
        // SobolPoints leaves out the origin, so n - 1 points are asked for and the origin is
        // counted by hand: m = 4 gives 15 points plus the origin for 16 intervals.
        const int n = 1 << m;
        const auto points = SobolPoints(kSobolDimensions, n - 1);
        for (int dim = 0; dim < kSobolDimensions; ++dim) {
            std::vector<int> hits(static_cast<size_t>(n), 0);
            ++hits[0];  // the origin
            // Scaling by a power of two is exact, so truncation gives the true interval: 0.375 *
            // 16 is 6. A coordinate of 1 would index past the end, so the points must stay below
            // 1.
            for (const auto& p : points) ++hits[static_cast<size_t>(p[dim] * n)];
            for (int j = 0; j < n; ++j) ASSERT_EQ(hits[j], 1) << "dimension " << dim + 1 << ", m " << m << ", interval " << j;
        }
        // Shares the m halvings between the two dimensions. With m = 4 and a = 1 the boxes form 2
        // columns of 8; the point (0.5, 0.5) has i = 1 and j = 4 and falls in box 1 * 8 + 4 = 12.
        for (int a = 0; a <= m; ++a) {
            std::vector<int> hits(static_cast<size_t>(n), 0);
            ++hits[0];
            for (const auto& p : points) {
                const int i = static_cast<int>(p[0] * (1 << a));
                const int j = static_cast<int>(p[1] * (1 << (m - a)));
                ++hits[static_cast<size_t>(i * (1 << (m - a)) + j)];
            }
            for (int k = 0; k < n; ++k) ASSERT_EQ(hits[k], 1) << "m " << m << ", boxes 2^-" << a << " x 2^-" << m - a;
        }
    }
}

TEST(DesignMakers, SaltelliDesignHasTheBlocksOfItsEstimators)
{
    for (const std::uint64_t seed : {0u, 5u}) {
        const int k = 4;
        const int n = 16;
        const auto rows = SaltelliPoints(k, n, seed);
        // Each base point yields 2k + 2 consecutive rows. For k = 4 these are A at offset 0, AB at
        // 1 to 4, BA at 5 to 8 and B at 9, so 16 base points make 160 rows.
        ASSERT_EQ(rows.size(), static_cast<size_t>(n * (2 * k + 2)));
        // One point of 2k dimensions supplies both samples: its first k coordinates are A, the
        // rest B.
        const auto sobol = SobolPoints(2 * k, n);
        for (int j = 0; j < n; ++j) {
            const auto& a = rows[j * (2 * k + 2)];
            const auto& b = rows[j * (2 * k + 2) + 2 * k + 1];
            // Seed 0 leaves the sequence unshifted, so only then can A and B be compared with the
            // raw points.
            if (seed == 0) {
                EXPECT_EQ(a, std::vector<double>(sobol[j].begin(), sobol[j].begin() + k));
                EXPECT_EQ(b, std::vector<double>(sobol[j].begin() + k, sobol[j].end()));
            }
            for (int i = 0; i < k; ++i) {
                const auto& ab = rows[j * (2 * k + 2) + 1 + i];
                const auto& ba = rows[j * (2 * k + 2) + 1 + k + i];
                for (int f = 0; f < k; ++f) {
                    // For i = 1 the AB row is (a0, b1, a2, a3) and the BA row (b0, a1, b2, b3).
                    EXPECT_EQ(ab[f], f == i ? b[f] : a[f]);
                    EXPECT_EQ(ba[f], f == i ? a[f] : b[f]);
                }
            }
        }
    }
    // The shift moves every point, the same for a seed.
    EXPECT_NE(SaltelliPoints(2, 4, 1), SaltelliPoints(2, 4, 0));
    EXPECT_EQ(SaltelliPoints(2, 4, 1), SaltelliPoints(2, 4, 1));
    // The names must follow the row order checked above, with samples and factors counted from 1:
    // two samples of 2 * 2 + 2 rows give 12 names.
    const auto names = MakerRowNames("sobol", 2, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"s1.A", "s1.AB1", "s1.AB2", "s1.BA1", "s1.BA2", "s1.B", "s2.A",
                                               "s2.AB1", "s2.AB2", "s2.BA1", "s2.BA2", "s2.B"}));
}

TEST(DesignMakers, LatinHypercubeHasOnePointPerStratumOfEveryFactor)
{
    for (const int n : {1, 7, 100}) {
        const int k = 5;
        const auto rows = LatinHypercubePoints(k, n, 11);
        ASSERT_EQ(rows.size(), static_cast<size_t>(n));
        for (int f = 0; f < k; ++f) {
            std::vector<int> hits(static_cast<size_t>(n), 0);
            // With n = 7 a coordinate of 0.5 falls in stratum 3. The checked access makes a
            // coordinate of 1 throw instead of writing beyond the counts.
            for (const auto& p : rows) ++hits.at(static_cast<size_t>(p[f] * n));
            for (int s = 0; s < n; ++s) EXPECT_EQ(hits[s], 1) << "n " << n << ", factor " << f << ", stratum " << s;
        }
    }
    EXPECT_EQ(LatinHypercubePoints(3, 10, 1), LatinHypercubePoints(3, 10, 1));
    EXPECT_NE(LatinHypercubePoints(3, 10, 1), LatinHypercubePoints(3, 10, 2));
}

TEST(DesignMakers, WrittenDesignReadsBackWithinTheBounds)
{
    DesignBounds b;
    b.names = {"Sugar_maple.GrowthRate", "Sugar_maple.LightClass", "site.FieldCap"};
    b.lower = {100, 1, 10};
    b.upper = {200, 5, 30};
    const auto points = MorrisPoints(3, 3, 4, 1);
    const std::string csv = WriteDesignCsv(b, points, MakerRowNames("morris", 3, 3), "made by a test\nline two");
    // rfind from position 0 tests for a prefix. Both lines of the note must carry their own # or
    // the second would be read as the header; rows are named by trajectory from 1 and step from 0.
    EXPECT_EQ(csv.rfind("# made by a test\n# line two\nrow,Sugar_maple.GrowthRate,Sugar_maple.LightClass,site.FieldCap\n"
                        "t1.0,",
                        0),
              0u)
        << csv;
    const Design d = ReadDesignCsv("made.csv", csv);
    ASSERT_FALSE(d.HasErrors());
    ASSERT_EQ(d.values.size(), points.size());
    for (size_t r = 0; r < points.size(); ++r) {
        EXPECT_EQ(d.values[r][0], 100 + points[r][0] * 100);  // the exact value, in its shortest form
        // LightClass is a whole number, so the scaled value is rounded: 1/3 gives 2.33 and then 2,
        // 2/3 gives 3.67 and then 4.
        EXPECT_EQ(d.values[r][1], std::floor(1 + points[r][1] * 4 + 0.5));
        // Looks at the text, since a cell 2.0 would pass the comparison of values.
        EXPECT_EQ(d.tokens[r][1].find('.'), std::string::npos);
        EXPECT_GE(d.values[r][2], 10);
        EXPECT_LE(d.values[r][2], 30);
    }
    EXPECT_EQ(ShortestDecimal(0.1), "0.1");
    EXPECT_EQ(ShortestDecimal(170), "170");
    // One third needs 16 digits to read back as the same double, where 0.1 needs one.
    EXPECT_EQ(ShortestDecimal(1.0 / 3), "0.3333333333333333");
}
