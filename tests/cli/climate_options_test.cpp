// Whole runs with the climate options: a series of the values a run drew reproduces that run
// byte for byte, zero trends change nothing, a warming raises the degree-days by what the
// normals predict and the species factors follow, a trend starts at its start year, and a
// malformed series stops the run before anything is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "climate/climate.h"
#include "driver/run_session.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunFile = std::string(QUARN_TEST_DATA) + "/two_plots.run";
const std::string kExamples = std::string(QUARN_TEST_DATA) + "/../../examples";

// What one simulated year left on the state.
struct YearSeen {
    int record;
    int year;
    MonthReals temp;
    MonthReals rain;
    SpeciesReals degdFact;
    SpeciesReals degdMin;
    SpeciesReals degdMax;
};

// Runs `runFile` in this process with the reports in `dir`, under `trend`; every year's state.
std::vector<YearSeen> RunSeeing(const std::string& runFile, const std::string& dir, const ClimateTrend& trend = {})
{
    RunSession session;
    session.lang = 1;
    session.state->climateTrend = trend;
    const std::string names[] = {runFile, "trees.txt", "basal_area.txt", "size_classes.txt",
                                 "plots.txt", "notes.txt", "######"};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.outputDir = dir;
    fs::create_directories(dir);
    std::vector<YearSeen> seen;
    session.onYear = [&](const ModelState& s) {
        seen.push_back({s.recordNumber, s.kyr, s.DrawnTemp, s.DrawnRain, s.DegdFact, s.DegdMin, s.DegdMax});
    };
    EXPECT_EQ(session.Run(), 0);
    return seen;
}

// The drawn weather as a series file, at full precision, the years counted from `firstYear`.
std::string SeriesFile(const std::vector<YearSeen>& seen, bool byRecord, int firstYear)
{
    std::string text = byRecord ? "record," : "";
    text += "year,month,temperature_c,precipitation_cm\n";
    for (const YearSeen& y : seen) {
        if (!byRecord && y.record != 1) continue;
        for (int m = 1; m <= 12; ++m) {
            char line[120];
            if (byRecord) std::snprintf(line, sizeof line, "%d,", y.record);
            else line[0] = '\0';
            text += line;
            std::snprintf(line, sizeof line, "%d,%d,%.17g,%.17g\n", y.year + firstYear - 1, m, y.temp[m], y.rain[m]);
            text += line;
        }
    }
    return WriteScratchFile("drawn.csv", text);
}

// The degree-days of every Log.txt table, in order.
std::vector<double> LoggedDegreeDays(const std::string& log)
{
    std::vector<double> degd;
    for (size_t at = log.find("Degd:"); at != std::string::npos; at = log.find("Degd:", at + 1)) {
        degd.push_back(std::stod(log.substr(at + 5, 10)));
    }
    return degd;
}

double Mean(const std::vector<double>& v, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += v[i];
    return sum / static_cast<double>(to - from);
}

// The expected degree-days above 5.56 C of a year drawn from normal months with the means
// shifted by `shift`: the sum of days times E[max(0, T - 5.56)] per month.
double ExpectedDegreeDays(const std::vector<double>& mean, const std::vector<double>& sd, double shift)
{
    const double days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double degd = 0;
    for (int m = 0; m < 12; ++m) {
        const double d = mean[m] + shift - 5.56;
        const double z = d / sd[m];
        const double cdf = 0.5 * std::erfc(-z / std::sqrt(2.0));
        const double pdf = std::exp(-0.5 * z * z) / std::sqrt(2 * M_PI);
        degd += days[m] * (d * cdf + sd[m] * pdf);
    }
    return degd;
}

// The examples' bare-ground record alone, with a Log.txt table every year.
std::string BareGroundEveryYear()
{
    std::string text = ReadFileText(kExamples + "/southern_quebec.run");
    text = text.substr(0, text.find("NorthernHardwood"));
    const std::string control = "101 0 0 300 10 50 0";
    EXPECT_NE(text.find(control), std::string::npos);
    return WriteScratchFile("bare.run", text.replace(text.find(control), control.size(), "101 0 0 300 10 1 0"));
}

}  // namespace

