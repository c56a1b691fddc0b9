// Weather series and trends in the yearly climate: a given month enters exactly where its draw
// does, the draws are still made, and the trends move the drawn months' means only.
#include <gtest/gtest.h>

#include <string>

#include "climate/climate.h"
#include "climate/climate_series.h"
#include "state/input_error.h"
#include "driver/year_run.h"
#include "support/test_support.h"

namespace {
// Montreal-like normals with their spread, one species, every year logged.
std::unique_ptr<TestPlot> NormalsPlot()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 21942;
    st.kyr = 1;
    st.logint = 1;
    st.latidx = 10;
    st.FieldCap = 25;
    st.WiltPoint = 10;
    const double temp[] = {-9.7, -7.7, -2.0, 6.4, 13.4, 18.6, 21.2, 20.1, 15.5, 8.5, 2.1, -5.4};
    for (int m = 1; m <= 12; ++m) {
        st.TempMean[m] = temp[m - 1];
        st.TempSD[m] = 2;
        st.RainMean[m] = 8;
        st.RainSD[m] = 3;
    }
    st.nspec = 2;
    st.DroughtTol[1] = 3;
    st.DegdMin[1] = 1000;
    st.DegdMax[1] = 3300;
    st.DroughtTol[2] = 1;
    st.DegdMin[2] = 300;
    st.DegdMax[2] = 2200;
    return plot;
}

// The year's given months for every record: all twelve as `temp` and `rain` say.
ClimateSeries::YearMonths AllGiven(const MonthReals& temp, const MonthReals& rain)
{
    ClimateSeries::YearMonths months;
    for (int m = 1; m <= 12; ++m) months[m] = ClimateMonth{temp[m], rain[m]};
    return months;
}
}  // namespace

// Three years drawn, then the same three years given as the values drawn: the log, the soil
// water, the season and the species factors are the same bits, and so is the random stream.
TEST(ClimateSeries, GivenMonthsEqualToTheDrawsChangeNothing)
{
    auto drawn = NormalsPlot();
    auto given = NormalsPlot();
    for (int year = 1; year <= 3; ++year) {
        SCOPED_TRACE(year);
        (**drawn).kyr = (**given).kyr = year;
        (**drawn).Climate();
        // Given with the file's years counted from 1951; record 0 serves every record.
        (**given).climateSeries.firstYear = 1951;
        (**given).climateSeries.years[{0, 1950 + year}] = AllGiven((**drawn).DrawnTemp, (**drawn).DrawnRain);
        (**given).Climate();
        EXPECT_EQ(FileText(Reports(**given).LogFile), FileText(Reports(**drawn).LogFile));
        EXPECT_EQ((**given).SoilWater, (**drawn).SoilWater);
        EXPECT_EQ((**given).TotLengGrowSeas, (**drawn).TotLengGrowSeas);
        EXPECT_EQ((**given).PrevDecTemp, (**drawn).PrevDecTemp);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ((**given).DegdFact[k], (**drawn).DegdFact[k]);
            EXPECT_EQ((**given).DroughtFact[k], (**drawn).DroughtFact[k]);
        }
        EXPECT_EQ((**given).DrawnTemp, (**drawn).DrawnTemp);
        EXPECT_EQ((**given).DrawnRain, (**drawn).DrawnRain);
    }
    EXPECT_EQ((**given).ran2(), (**drawn).ran2());
}

// A given month goes through the rules of a drawn one: a frost counts as 0 from the heat
// index on, negative precipitation as 0; the state keeps the value as given. The other months
// are drawn as without the series, and so is the rest of the stream.
TEST(ClimateSeries, AGivenMonthFollowsTheRulesOfADrawnOne)
{
    auto plain = NormalsPlot();
    auto plot = NormalsPlot();
    ModelState& st = **plot;
    ClimateSeries::YearMonths months;
    months[7] = ClimateMonth{-3.5, -2};
    st.climateSeries.years[{0, 1}] = months;
    RunStep(st, YearStep::climate, Outputs(st));
    (**plain).Climate();
    EXPECT_EQ(st.DrawnTemp[7], -3.5);
    EXPECT_EQ(st.DrawnRain[7], -2);
    for (int m = 1; m <= 12; ++m) {
        if (m == 7) continue;
        EXPECT_EQ(st.DrawnTemp[m], (**plain).DrawnTemp[m]) << m;
        EXPECT_EQ(st.DrawnRain[m], (**plain).DrawnRain[m]) << m;
    }
    const std::string log = FileText(Reports(st).LogFile);
    EXPECT_NE(log.find("\n    7        0.0       0.0     0.0"), std::string::npos) << log;
    EXPECT_EQ(st.ran2(), (**plain).ran2());
}

