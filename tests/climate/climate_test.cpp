// The yearly climate: draws, growing season, bucket and dry days, species factors, the log table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "climate/climate.h"
#include "climate/day_length.h"
#include "driver/year_run.h"
#include "support/test_support.h"

namespace {
// A plot whose weather is exactly its normals (no spread), with one species.
std::unique_ptr<TestPlot> SteadyPlot(const std::array<double, 12>& temp, double rain, double fieldCap,
                                     double wiltPoint)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 21942;
    st.kyr = 1;
    st.logint = 1;
    st.latidx = 10;
    st.FieldCap = fieldCap;
    st.WiltPoint = wiltPoint;
    // The array counts January from 0 while the state counts months from 1, hence m - 1. TempSD
    // and RainSD are not set here, so a test that wants spread sets them itself before it runs the
    // step.
    for (int m = 1; m <= 12; ++m) {
        st.TempMean[m] = temp[m - 1];
        st.RainMean[m] = rain;
    }
    st.nspec = 1;
    // Tolerances are in tenths: 10 puts the zero of the drought factor at a relative DDI of 1, so
    // even a nearly all-dry year keeps a factor above 0.
    st.DroughtTol[1] = 10;
    st.DegdMin[1] = 0;
    st.DegdMax[1] = 100;
    return plot;
}

std::array<double, 12> AllMonths(double t)
{
    std::array<double, 12> temp{};
    temp.fill(t);
    return temp;
}
}  // namespace

TEST(DayLenFact, HoldsTheTableByMonthAndLatitudeRow)
{
    // Sum and latitude-weighted sum of each month's twenty factors, taken from the table by hand.
    struct Month { int m; double sum; double weighted; };
    // The plain sum catches a changed factor. The weighted sum also catches two factors swapped
    // within a month: exchanging unequal values at rows 3 and 5 leaves the first sum alone but
    // moves the second by twice their difference.
    const Month months[] = {
        {1, 16.57, 168.58},  {2, 16.58, 171.33},  {3, 20.52, 214.98},  {4, 22.26, 236.13},
        {5, 24.97, 267.32},  {6, 25.21, 270.67},  {7, 25.50, 273.22},  {8, 23.77, 253.14},
        {9, 20.77, 218.89},  {10, 19.09, 198.48}, {11, 16.50, 168.60}, {12, 15.92, 160.74},
    };
    for (const Month& c : months) {
        SCOPED_TRACE(c.m);
        double sum = 0, weighted = 0;
        for (int lat = 1; lat <= 20; ++lat) {
            sum += DayLenFact[c.m][lat];
            weighted += DayLenFact[c.m][lat] * lat;
        }
        EXPECT_NEAR(sum, c.sum, 1e-9);
        EXPECT_NEAR(weighted, c.weighted, 1e-9);
        // Months and latitude rows count from 1, so row 0 and column 0 are padding and hold 0.
        EXPECT_EQ(DayLenFact[c.m][0], 0.0);
    }
    for (int lat = 0; lat <= 20; ++lat) EXPECT_EQ(DayLenFact[0][lat], 0.0);
    EXPECT_EQ(DayLenFact[1][1], 0.90);
    EXPECT_EQ(DayLenFact[7][20], 1.37);
    EXPECT_EQ(DayLenFact[12][20], 0.70);
    EXPECT_EQ(DayLenFact[6][16], 1.31);
}

// A second state with the same seed replays the deviates by hand. Since temperature and
// precipitation have different means and only precipitation is cut at 0, drawing them in another
// order would change both logged totals.
TEST(Climate, DrawsTemperatureThenPrecipitationForEachMonth)
{
    auto plot = SteadyPlot(AllMonths(20), 5, 10, 2);
    ModelState& st = **plot;
    auto twin = MakeTestPlot();
    ModelState& ref = **twin;
    ref.idum = 21942;
    // With a spread of 1 a drawn value is simply the mean plus the deviate, which is what the
    // replay below adds up.
    for (int m = 1; m <= 12; ++m) st.TempSD[m] = st.RainSD[m] = 1;
    RunStep(st, YearStep::climate, Outputs(st));

    double Degd = 0, rain = 0;
    for (int m = 1; m <= 12; ++m) {
        const double days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // 5.56 C is the base of the degree-days. The sum needs no floor here, because a month
        // would have to fall 14.44 standard deviations below its mean of 20 to go under the base.
        Degd += (ref.rnorm() + 20 - 5.56) * days[m - 1];
        rain += std::max(0.0, ref.rnorm() + 5);
    }
    // Equal next numbers show that both streams stand at the same place; one draw more or less in
    // the climate step would shift whatever is drawn after it.
    EXPECT_EQ(st.ran2(), ref.ran2());  // 24 deviates, no more
    char line[80];
    // The replay does not work out PET, so the expected text stops at its label.
    std::snprintf(line, sizeof line, "\n  Degd: %7.1f       Total PET:", Degd);
    const std::string log = FileText(Reports(st).LogFile);
    EXPECT_NE(log.find(line), std::string::npos) << log;
    std::snprintf(line, sizeof line, "       Rain: %6.1f\n", rain);
    EXPECT_NE(log.find(line), std::string::npos) << log;
}