// The values a run drew, given back as a series (record by record, in calendar years), give the
// same files byte for byte, as do trends of 0; the same series without its record column
// serves record 1's weather to record 2 too, which changes that record.
TEST(ClimateOptions, TheDrawnWeatherAsASeriesReproducesTheRun)
{
    const std::string root = MakeScratchDir();
    const std::vector<YearSeen> seen = RunSeeing(kRunFile, root + "/seen");
    ASSERT_EQ(seen.size(), 60u);
    ASSERT_NE(seen[31].temp, seen[1].temp);  // the records' streams part after year 1
    ASSERT_EQ(Cli({"run", kRunFile, "-q", "-o", root + "/plain"}).status, 0);
    const auto plain = SimulatedFiles(root + "/plain");
    EXPECT_EQ(SimulatedFiles(root + "/seen"), plain);

    const std::string byRecord = SeriesFile(seen, true, 1950);
    struct Case {
        const char* what;
        std::vector<std::string> options;
        bool same;
    };
    const Case cases[] = {
        {"series of the draws", {"--climate", byRecord, "--climate-first-year", "1950"}, true},
        {"zero trends", {"--warming", "0", "--precipitation-change", "0", "--trend-from-year", "3"}, true},
        {"one series for every record", {"--climate", SeriesFile(seen, false, 1)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = root + "/" + c.what;
        std::vector<std::string> args = {"run", kRunFile, "-q", "-o", dir};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliResult r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto files = SimulatedFiles(dir);
        if (c.same) {
            ASSERT_EQ(files.size(), plain.size());
            for (const auto& [name, text] : plain) EXPECT_TRUE(files.at(name) == text) << name;
        } else {
            EXPECT_NE(files.at("Log.txt"), plain.at("Log.txt"));
            // Record 1's own part of the log, up to record 2's first table, stays.
            const std::string& log = files.at("Log.txt");
            const size_t second = plain.at("Log.txt").find("Simulation year:    10", 100);
            EXPECT_EQ(log.substr(0, second), plain.at("Log.txt").substr(0, second));
        }
    }
}

// +3 C per 100 years over the examples' 300-year bare-ground run: the degree-days of the first
// and the last decade move by what the shifted normals predict, those of the stationary run do
// not; the degree-day factor of every species is the one of the year's degree-days, so a
// boreal species loses its warmth and a southern one gains.
TEST(ClimateOptions, WarmingRaisesTheDegreeDaysAndTheSpeciesFactorsFollow)
{
    const std::string root = MakeScratchDir();
    const std::string runFile = BareGroundEveryYear();
    RunSeeing(runFile, root + "/stationary");
    const std::vector<YearSeen> warm = RunSeeing(runFile, root + "/warm", ClimateTrend{3, 0, 1});
    const std::vector<double> still = LoggedDegreeDays(ReadFileText(root + "/stationary/Log.txt"));
    const std::vector<double> warmer = LoggedDegreeDays(ReadFileText(root + "/warm/Log.txt"));
    ASSERT_EQ(still.size(), 300u);
    ASSERT_EQ(warmer.size(), 300u);
    ASSERT_EQ(warm.size(), 300u);

    const std::vector<double> mean = {-9.7, -7.7, -2.0, 6.4, 13.4, 18.6, 21.2, 20.1, 15.5, 8.5, 2.1, -5.4};
    const std::vector<double> sd = {3.1, 2.8, 2.3, 1.5, 1.5, 1.1, 0.9, 1.0, 1.1, 1.2, 1.5, 2.6};
    // The mean warming of years 1-10 and 291-300: 3 (y - 1) / 100 at y = 5.5 and 295.5.
    const double first = ExpectedDegreeDays(mean, sd, 0.135);
    const double last = ExpectedDegreeDays(mean, sd, 8.835);
    const double stationary = ExpectedDegreeDays(mean, sd, 0);
    // A decade's mean degree-days scatter by about 35 around their expectation.
    EXPECT_NEAR(Mean(still, 0, 10), stationary, 120);
    EXPECT_NEAR(Mean(still, 290, 300), stationary, 120);
    EXPECT_NEAR(Mean(warmer, 0, 10), first, 120);
    EXPECT_NEAR(Mean(warmer, 290, 300), last, 120);
    EXPECT_NEAR(Mean(warmer, 290, 300) - Mean(warmer, 0, 10), last - first, 170);
    EXPECT_GT(last - first, 2000);

    double borealThen = 0, borealNow = 0, southernThen = 0, southernNow = 0;
    for (size_t i = 0; i < warm.size(); ++i) {
        const YearSeen& y = warm[i];
        for (int k = 1; k <= 37; ++k) {
            // The log shows the degree-days to 0.1: the factor moves by less than 1e-3 for that.
            EXPECT_NEAR(y.degdFact[k], DegdFactor(warmer[i], y.degdMin[k], y.degdMax[k]), 1e-3) << y.year << " " << k;
        }
        if (i < 10) borealThen += y.degdFact[5] / 10, southernThen += y.degdFact[32] / 10;
        if (i >= 290) borealNow += y.degdFact[5] / 10, southernNow += y.degdFact[32] / 10;
    }
    ASSERT_EQ(warm[0].degdMax[5], 2500);  // species 5: 600 to 2500 degree-days
    ASSERT_EQ(warm[0].degdMax[32], 5500);  // species 32: 1300 to 5500
    EXPECT_GT(borealThen, 0.5);
    EXPECT_EQ(borealNow, 0);
    EXPECT_GT(southernNow, southernThen + 0.1);
}

// Before the start year the trend is a spin-up: the run is the stationary one up to that year
// and warmer after it.
TEST(ClimateOptions, TheTrendStartsAtItsStartYear)
{
    const std::string root = MakeScratchDir();
    ASSERT_EQ(Cli({"run", kRunFile, "-q", "-o", root + "/plain"}).status, 0);
    ASSERT_EQ(
        Cli({"run", kRunFile, "-q", "-o", root + "/late", "--warming", "30", "--trend-from-year", "20"}).status,
        0);
    const std::string plain = ReadFileText(root + "/plain/Log.txt");
    const std::string late = ReadFileText(root + "/late/Log.txt");
    const size_t year30 = plain.find("Simulation year:    30");
    ASSERT_NE(year30, std::string::npos);
    EXPECT_EQ(late.substr(0, year30), plain.substr(0, year30));
    const std::vector<double> still = LoggedDegreeDays(plain);
    const std::vector<double> warmer = LoggedDegreeDays(late);
    ASSERT_EQ(still.size(), 6u);  // years 10, 20, 30 of each record
    for (size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(warmer[i], still[i]) << i;
    for (size_t i : {2u, 5u}) EXPECT_GT(warmer[i], still[i] + 200) << i;  // 3 C warmer means
}

// A malformed series file stops `run` before any report is written and `check` with the same
// line; a good one is summed up by `check`. Options that need others or a number are refused.
TEST(ClimateOptions, AMalformedSeriesStopsTheRunBeforeItStarts)
{
    const std::string root = MakeScratchDir();
    const std::string bad = WriteScratchFile(
        "bad.csv", "record,year,month,temperature_c,precipitation_cm\n1,1,1,-9,7\n3,1,1,-9,7\n");
    const std::string message = "Error in climate file " + bad +
                                ", line 3: record must be a record of the run file, from 1 to 2, found '3'\n";
    CliResult r = Cli({"run", kRunFile, "-q", "-o", root + "/out", "--climate", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, " " + message);  // the run's error lines keep their leading blank
    EXPECT_TRUE(!fs::exists(root + "/out") || fs::is_empty(root + "/out"));
    r = Cli({"check", kRunFile, "--climate", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message);

    const std::string good = WriteScratchFile(
        "good.csv", "year,month,temperature_c,precipitation_cm\n1951,1,-9,7\n1951,2,-8,6\n1960,7,21,8\n");
    r = Cli({"check", kRunFile, "--climate", good, "--climate-first-year", "1951"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nclimate file " + good + ": 3 months in 2 years (1951 to 1960)\n"), std::string::npos)
        << r.out;

    // A series file that cannot be read is named with the reason, as the other inputs are.
    const std::string missing = root + "/absent.csv";
    for (const auto& [file, reason] : {std::pair{missing, "No such file or directory"}, std::pair{root, "Is a directory"}}) {
        for (const char* command : {"run", "check"}) {
            SCOPED_TRACE(std::string(command) + " " + reason);
            std::vector<std::string> args = {command, kRunFile, "--climate", file};
            if (command == std::string("run")) args.insert(args.end(), {"-q", "-o", root + "/unread"});
            r = Cli(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "quarn " + std::string(command) + ": cannot read the climate file " + file + ": " + reason +
                                 "\n");
            EXPECT_FALSE(fs::exists(root + "/unread"));
        }
    }

    struct Refused {
        std::vector<std::string> options;
        const char* says;
    };
    const Refused refused[] = {
        {{"--climate-first-year", "1950"}, "--climate-first-year requires --climate"},
        {{"--climate", good, "--climate-first-year", "y1950"},
         "--climate-first-year: must be a whole number from -1000000 to 1000000, not y1950"},
        {{"--warming", "nan"}, "--warming: must be a finite decimal number, not nan"},
        {{"--warming", "3C"}, "--warming: must be a finite decimal number, not 3C"},
        {{"--precipitation-change", "inf"}, "--precipitation-change: must be a finite decimal number, not inf"},
        {{"--trend-from-year", "0"}, "--trend-from-year: must be a whole number from 1 to 1000000000, not 0"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"run", kRunFile, "-q", "-o", root + "/refused"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        r = Cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(root + "/refused"));
    }
}

// A series none of whose months fell within the simulated years is said after the run: most
// likely calendar years without --climate-first-year. The bundled synthetic series reads.
TEST(ClimateOptions, SaysWhenNoMonthOfTheSeriesWasUsed)
{
    const std::string root = MakeScratchDir();
    const std::string series = kExamples + "/climate/synthetic_1950_2020.csv";
    const std::string unused = "quarn run: no month of the climate file " + series +
                               " fell within the simulated years (its years were read as simulated years: give "
                               "--climate-first-year for calendar years)\n";
    CliResult r = Cli({"run", kRunFile, "-q", "-o", root + "/calendar", "--climate", series});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, unused);
    // Every mode of an ensemble says it once for the whole run (a shard for its own units).
    const std::vector<std::string> modes[] = {{"--jobs", "2"}, {"--replicates", "2"}, {"--replicates", "2", "--shard", "1/2"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.back());
        std::vector<std::string> args = {"run", kRunFile, "-q", "-o", MakeScratchDir() + "/ens", "--climate", series};
        args.insert(args.end(), mode.begin(), mode.end());
        const CliResult ensemble = Cli(args);
        EXPECT_EQ(ensemble.status, 0) << ensemble.err;
        EXPECT_EQ(ensemble.err, unused);
        args.insert(args.end(), {"--climate-first-year", "1950"});
        args[4] = MakeScratchDir() + "/used";
        EXPECT_EQ(Cli(args).err, "");
    }
    r = Cli({"run", kRunFile, "-q", "-o", root + "/used", "--climate", series, "--climate-first-year", "1950"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(SimulatedFiles(root + "/used").at("Log.txt"), SimulatedFiles(root + "/calendar").at("Log.txt"));

    r = Cli({"check", kExamples + "/southern_quebec.run", "--climate", series, "--climate-first-year", "1950"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nclimate file " + series + ": 852 months in 71 years (1950 to 2020)\n"), std::string::npos)
        << r.out;
}