// A series given record by record serves only its own record; a year outside the series is
// drawn.
TEST(ClimateSeries, PicksTheRecordsOwnSeriesAndYear)
{
    ClimateSeries series;
    series.perRecord = true;
    series.firstYear = 2001;
    ClimateSeries::YearMonths hot;
    hot[1] = ClimateMonth{30, 1};
    series.years[{2, 2003}] = hot;
    EXPECT_EQ(series.Find(1, 3), nullptr);
    ASSERT_NE(series.Find(2, 3), nullptr);
    EXPECT_EQ((*series.Find(2, 3))[1]->temperature, 30);
    EXPECT_EQ(series.Find(2, 2), nullptr);
    EXPECT_EQ(series.Find(2, 2147483647), nullptr);  // beyond every year an int can name

    series.perRecord = false;
    series.years = {{{0, 2003}, hot}};
    EXPECT_NE(series.Find(1, 3), nullptr);
    EXPECT_NE(series.Find(7, 3), nullptr);
}

// The means the months are drawn from, year by year: the normals up to the start year, then
// the linear trends; the precipitation factor stops at 0.
TEST(ClimateTrend, MovesTheMeansFromTheStartYear)
{
    auto plot = NormalsPlot();
    ModelState& st = **plot;
    st.climateTrend = ClimateTrend{3, -200, 51};
    struct Case {
        int year;
        double tempShift;
        double rainFactor;
    };
    const Case cases[] = {{1, 0, 1}, {51, 0, 1}, {52, 0.03, 0.98}, {101, 1.5, 0}, {251, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        st.kyr = c.year;
        const MonthReals temp = st.TrendTempMeans();
        const MonthReals rain = st.TrendRainMeans();
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(temp[m], c.year <= 51 ? st.TempMean[m] : st.TempMean[m] + 3.0 * (c.year - 51) / 100);
            EXPECT_NEAR(temp[m] - st.TempMean[m], c.tempShift, 1e-12);
            EXPECT_NEAR(rain[m], st.RainMean[m] * c.rainFactor, 1e-12);
        }
        EXPECT_EQ(temp[0], 0);
        EXPECT_EQ(rain[0], 0);
    }
}

// The drawn months move by the trend, the given ones stay as given, the spread stays: one
// standard normal deviate per draw, the same with and without the trend.
TEST(ClimateTrend, ShiftsTheDrawnMonthsOnly)
{
    auto plain = NormalsPlot();
    auto warm = NormalsPlot();
    (**plain).kyr = (**warm).kyr = 201;
    (**warm).climateTrend = ClimateTrend{3, 50, 1};
    ClimateSeries::YearMonths months;
    months[5] = ClimateMonth{12.25, 4.5};
    (**warm).climateSeries.years[{0, 201}] = months;
    (**plain).Climate();
    (**warm).Climate();
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        if (m == 5) {
            EXPECT_EQ((**warm).DrawnTemp[m], 12.25);
            EXPECT_EQ((**warm).DrawnRain[m], 4.5);
            continue;
        }
        // The same deviate times the same spread, around a mean 6 C warmer and twice as wet.
        EXPECT_NEAR((**warm).DrawnTemp[m] - (**plain).DrawnTemp[m], 6, 1e-9);
        EXPECT_NEAR((**warm).DrawnRain[m] - (**plain).DrawnRain[m], 8, 1e-9);
    }
    EXPECT_EQ((**warm).ran2(), (**plain).ran2());
}

// A trend that would carry a temperature or precipitation mean beyond the run file's own range
// stops the run at that year with a line naming the plot, the month and the mean; the last year
// within the range runs.
TEST(ClimateTrend, StopsWhereTheMeanLeavesTheReadersRange)
{
    struct Case {
        ClimateTrend trend;
        int lastYear;  ///< the last year that runs, 0 for none
        int failYear;
        const char* message;
    };
    const Case cases[] = {
        {{20, 0, 1}, 194, 201,  // July 21.2 + 38.6, then + 40
         "the warming takes TempMean of month 7 to 61.20 degrees C, outside -60 to 60"},
        {{-1e300, 0, 1}, 0, 2, "the warming takes TempMean of month 1 to -1e+298 degrees C, outside -60 to 60"},
        // 8 cm a month times 1 + 124 (y - 1) / 100: 1000 cm in year 101, 1009.92 in year 102.
        {{0, 12400, 1}, 101, 102, "the precipitation change takes RainMean of month 1 to 1009.92 cm, above 1000"},
        {{0, 1e300, 1}, 0, 2, "the precipitation change takes RainMean of month 1 to 8e+296 cm, above 1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto plot = NormalsPlot();
        ModelState& st = **plot;
        st.plotnum = 4;
        st.climateTrend = c.trend;
        if (c.lastYear > 0) {
            st.kyr = c.lastYear;
            EXPECT_NO_THROW(st.Climate());
        }
        st.kyr = c.failYear;
        try {
            RunStep(st, YearStep::climate, Outputs(st));
            ADD_FAILURE() << "no failure";
        } catch (const RunFailure& e) {
            EXPECT_EQ(e.message, "\n Error in year " + std::to_string(c.failYear) + " of plot 4: " + c.message);
        }
    }
}
