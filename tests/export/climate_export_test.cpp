// The climate options in the database: climate_month marks the months a series gave, the run
// row keeps the options, and the months of a run's own climate_month, given back as a series,
// reproduce its text reports byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/export_support.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunFile = std::string(QUARN_TEST_DATA) + "/two_plots.run";

}  // namespace

TEST(ClimateExport, TheDatabasesMonthsGivenBackReproduceTheRun)
{
    const std::string work = MakeScratchDir();
    fs::copy_file(kRunFile, work + "/plots.run");
    ASSERT_EQ(RunQuarn(work, {"run", "plots.run", "-q", "--no-progress", "-o", "plain", "--sqlite", "plain.db"}), 0);
    const Database plain(work + "/plain.db");
    ASSERT_TRUE(plain.ok());
    // The values as stored: reals in their shortest round-trip form, so the series is exact.
    const auto months = plain.Rows(
        "SELECT record, year, month, temperature_c, precipitation_cm, source FROM climate_month "
        "ORDER BY record, year, month");
    ASSERT_EQ(months.size(), 2u * 30 * 12);
    std::ofstream csv(work + "/drawn.csv");
    csv << "record,year,month,temperature_c,precipitation_cm\n";
    for (const auto& r : months) {
        EXPECT_EQ(r[5], "drawn");
        csv << r[0] << ',' << r[1] << ',' << r[2] << ',' << r[3] << ',' << r[4] << '\n';
    }
    csv.close();

    ASSERT_EQ(RunQuarn(work, {"run", "plots.run", "-q", "--no-progress", "-o", "given", "--sqlite", "given.db",
                              "--climate", "drawn.csv"}),
              0)
        << ReadFileText(work + "/errors.txt");
    EXPECT_EQ(SimulatedFiles(work + "/given"), SimulatedFiles(work + "/plain"));

    const Database given(work + "/given.db");
    ASSERT_TRUE(given.ok());
    const auto again = given.Rows(
        "SELECT record, year, month, temperature_c, precipitation_cm, source FROM climate_month "
        "ORDER BY record, year, month");
    ASSERT_EQ(again.size(), months.size());
    for (size_t i = 0; i < months.size(); ++i) {
        for (size_t c = 0; c < 5; ++c) EXPECT_EQ(again[i][c], months[i][c]) << i;
        EXPECT_EQ(again[i][5], "series");
    }
    EXPECT_EQ(plain.Value("SELECT quote(climate_file) || ' ' || quote(climate_file_sha256) || ' ' || "
                          "quote(climate_first_year) || ' ' || warming_c_per_century || ' ' || "
                          "precipitation_change_pct_per_century || ' ' || trend_from_year FROM run"),
              "NULL NULL NULL 0.0 0.0 1");
    EXPECT_EQ(given.Value("SELECT climate_file FROM run"), "drawn.csv");
    EXPECT_EQ(given.Value("SELECT length(climate_file_sha256) FROM run"), "64");
}

// A series for part of the years, in calendar years, beside trends: the listed months are
// marked as the series', every other month as drawn, and the run row keeps every option.
TEST(ClimateExport, MarksTheSeriesMonthsAndKeepsTheOptions)
{
    const std::string work = MakeScratchDir();
    fs::copy_file(kRunFile, work + "/plots.run");
    std::ofstream(work + "/part.csv") << "year,month,temperature_c,precipitation_cm\n"
                                         "1951,1,-12.5,-1\n1951,7,25,3\n1960,7,19.5,12\n1999,7,30,0\n";
    ASSERT_EQ(RunQuarn(work, {"run", "plots.run", "-q", "--no-progress", "-o", "out", "--sqlite", "part.db",
                              "--climate", "part.csv", "--climate-first-year", "1950", "--warming", "2.5",
                              "--precipitation-change", "-10", "--trend-from-year", "5"}),
              0)
        << ReadFileText(work + "/errors.txt");
    const Database db(work + "/part.db");
    ASSERT_TRUE(db.ok());
    // 1951 and 1960 are simulated years 2 and 11 of both records; 1999 lies beyond the run.
    EXPECT_EQ(db.Rows("SELECT record, year, month, temperature_c, precipitation_cm FROM climate_month "
                      "WHERE source = 'series' ORDER BY record, year, month"),
              (std::vector<std::vector<std::string>>{{"1", "2", "1", "-12.5", "-1.0"},
                                                     {"1", "2", "7", "25.0", "3.0"},
                                                     {"1", "11", "7", "19.5", "12.0"},
                                                     {"2", "2", "1", "-12.5", "-1.0"},
                                                     {"2", "2", "7", "25.0", "3.0"},
                                                     {"2", "11", "7", "19.5", "12.0"}}));
    EXPECT_EQ(db.Value("SELECT count(*) FROM climate_month WHERE source = 'drawn'"), std::to_string(2 * 30 * 12 - 6));
    EXPECT_EQ(db.Value("SELECT climate_file || ' ' || climate_first_year || ' ' || warming_c_per_century || ' ' || "
                       "precipitation_change_pct_per_century || ' ' || trend_from_year FROM run"),
              "part.csv 1950 2.5 -10.0 5");
}