// Each monthly mean stands at mid-month and the line between two of them is cut at 5.56 C. From 0
// in March (day 74) to 10 in April, 31 days on, that gives 74 + 0.556 * 31 = 91.236. The length
// counts both end days: 365 - 91.236 + 1 = 274.764.
TEST(Climate, FindsTheGrowingSeasonFromTheMidMonthCrossings)
{
    struct Case {
        const char* name;
        int kyr;
        double prevDec;
        std::array<double, 12> temp;
        double beg, end, length;
    };
    // Last December stands at day 15 - 31 = -16. A rise from 0 to 10 then crosses on day 1.236,
    // but one from 0 to 50 crosses at -12.55 and is set to day 1. A season across the new year
    // adds its two parts: (365 - 152.236 + 1) + 58.432 = 272.196.
    const Case cases[] = {
        {"no crossing", 1, 0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1, 365, 365},
        {"spring only", 1, 0, {0, 0, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 91.236, 365, 274.764},
        {"autumn only", 1, 0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0}, 1, 271.32, 271.32},
        {"season across new year", 1, 0, {10, 10, 0, 0, 0, 10, 10, 10, 10, 10, 10, 10}, 152.236, 58.432,
         272.196},
        {"first spring and last autumn count", 1, 0, {0, 10, 0, 10, 10, 10, 10, 10, 10, 10, 0, 10}, 32.236,
         301.764, 270.528},
        {"January after last December", 2, 0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1.236, 365,
         364.764},
        {"first year has no December", 1, 0, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1, 365, 365},
        {"crossing before day 1", 2, 0, {50, 0, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1, 42.5528, 42.5528},
        {"autumn before day 1", 2, 10, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plot = SteadyPlot(c.temp, 5, 10, 2);
        ModelState& st = **plot;
        st.kyr = c.kyr;
        st.PrevDecTemp = c.prevDec;
        RunStep(st, YearStep::climate, Outputs(st));
        EXPECT_NEAR(st.BegGrowSeas, c.beg, 1e-9);
        EXPECT_NEAR(st.EndGrowSeas, c.end, 1e-9);
        EXPECT_NEAR(st.TotLengGrowSeas, c.length, 1e-9);
        // This year's December is left in the state as the starting point for next year's January
        // crossing.
        EXPECT_EQ(st.PrevDecTemp, c.temp[11]);
    }
}

TEST(Climate, LogsAYearWithoutWarmthAndRunoffAboveFieldCapacity)
{
    // No month above 0 C: no heat index and no evapotranspiration; 3 cm of rain a month on a
    // full bucket run off.
    auto plot = SteadyPlot(AllMonths(0), 3, 10, 2);
    ModelState& st = **plot;
    st.SoilWater = 4;  // replaced by field capacity in year 1
    RunStep(st, YearStep::climate, Outputs(st));

    std::string expected =
        "\n\n Simulation year:     1  \n"
        "\n  BegGrowSeas:     1.0    and EndGrowSeas   365.0;  TotLengGrowSeas   365.0\n"
        "\n  Month Temperature   PET    Rain    Water   Runoff   dry-days"
        "\n  -----+-----------+------+-------+--------+--------+----------+";
    // Nothing evaporates, so each month starts at 10 cm, gains 3 and loses the same 3 as runoff:
    // 36 cm over the year.
    for (int m = 1; m <= 12; ++m) {
        expected += (m < 10 ? "\n    " : "\n   ") + std::to_string(m) +
                    "        0.0       0.0     3.0     10.0      3.0        0.0";
    }
    expected +=
        "\n\n  Degd:     0.0       Total PET:    0.0       Rain:   36.0"
        "\n  Total runoff:    36.0"
        "\n  Summed dry-days:     0.0       Relative DDI:    0.000\n";
    EXPECT_EQ(FileText(Reports(st).LogFile), expected);
    EXPECT_EQ(st.SoilWater, 10);
    EXPECT_EQ(st.DroughtFact[1], 1);
    EXPECT_EQ(st.DegdFact[1], 0);  // no degree-days: the lower end of the species' range

    // With an interval of 2, year 1 is not a logged year and the report stays empty.
    auto quiet = SteadyPlot(AllMonths(0), 3, 10, 2);
    (**quiet).logint = 2;
    (**quiet).Climate();
    EXPECT_EQ(FileText(Reports(**quiet).LogFile), "");
}

TEST(Climate, CountsTheDryDaysOfADroughtYear)
{
    // The bucket starts at the wilting point and gets no rain: every month is dry from its middle
    // to the next month's, and December's part ends with the season on day 365.
    auto plot = SteadyPlot(AllMonths(15), 0, 2, 2);
    ModelState& st = **plot;
    // All 365 days count (15 - 5.56) = 9.44 degree-days, 3445.6 in the year, so this range puts
    // the year exactly at its middle.
    st.DegdMin[1] = 3445.6 - 1000;
    st.DegdMax[1] = 3445.6 + 1000;
    RunStep(st, YearStep::climate, Outputs(st));
    const std::string log = FileText(Reports(st).LogFile);
    EXPECT_NE(log.find("\n    7       15.0       7.3     0.0      2.0      0.0       31.0"), std::string::npos)
        << log;
    // December's part starts at day 334 + 15 = 349, leaving 16 days to day 365. January's starts
    // at day 15, so the year sums to 350 dry days and a DDI of 350 / 365 = 0.959.
    EXPECT_NE(log.find("\n   12       15.0       4.7     0.0      2.0      0.0       16.0"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Total PET:   71.6"), std::string::npos) << log;
    EXPECT_NE(log.find("\n  Summed dry-days:   350.0       Relative DDI:    0.959\n"), std::string::npos)
        << log;
    EXPECT_EQ(st.SoilWater, 2);
    EXPECT_NEAR(st.DroughtFact[1], std::sqrt(15.0 / 365), 1e-12);
    EXPECT_NEAR(st.DegdFact[1], 1, 1e-12);  // the middle of the range
}

TEST(Climate, UsesFrozenMonthsAndNegativeRainAsZero)
{
    auto plot = SteadyPlot({-3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, -3}, -1, 10, 2);
    ModelState& st = **plot;
    RunStep(st, YearStep::climate, Outputs(st));
    const std::string log = FileText(Reports(st).LogFile);
    EXPECT_NE(log.find("\n    1        0.0       0.0     0.0"), std::string::npos) << log;
    EXPECT_NE(log.find("\n  Degd:  2860.3"), std::string::npos) << log;  // 303 days at 9.44
    EXPECT_NE(log.find("Rain:    0.0"), std::string::npos) << log;
    // The state carries the December value after the cut at 0, not the -3 of the normals, so next
    // year's January crossing starts from 0.
    EXPECT_EQ(st.PrevDecTemp, 0);
}

TEST(DryDays, FollowTheFourMonthCasesAndTheSeasonLimits)
{
    // A 30-day month from day 100 to day 130 with the wilting point at 5.
    struct Case { const char* name; double SW0, SW, SWe, Beg, End, expected; };
    // Water at the wilting point already counts as dry. In between, the level runs straight from
    // SW0 to SWe: drying from 10 to 0 passes 5 on day 115 and leaves 15 dry days, while wetting
    // from 2 to 8 passes it on the same day after 15 dry ones. SWe may lie below the wilting
    // point; using SW = 5 for the drying month would move the crossing to its last day.
    const Case cases[] = {
        {"season starts after the month", 5, 5, 2, 130, 365, 0},
        {"season ended before the month", 5, 5, 2, 1, 100, 0},
        {"wet", 8, 6, 6, 1, 365, 0},
        {"dry", 5, 5, 2, 1, 365, 30},
        {"dry, season starts on its first day", 5, 5, 2, 100, 365, 30},
        {"dry, season starts inside", 5, 5, 2, 110, 365, 20},
        {"dry, season ends inside", 5, 5, 2, 1, 120, 20},
        {"dry, season starts and ends inside", 5, 5, 2, 105, 125, 25},
        {"drying", 10, 5, 0, 1, 365, 15},
        {"drying, season starts inside", 10, 5, 0, 120, 365, 10},
        {"drying, season ends inside", 10, 5, 0, 1, 120, 5},
        {"drying, season ends before the dry part", 10, 5, 0, 1, 105, 0},
        {"wetting", 2, 8, 8, 1, 365, 15},
        {"wetting, season starts inside", 2, 8, 8, 105, 365, 10},
        {"wetting, season starts after the dry part", 2, 8, 8, 120, 365, 0},
        {"wetting, season ends inside", 2, 8, 8, 1, 110, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(DryDays(c.SW0, c.SW, c.SWe, 5, 30, 100, 130, c.Beg, c.End), c.expected);
    }
}

TEST(SpeciesFactors, DroughtAndDegreeDayFactorsAtTheirLimits)
{
    EXPECT_EQ(DroughtFactor(0, 3), 1);
    EXPECT_EQ(DroughtFactor(0.3, 3), 0);   // a tolerance of 3 tenths is 0.3
    // Beyond the tolerance the factor stays at 0; the square root of 1 - 0.8 / 0.3 would be NaN.
    EXPECT_EQ(DroughtFactor(0.8, 3), 0);
    EXPECT_NEAR(DroughtFactor(0.15, 3), std::sqrt(0.5), 1e-15);
    EXPECT_EQ(DegdFactor(1000, 1000, 3000), 0);
    EXPECT_EQ(DegdFactor(3000, 1000, 3000), 0);
    EXPECT_EQ(DegdFactor(2000, 1000, 3000), 1);
    // Outside the range the factor is held at 0 rather than going negative.
    EXPECT_EQ(DegdFactor(500, 1000, 3000), 0);
    EXPECT_EQ(DegdFactor(3500, 1000, 3000), 0);
    // A quarter of the way up gives 0.75, as on a parabola that is 0 at both ends and 1 in the
    // middle: 4 * 500 * 1500 / 2000^2.
    EXPECT_DOUBLE_EQ(DegdFactor(1500, 1000, 3000), 0.75);
}
