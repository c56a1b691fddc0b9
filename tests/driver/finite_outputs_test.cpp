// Records at the edges of what the reader accepts: every year of them stays finite, and no
// report ever shows "nan" or "inf". Each case once printed one of them, or is the corner of a
// range that keeps them away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "driver/small_record.h"
#include "driver/year_run.h"
#include "text_reports/year_reports.h"

namespace {

const std::vector<std::FILE* TextReports::*> kReports = {
    &TextReports::EchoFile,      &TextReports::TracerFile,    &TextReports::PunchFile,     &TextReports::PrintFile,
    &TextReports::ProfileFile,   &TextReports::LogFile,       &TextReports::LogExcelFile,  &TextReports::LeafAreaFile,
    &TextReports::RegenFile,     &TextReports::TempOutFile,   &TextReports::TreeListFile,  &TextReports::NdeadFile,
    &TextReports::BasalAreaFile, &TextReports::SizeClassFile, &TextReports::PlotListFile,  &TextReports::PlotNoteFile};

// Reads `text` (one record), runs up to `years` of it and checks the state after every year
// and every report at the end.
void ExpectFiniteRun(const std::string& text, int years)
{
    ReadOutcome r = ReadRecords(text);
    ASSERT_FALSE(r.inputError) << r.line << ": " << r.sentence;
    ASSERT_FALSE(r.runFailure) << r.failure;
    ModelState& st = r.st();
    ASSERT_EQ(st.stoprun, 0);
    WritePlotTraceHeaders(Reports(st).LogExcelFile, Reports(st).RegenFile);
    for (st.kyr = 1; st.kyr <= years && st.kyr <= st.nyears; ++st.kyr) {
        RunYear(st, Outputs(st));
        bool finite = std::isfinite(st.SoilWater) && std::isfinite(st.StandBiomass) && std::isfinite(st.StandLai);
        for (int i = 1; i <= st.ntrees; ++i) {
            finite = finite && std::isfinite(st.dbh[i]) && st.dbh[i] > 0 && std::isfinite(st.CrownBase[i]) &&
                     std::isfinite(st.CrownWidth[i]) && std::isfinite(st.NatMortFact[i]);
        }
        for (int k = 1; k <= kLayers; ++k) finite = finite && std::isfinite(st.AvailLight[k]);
        ASSERT_TRUE(finite) << "year " << st.kyr;
    }
    for (size_t f = 0; f < kReports.size(); ++f) {
        const std::string report = FileText(Reports(st).*kReports[f]);
        for (const char* word : {"nan", "inf"}) {
            const size_t at = report.find(word);
            EXPECT_EQ(at, std::string::npos)
                << "report " << f << ": ..." << report.substr(at < 300 ? 0 : at - 300, 320);
        }
    }
}

// The small record over `years` years with the given tokens replaced.
struct Change {
    int line;
    int index;  // 0: every token of the line but its identifier, or every month of a climate line
    std::string token;
};

std::string Changed(const std::vector<Change>& changes, int years)
{
    std::string text = ReplaceToken(SmallRecord(), 2, 4, std::to_string(years));
    for (const Change& c : changes) {
        if (c.index > 0) {
            text = ReplaceToken(text, c.line, c.index, c.token);
            continue;
        }
        for (int m = 1; m <= 12; ++m) text = ReplaceToken(text, c.line, m, c.token);
    }
    return text;
}

// A record of all 37 catalogue species sharing one set of parameters, each with trees of the
// given diameters.
std::string AllSpecies(const std::string& DbhMax, const std::string& HtMax, const std::string& HtShape,
                       const std::string& GrowthRate, const std::vector<std::string>& diameters, int years)
{
    std::vector<std::string> species;
    std::vector<std::string> trees;
    for (int k = 1; k <= 37; ++k) {
        species.push_back("307 " + std::to_string(k) + " 300 " + DbhMax + " " + HtMax + " " + HtShape + " " +
                          GrowthRate + " 1000 2000 " + std::to_string(1 + k % 5) + " " + std::to_string(1 + k % 4) +
                          " " + std::to_string(1 + k % 3) + " " + std::to_string(1 + k % 4) + " 1.0 0.025 100 0.3 S" +
                          std::to_string(k));
        for (const std::string& d : diameters) {
            trees.push_back("308 " + std::to_string(trees.size() + 1) + " S" + std::to_string(k) + " " + d);
        }
    }
    const std::string text = ReplaceLines(ReplaceLines(SmallRecord(), 15, 19, trees), 11, 13, species);
    return ReplaceToken(text, 2, 4, std::to_string(years));
}

}  // namespace

