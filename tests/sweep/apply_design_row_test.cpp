// A design row applied to a record's text: a row repeating the record's own values gives back
// the same bytes for every record of the golden cases' and the examples' run files; a changed
// value replaces exactly its token; the rows that cannot apply are refused with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "taxon_library/record_taxa.h"
#include "taxon_library/taxon_names.h"
#include "taxon_library/taxon_parameters.h"
#include "support/test_support.h"
#include "sweep/design.h"
#include "sweep/sweep_parameters.h"

namespace {

const std::string kSource = std::string(QUARN_TEST_DATA) + "/../..";

std::vector<std::string> RunFiles()
{
    std::vector<std::string> files{kSource + "/examples/southern_quebec.run"};
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/tests/golden")) {
        if (!entry.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(entry.path() / "work")) {
            if (file.path().extension() == ".run") files.push_back(file.path().string());
        }
    }
    return files;
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// The tokens of the header, control, location, light and soil lines of a record whose species
// lines begin on line `speciesLine`: in these files each of those lines stands on a line of its
// own, ten lines above the first species line.
std::vector<std::string> HeadTokens(const std::string& text, int speciesLine)
{
    std::istringstream in(text);
    std::string head;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (number >= speciesLine - 10 && number < speciesLine - 5) head += line + "\n";
    }
    return Tokens(head);
}

Design Read(const std::string& csv)
{
    Design d = ReadDesignCsv("design.csv", csv);
    EXPECT_FALSE(d.HasErrors()) << (d.messages.empty() ? "" : d.messages[0].text);
    return d;
}

const std::string kTwoPlots = kSource + "/tests/golden/two_plots/work/two_plots.run";

}  // namespace

TEST(ApplyDesignRow, RowOfTheRecordsOwnValuesGivesTheSameText)
{
    const std::vector<std::string> files = RunFiles();
    ASSERT_GE(files.size(), 5u);
    for (const std::string& file : files) {
        const std::string text = ReadFileText(file);
        for (int record = 1;; ++record) {
            const RecordSpecies rec = SpeciesOfRecord(text, record);
            if (!rec.problem.empty()) {
                ASSERT_GT(record, 1) << file << ": " << rec.problem;
                break;
            }
            SCOPED_TRACE(file + " record " + std::to_string(record));
            // Every site value and every numeric parameter of the first and the last species,
            // written in their shortest form ("1" for "1.0"), as a maker writes them.
            std::string header = "row";
            std::string row = "same";
            for (const RecordParameter& p : kSiteParameters) header += std::string(",site.") + p.name;
            const std::vector<std::string> recTokens = HeadTokens(text, rec.species.front().line);
            ASSERT_EQ(recTokens.size(), 25u);
            ASSERT_EQ(recTokens[0], rec.plotname);
            for (const RecordParameter& p : kSiteParameters) {
                row += ',';
                row += ShortestDecimal(std::stod(recTokens[static_cast<size_t>(p.token)]));
            }
            for (const LibrarySpecies* sp : {&rec.species.front(), &rec.species.back()}) {
                for (int p = 0; p < kSpecCode; ++p) {
                    header.append(",").append(LibrarySpeciesName(sp->number, 2)).append(".").append(kSpeciesParameters[p].name);
                    row += ',';
                    row += ShortestDecimal(sp->values[p]);
                }
            }
            const Design d = ReadDesignCsv("same.csv", header + "\n" + row + "\n");
            ASSERT_FALSE(d.HasErrors()) << d.messages[0].text;
            const AppliedRow applied = ApplyDesignRow(text, record, d, 0, {});
            ASSERT_TRUE(applied.problem.empty()) << applied.problem;
            EXPECT_TRUE(applied.text == text);
        }
    }
}

TEST(ApplyDesignRow, ChangedValuesReplaceTheirTokensOnly)
{
    const std::string text = ReadFileText(kTwoPlots);
    const Design d = Read(
        "row,Sugar_maple.GrowthRate,site.FieldCap,Bouleau_jaune.DegdMax,climate.warming,climate.trend_from_year\n"
        "a,150.5,25,2500,2.5,10\n");
    ClimateTrend base;
    base.precipitationChange = 7;
    for (const int record : {1, 2}) {
        SCOPED_TRACE(record);
        const AppliedRow applied = ApplyDesignRow(text, record, d, 0, base);
        ASSERT_TRUE(applied.problem.empty()) << applied.problem;
        EXPECT_EQ(applied.trend.warming, 2.5);
        EXPECT_EQ(applied.trend.precipitationChange, 7);
        EXPECT_EQ(applied.trend.fromYear, 10);
        // Only Sugar_maple's GrowthRate changes, "150" -> "150.5": FieldCap 25 and Yellow_birch's
        // DegdMax 2500 are the record's own values.
        ASSERT_EQ(applied.text.size(), text.size() + 2);
        const std::vector<std::string> before = Tokens(text);
        const std::vector<std::string> after = Tokens(applied.text);
        ASSERT_EQ(before.size(), after.size());
        std::vector<size_t> differ;
        for (size_t k = 0; k < before.size(); ++k) {
            if (before[k] != after[k]) differ.push_back(k);
        }
        ASSERT_EQ(differ.size(), 1u);
        EXPECT_EQ(before[differ[0]], "150");
        EXPECT_EQ(after[differ[0]], "150.5");
        EXPECT_EQ(before[differ[0] - 5], "8");  // the SpecNum of the line
        // Only the line of that record changed: the other record's text is kept.
        const size_t at = applied.text.find("150.5");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(applied.text.substr(0, at), text.substr(0, at));
        EXPECT_EQ(applied.text.substr(at + 5), text.substr(at + 3));
        EXPECT_EQ(std::count(applied.text.begin(), applied.text.end(), '\n'), std::count(text.begin(), text.end(), '\n'));
    }
}

TEST(ApplyDesignRow, RefusesRowsTheRecordCannotRun)
{
    const std::string text = ReadFileText(kTwoPlots);
    const struct {
        const char* design;
        int record;
        const char* says;
    } cases[] = {
        {"Beech.GrowthRate\n150\n", 1, "record 1 (BareGround) has no line for species Beech (column Beech.GrowthRate): it holds 8 species"},
        {"Hetre_a_grandes_feuilles.GrowthRate\n150\n", 2, "record 2 (MatureHardwood) has no line for species Beech"},
        {"Sugar_maple.DegdMax\n1100\n", 1, "Sugar_maple: DegdMax must be a number of degree-days at least 1 above DegdMin"},
        {"Sugar_maple.HtShape,Sugar_maple.HtMax\n5,200\n", 1, "the height curve must stay above 0 m up to DbhMax"},
        {"site.ShadowHt\n1000\n", 2, "makes the plot's shading area too large for the tables"},
        {"site.FieldCap\n20\n", 3, "the run file holds 2 plot records, not a record 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.design);
        const AppliedRow applied = ApplyDesignRow(text, c.record, Read(c.design), 0, {});
        EXPECT_NE(applied.problem.find(c.says), std::string::npos) << applied.problem;
        EXPECT_TRUE(applied.text.empty());
    }
}