TEST(FiniteOutputs, ExtremeClimateSoilAndSite)
{
    const std::vector<std::vector<Change>> cases = {
        {{7, 0, "60"}, {8, 0, "10"}},                    // hot months at the top of the draws
        {{7, 0, "60"}, {7, 1, "-60"}, {8, 0, "10"}},     // one cold month among hot ones
        {{7, 0, "-60"}},                                 // frozen all year: no degree-days at all
        {{7, 0, "-60"}, {11, 8, "0"}, {11, 9, "1"}},     // ... with the narrowest degree-day range
        {{11, 8, "99999"}, {11, 9, "100000"}},
        {{9, 0, "1000"}, {10, 0, "1000"}},               // wettest months
        {{9, 0, "0"}, {10, 0, "1000"}},                  // rain from the deviation alone
        {{9, 0, "0"}, {10, 0, "0"}},                     // no rain ever
        {{5, 2, "0"}, {5, 3, "1000"}},                   // field capacity below the wilting point
        {{5, 2, "1000"}, {5, 3, "0"}, {5, 4, "0"}},      // no fertility
        {{5, 4, "1000"}},
        {{1, 4, "1"}},                                   // the smallest plot
        {{1, 4, "1000000"}, {4, 5, "0"}},                // the largest plot, no shadow
        {{4, 2, "1.5707963267948963"}},                  // sun at the zenith but for one ulp
        {{4, 2, "0.01"}, {4, 5, "0"}},                   // sun near the horizon
        {{3, 3, "-1e300"}, {3, 4, "1e300"}, {4, 3, "1e300"}, {4, 4, "-1e300"}},  // echoed only
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectFiniteRun(Changed(cases[i], 15), 15);
    }
}

TEST(FiniteOutputs, ExtremeSpeciesParameters)
{
    const std::vector<std::vector<Change>> cases = {
        {{11, 7, "500"}, {11, 5, "137.001"}},             // fastest growth on the flattest curve
        {{11, 7, "500"}, {12, 7, "500"}, {13, 7, "500"}},
        {{11, 5, "20000"}, {11, 6, "0"}},                 // tallest trees, straight height curve
        {{11, 6, "2.05"}},                                // the steepest curve BOJ keeps above 0 m
        {{11, 4, "1000"}, {12, 4, "1000"}},
        {{13, 4, "9.67"}},                                // EPB's tree at 1.5 times its DbhMax
        {{15, 4, "0.1"}, {16, 4, "90"}},                  // the thinnest tree and the widest BOJ
        {{11, 3, "1e-300"}, {12, 3, "1e300"}},            // AgeMax
        {{11, 14, "1e6"}, {12, 14, "1e6"}, {11, 16, "1e6"}, {12, 16, "1e6"}},
        {{11, 16, "1e-300"}, {12, 16, "0"}, {11, 15, "1e308"}},  // tiny seed zone, huge RegenScale
        {{11, 17, "-1e300"}, {12, 17, "1e300"}, {11, 11, "2147483647"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectFiniteRun(Changed(cases[i], 15), 15);
    }

    // A tree of species 26 (CET) of 1 cm has a crown base above its top; the share of
    // the leaf area above its single slice once came out of a negative depth as NaN.
    {
        std::vector<std::string> species;
        for (int k = 1; k <= 26; ++k) {
            species.push_back("307 " + std::to_string(k) + " 300 60 2500 1 170 1000 2000 " + std::to_string(1 + k % 5) +
                              " " + std::to_string(1 + k % 4) + " " + std::to_string(1 + k % 3) + " " +
                              std::to_string(1 + k % 4) + " 1.0 0.025 100 0.3 S" + std::to_string(k));
        }
        const std::string text = ReplaceLines(ReplaceLines(SmallRecord(), 15, 19, {"308 1 S26 1"}), 11, 13, species);
        ExpectFiniteRun(text, 5);
    }

    // Every species-keyed equation at the corners of the ranges, with the thinnest tree, a
    // small one and trees at and beyond the largest diameter.
    struct Corner { const char* DbhMax; const char* HtMax; const char* HtShape; const char* GrowthRate; };
    const Corner corners[] = {
        {"3", "137.001", "1", "500"},  {"3", "20000", "1", "500"},  {"1000", "20000", "0", "500"},
        {"1000", "137.001", "10", "500"}, {"60", "2500", "1", "170"}, {"3", "500", "1.3", "500"},
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(std::string(c.DbhMax) + " " + c.HtMax + " " + c.HtShape + " " + c.GrowthRate);
        const double widest = 1.5 * std::stod(c.DbhMax);
        ExpectFiniteRun(AllSpecies(c.DbhMax, c.HtMax, c.HtShape, c.GrowthRate,
                                   {"0.1", "0.5", "1", c.DbhMax, std::to_string(widest)}, 5),
                        5);
    }
}

TEST(FiniteOutputs, VeryDenseStandsWhoseCrownsHaveNoLength)
{
    // About 100,000 stems per hectare: the crown-length equation gives exactly 0, and the one
    // slice of such a crown lies at depth 0 / 0. Its leaf share above is 0, so the slice holds
    // the crown's whole share and the light profile stays a number. The fuzz seeds themselves.
    for (const char* name : {"dense_4000_saplings_400m2.run", "dense_40_trees_3m2.run", "dense_194_trees_1m2.run"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFileText(std::string(QUARN_TEST_DATA) + "/../fuzz/corpus/whole_run/" + name);
        ASSERT_FALSE(text.empty());
        ExpectFiniteRun(text, 3);
    }
}
