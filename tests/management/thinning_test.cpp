// Thinning interventions: which trees a record takes in each mode and order, the basal-area
// rule with its margin, the block structure of the file, the console and TempOut.txt lines,
// the open-failure wait and the messages that stop a run on a malformed file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "state/input_error.h"
#include "interventions/intervention_file.h"
#include "management/name_lookup.h"
#include "driver/year_run.h"
#include "support/test_support.h"

namespace {
// Plot 1 of 1 ha at year 0 (so a tree's basal area is (d/200)^2 pi m2/ha), English names, and
// an intervention file with the given text.
std::unique_ptr<TestPlot> ThinPlot(const std::string& fileText)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.plotnum = 1;
    st.kyr = 0;
    st.PlotArea = 10000;
    st.PlotAreaHa = 1;
    st.nmax = 1000;
    Interventions(st).fileName = WriteScratchFile("Thinning.txt", fileText);
    return plot;
}

void AddTree(ModelState& st, int id, int sp, double d)
{
    const int it = ++st.ntrees;
    st.TreeID[it] = id;
    st.TreeSpec[it] = sp;
    st.dbh[it] = d;
}

// TreeIDs of the removal lines of the console, in the order printed.
std::vector<int> RemovedIds(const std::string& console)
{
    std::vector<int> ids;
    const std::regex line(R"((\d+): TreeID = (-?\d+), Index = (\d+) \n)");
    for (auto m = std::sregex_iterator(console.begin(), console.end(), line); m != std::sregex_iterator();
         ++m) {
        ids.push_back(std::stoi((*m)[2]));
    }
    return ids;
}

std::string OneBlock(const std::string& record) { return "Cut 1 0\n" + record + "\nzzz\n"; }

// Yellow birches 101..105 of 20, 10, 30, 10 and 25 cm and a white birch 201 of 15 cm.
void FiveBirches(ModelState& st)
{
    AddTree(st, 101, 1, 20);
    AddTree(st, 102, 1, 10);
    AddTree(st, 103, 1, 30);
    AddTree(st, 104, 1, 10);
    AddTree(st, 105, 1, 25);
    AddTree(st, 201, 2, 15);
}
}  // namespace

TEST(SpeciesByName, FindsNamesOfTheReportLanguageOnly)
{
    struct Case {
        const char* name;
        int lang;
        int sp;
    };
    const Case cases[] = {
        {"Yellow_birch", 1, 1},        {"Bouleau_jaune", 2, 1}, {"American_elm", 1, 37},
        {"Sorbier_d'Amerique", 2, 13}, {"American_ash", 1, 13}, {"Erable_\xe0_\xe9pis", 2, 5},
        {"Bouleau_jaune", 1, 0},       {"Yellow_birch", 2, 0},  {"yellow_birch", 1, 0},
        {"Yellow_birch", 3, 0},        {"xxx", 1, 0},           {"Erable_a_epis", 2, 0},
        {"Peuplir_baumier", 2, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SpeciesByName(c.name, c.lang), c.sp);
    }
}

TEST(Thinning, ReadsTheIntegerAndRealFormsOfFormattedInput)
{
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    const IntCase ints[] = {
        {"30", true, 30},
        {"+30", true, 30},
        {"-7", true, -7},
        {"036", true, 30},
        {"0x1e", true, 30},
        {"0X1E", true, 30},
        {"-0x10", true, -16},
        {"0", true, 0},
        {"00", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"0x7fffffff", true, 2147483647},
        {"", false, 0},
        {"+", false, 0},
        {"0x", false, 0},
        {"08", false, 0},
        {"1.5", false, 0},
        {"12a", false, 0},
        {"2147483648", false, 0},
        {"0x80000000", false, 0},
        {"abc", false, 0},
        {"--1", false, 0},
        {"0xg", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        const std::optional<int> v = ParseScanInt(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*v, c.value);
        }
    }
    struct RealCase {
        const char* text;
        bool ok;
        float value;
    };
    const RealCase reals[] = {
        {"2", true, 2.0f},
        {"12.5", true, 12.5f},
        {".5", true, 0.5f},
        {"5.", true, 5.0f},
        {"1e1", true, 10.0f},
        {"-0.5", true, -0.5f},
        {"0.1", true, 0.1f},
        {"+3E-1", true, 0.3f},
        {"16777217", true, 16777216.0f},  // rounded once to single precision
        {"nan", false, 0},
        {"inf", false, 0},
        {"0x1p3", false, 0},
        {"1e", false, 0},
        {"1.2.3", false, 0},
        {"", false, 0},
        {"1e39", false, 0},
        {"12cm", false, 0},
        {".", false, 0},
        {"-", false, 0},
    };
    for (const RealCase& c : reals) {
        SCOPED_TRACE(c.text);
        const std::optional<float> v = ParseSingle(c.text);
        ASSERT_EQ(v.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(*v, c.value);
        }
    }
}

// Percent 100 takes every candidate, so the removal lines show the order of each mode.
TEST(Thinning, ModesAndOrdersChooseTreesBySize)
{
    struct Case {
        const char* record;
        std::vector<int> removed;
    };
    const Case cases[] = {
        {"Yellow_birch 100 0 0 0 0", {102, 104, 101, 105, 103}},  // smallest first, ties in list order
        {"Yellow_birch 100 1 0 0 0", {103, 105, 101, 102, 104}},  // largest first, ties in list order
        {"Yellow_birch 100 2 0 10 25", {102, 104, 101, 105}},     // window, bounds inclusive
        {"Yellow_birch 100 2 1 10 25", {105, 101, 102, 104}},
        {"Yellow_birch 100 2 7 10 25", {101, 102, 104, 105}},     // window in list order
        {"Yellow_birch 100 2 0 10.5 19.5", {}},                   // empty window
        {"Yellow_birch 100 5 0 0 0", {101, 102, 103, 104, 105}},  // any other mode: list order
        {"Yellow_birch 100 -1 1 0 0", {101, 102, 103, 104, 105}},
        {"Yellow_birch 0 0 0 0 0", {}},
        {"Yellow_birch -5 1 0 0 0", {}},
        {"White_birch 0144 0x0 0 0 0", {201}},  // 0144 is 100 in octal
        {"Bouleau_jaune 100 0 0 0 0", {}},      // French name in an English run
        {"Red_maple 100 0 0 0 0", {}},          // no tree of the species
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto plot = ThinPlot(OneBlock(c.record));
        ModelState& st = **plot;
        FiveBirches(st);
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(RemovedIds(plot->console.str()), c.removed);
    }
}

// A tree goes while the basal area removed, counting it, stays below the target + 0.001 m2/ha;
// the first tree past that ends the record, and no smaller tree is tried after it.
TEST(Thinning, StopsAtTheFirstTreePastTheTargetWithItsMargin)
{
    struct Case {
        std::vector<double> dbhs;  // yellow birches 101, 102, ...
        const char* record;
        std::vector<int> removed;
    };
    const Case cases[] = {
        // Two trees of 0.031416 m2/ha: 49 % aims at 0.030788, within the margin of the first.
        {{20, 20}, "Yellow_birch 50 0 0 0 0", {101}},     {{20, 20}, "Yellow_birch 49 0 0 0 0", {101}},
        {{20, 20}, "Yellow_birch 45 0 0 0 0", {}},        {{20, 20}, "Yellow_birch 100 0 0 0 0", {101, 102}},
        {{10, 30}, "Yellow_birch 20 0 0 0 0", {101}},     {{10, 30}, "Yellow_birch 20 1 0 0 0", {}},
        {{30, 10, 20}, "Yellow_birch 70 1 0 0 0", {101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto plot = ThinPlot(OneBlock(c.record));
        ModelState& st = **plot;
        for (size_t k = 0; k < c.dbhs.size(); ++k) AddTree(st, 101 + static_cast<int>(k), 1, c.dbhs[k]);
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(RemovedIds(plot->console.str()), c.removed);
    }
}

// The running sum of the removed basal area is built like the total, so percent 100 takes every
// tree of the species whatever the rounding of the single-precision sums.
TEST(Thinning, PercentHundredTakesEveryTreeOfTheSpecies)
{
    for (const char* record :
         {"Yellow_birch 100 0 0 0 0", "Yellow_birch 100 1 0 0 0", "Yellow_birch 100 2 3 0 500"}) {
        SCOPED_TRACE(record);
        auto plot = ThinPlot(OneBlock(record));
        ModelState& st = **plot;
        for (int k = 1; k <= 400; ++k)
            AddTree(st, k, k % 7 == 0 ? 2 : 1, 0.5 + std::fmod(k * 7.31, 91.7) / 3);
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(RemovedIds(plot->console.str()).size(), 400u - 400 / 7);
    }
}

// One block, traced: candidates with their single-precision diameters, the progress line of
// the removed tree (cum, target, fraction, total) and its removal line; the tree is marked -3.
TEST(Thinning, TracesCandidatesAndReportsTheRemovals)
{
    auto plot = ThinPlot("Cut 1 0\nYellow_birch 80 1 0 0 0\nzzz\n");
    ModelState& st = **plot;
    AddTree(st, 101, 1, 33.3333333333);
    AddTree(st, 102, 2, 10);
    AddTree(st, 103, 1, 20);
    RunStep(st, YearStep::thinning, Outputs(st));
    EXPECT_EQ(FileText(Reports(st).TempOutFile), "\n 33.333332 1.000000\n 20.000000 3.000000");
    // BA(33.333332) = 0.087266; total 0.118682; target 0.8 x total = 0.094946.
    EXPECT_EQ(plot->console.str(),
              "\n Thinning: Cut 1 0 \n"
              "0.087266 0.094946 0.800000 0.118682 \n"
              "1: TreeID = 101, Index = 1 \n");
}

// Records of one block all choose from the list as the block found it: a tree taken by two
// records is listed twice.
TEST(Thinning, TreeTakenByTwoRecordsIsListedTwice)
{
    auto plot = ThinPlot("Cut 1 0\nYellow_birch 100 0 0 0 0\nYellow_birch 100 1 0 0 0\nz\n");
    ModelState& st = **plot;
    AddTree(st, 101, 1, 10);
    AddTree(st, 102, 1, 20);
    AddTree(st, 103, 2, 15);
    RunStep(st, YearStep::thinning, Outputs(st));
    const std::string console = plot->console.str();
    EXPECT_NE(console.find("1: TreeID = 101, Index = 1 \n2: TreeID = 102, Index = 2 \n"
                           "3: TreeID = 102, Index = 2 \n4: TreeID = 101, Index = 1 \n"),
              std::string::npos);
    // ... but leaves the stand once: the white birch behind them moves up to the first slot.
    ASSERT_EQ(st.ntrees, 1);
    EXPECT_EQ(st.TreeID[1], 103);
    EXPECT_EQ(st.dbh[1], 15);
}

// Only blocks naming the plot and the year apply; a skipped block may hold anything up to its
// "zzz" (even tokens beginning with z); an empty block removes nothing; unknown names match no
// tree, not even one without a species. Every call reads the file from the start.
TEST(Thinning, AppliesOnlyTheBlocksOfThePlotAndYear)
{
    auto plot = ThinPlot(
        "Other 2 0\nzebra abc 0 0 0 0\nzzz\n"
        "Later 1 5\nYellow_birch 100 0 0 0 0\nzzz\n"
        "Empty 1 0\nzzz\n"
        "Now 1 0\nBouleau_jaune 100 0 0 0 0\nxxx 100 0 0 0 0\nNobody 100 0 0 0 0\n"
        "White_birch 100 0 0 0 0\nzend\n   \n\n");
    ModelState& st = **plot;
    AddTree(st, 101, 1, 20);
    AddTree(st, 201, 2, 15);
    AddTree(st, 301, 0, 12);
    RunStep(st, YearStep::thinning, Outputs(st));
    EXPECT_EQ(plot->console.str(),
              "\n Thinning: Empty 1 0 \n"
              "\n Thinning: Now 1 0 \n"
              "0.017671 0.017671 1.000000 0.017671 \n"
              "1: TreeID = 201, Index = 2 \n");
    EXPECT_EQ(FileText(Reports(st).TempOutFile), "\n 15.000000 2.000000");

    // A skipped block ends only at "zzz", so this file closes its blocks with it.
    auto later =
        ThinPlot("Now 1 0\nWhite_birch 100 0 0 0 0\nzzz\nLater 1 5\nYellow_birch 100 0 0 0 0\nzzz\n");
    ModelState& st5 = **later;
    st5.kyr = 5;
    AddTree(st5, 101, 1, 20);
    RunStep(st5, YearStep::thinning, Outputs(st5));
    st5.ntrees = 0;
    AddTree(st5, 101, 1, 20);
    RunStep(st5, YearStep::thinning, Outputs(st5));
    EXPECT_EQ(RemovedIds(later->console.str()), (std::vector<int>{101, 101}));
}

// Needs CompactTrees (dynamics/mortality.cpp): the marked trees leave the list at the end of
// each block, so the second block of the same plot and year works on what the first left, and
// a tree listed twice is removed once.
TEST(Thinning, LaterBlocksSeeTheListCompactedByEarlierOnes)
{
    auto plot = ThinPlot(
        "First 1 0\nYellow_birch 70 1 0 0 0\nzzz\n"
        "Second 1 0\nYellow_birch 100 0 0 0 0\nYellow_birch 100 1 0 0 0\nzzz\n");
    ModelState& st = **plot;
    AddTree(st, 101, 1, 30);
    AddTree(st, 102, 1, 10);
    AddTree(st, 103, 1, 20);
    AddTree(st, 201, 2, 15);
    RunStep(st, YearStep::thinning, Outputs(st));
    const std::string console = plot->console.str();
    EXPECT_NE(console.find("1: TreeID = 101, Index = 1 \n\n Thinning: Second 1 0 \n"), std::string::npos);
    EXPECT_EQ(RemovedIds(console), (std::vector<int>{101, 102, 103, 103, 102}));
    EXPECT_NE(console.find("1: TreeID = 102, Index = 1 \n2: TreeID = 103, Index = 2 \n"), std::string::npos);
    ASSERT_EQ(st.ntrees, 1);
    EXPECT_EQ(st.TreeID[1], 201);
    EXPECT_EQ(st.dbh[1], 15);
}

TEST(Thinning, OpenFailureWaitsForALineThatMayRenameTheFile)
{
    const std::string existing = WriteScratchFile("Cuts.txt", OneBlock("Yellow_birch 100 0 0 0 0"));
    struct Case {
        bool hasInput;
        std::string typed;
        std::string nameAfter;
    };
    const Case cases[] = {
        {false, "", "missing.txt"},
        {true, "", "missing.txt"},
        {true, "\n", "missing.txt"},
        {true, existing + "\nmore\n", existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto plot = ThinPlot("");
        ModelState& st = **plot;
        AddTree(st, 101, 1, 20);
        Interventions(st).fileName = "missing.txt";
        std::istringstream typed(c.typed);
        plot->input = c.hasInput ? &typed : nullptr;
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(plot->console.str(),
                  "\n Problem to open the file (Thinning.txt). \n You can :\n - Place one into the working "
                  "directory and then press <RETURN>.\n - Press <CTRL+C> to exit. \n");
        EXPECT_EQ(Interventions(st).fileName, c.nameAfter);
        EXPECT_EQ(st.dbh[1], 20);
        RunStep(st, YearStep::thinning, Outputs(st));  // tries again, by the name it now holds
        EXPECT_EQ(RemovedIds(plot->console.str()).size(), c.nameAfter == existing ? 1u : 0u);
    }
}

TEST(Thinning, MalformedFileStopsTheRunNamingLineFieldAndToken)
{
    struct Case {
        const char* text;
        const char* sentence;  // "" when the file is well formed
    };
    const Case cases[] = {
        {"L 1 0\nYellow_birch abc 0 0 0 0\nzzz\n", "line 2: percent must be an integer, found 'abc'"},
        {"L 1 0\nYellow_birch 50 0 0 0 12cm\nzzz\n", "line 2: upper must be a number, found '12cm'"},
        {"L 1 0\nYellow_birch 50 0 0 nan 1\nzzz\n", "line 2: lower must be a number, found 'nan'"},
        {"L 1 0\nYellow_birch 50 0 1.0 0 1\nzzz\n", "line 2: order must be an integer, found '1.0'"},
        {"L 1.5 0\nzzz\n", "line 1: plot number must be an integer, found '1.5'"},
        {"L 1 0x\nzzz\n", "line 1: year must be an integer, found '0x'"},
        {"L 1\n", "line 1: year must be an integer, found the end of the file"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZa 2 0\nzzz\n",
         "line 1: label must be at most 26 characters, found 'ABCDEFGHIJKLMNOPQRSTUVWXYZa'"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ 2 0\nzzz\n", ""},
        {"L 1 0\nYellow_birch_of_the_north_x 50 0 0 0 0\nzzz\n",
         "line 2: species name must be at most 26 characters, found 'Yellow_birch_of_the_north_x'"},
        {"L 1 0\nYellow_birch 50 0 0\n\n", "line 2: lower must be a number, found the end of the file"},
        {"L 1 0\nYellow_birch 50 0 0 0 0\n",
         "line 2: the block of plot 1, year 0 must end with 'zzz', found the end of the file"},
        {"L 1 0\n", "line 1: the block of plot 1, year 0 must end with 'zzz', found the end of the file"},
        {"\n\nL 2 0\nYellow_birch 50 0 0 0 0\nz\n",
         "line 5: the block of plot 2, year 0 must end with 'zzz', found the end of the file"},
        {"L 2 0 zzz\n\nM 1 0\n Red_maple 5 0 0 0 0\n Red_maple 5 0 0 0 x7 zzz\n",
         "line 5: upper must be a number, found 'x7'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto plot = ThinPlot(c.text);
        ModelState& st = **plot;
        std::string message;
        try {
            RunStep(st, YearStep::thinning, Outputs(st));
        } catch (const RunFailure& failure) {
            message = failure.message;
        }
        const std::string want =
            *c.sentence == '\0' ? "" : "\n Error in intervention file " + Interventions(st).fileName + ": " + c.sentence;
        EXPECT_EQ(message, want);
    }
}

// The command line's copy of the file: every call reads it from its start, whatever became of
// the file, and never waits at the prompt; without a copy a directory is a file that cannot
// be opened. A byte-order mark before the first block is skipped either way.
TEST(Thinning, WorksFromTheCopyInMemoryWhenThereIsOne)
{
    const std::string block = "\xEF\xBB\xBF" + OneBlock("Yellow_birch 100 0 0 0 0");
    struct Case {
        const char* what;
        bool copy;         // the text is given as the copy; otherwise as the file
        const char* name;  // ThinFileName ("" for the scratch file)
        size_t removed;
        bool prompt;
    };
    const std::string dir = MakeScratchDir();
    const Case cases[] = {
        {"copy, file gone", true, "/nonexistent/thin.txt", 2, false},
        {"copy, name of a directory", true, dir.c_str(), 2, false},
        {"file", false, "", 2, false},
        {"directory", false, dir.c_str(), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto plot = ThinPlot(block);
        ModelState& st = **plot;
        if (c.copy) Interventions(st).text = block;
        if (*c.name != '\0') Interventions(st).fileName = c.name;
        AddTree(st, 101, 1, 20);
        AddTree(st, 102, 1, 30);
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(RemovedIds(plot->console.str()).size(), c.removed);
        EXPECT_EQ(plot->console.str().find("Problem to open") != std::string::npos, c.prompt);
    }
    // An empty copy holds no block.
    auto plot = ThinPlot(OneBlock("Yellow_birch 100 0 0 0 0"));
    ModelState& st = **plot;
    Interventions(st).text = "";
    AddTree(st, 101, 1, 20);
    RunStep(st, YearStep::thinning, Outputs(st));
    EXPECT_EQ(st.ntrees, 1);
    EXPECT_EQ(plot->console.str(), "");
}

// The name typed at the prompt on a terminal that ends its lines with CR LF is the name alone.
TEST(Thinning, NameTypedWithCarriageReturnLosesIt)
{
    auto plot = ThinPlot("");
    ModelState& st = **plot;
    Interventions(st).fileName = "missing.txt";
    std::istringstream typed("cuts.txt\r\n");
    plot->input = &typed;
    RunStep(st, YearStep::thinning, Outputs(st));
    EXPECT_EQ(Interventions(st).fileName, "cuts.txt");
}

// A French name saved in UTF-8 matches like its ISO 8859-1 form in the copy only: the file
// itself is matched byte for byte.
TEST(Thinning, NameInUtf8MatchesInTheCopyOnly)
{
    const std::string text = OneBlock("Noisetier_\xC3\xA0_long_bec 100 0 0 0 0");
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy);
        auto plot = ThinPlot(text);
        ModelState& st = **plot;
        Reports(st).lang = 2;
        if (copy) Interventions(st).text = text;
        AddTree(st, 101, 19, 5);
        RunStep(st, YearStep::thinning, Outputs(st));
        EXPECT_EQ(st.ntrees, copy ? 0 : 1);
    }
    EXPECT_EQ(Latin1FromUtf8("Noisetier_\xC3\xA0_long_bec"), "Noisetier_\xE0_long_bec");
    EXPECT_EQ(Latin1FromUtf8("Tilleul_am\xC3\xA9ricain"), "Tilleul_am\xE9ricain");
    // Not UTF-8 of a Latin-1 letter: left as it is.
    for (const char* name : {"Tilleul_am\xE9ricain", "A\xE2\x82\xAC", "A\xC3", "A\xC3(", "plain"}) {
        EXPECT_EQ(Latin1FromUtf8(name), name);
    }
    EXPECT_EQ(SpeciesByNameOrUtf8("Erable_\xC3\xA0_sucre", 2), 8);
    EXPECT_EQ(SpeciesByNameOrUtf8("Erable_\xC3\xA0_sucre", 1), 0);
}

// Every record in the run's language that removed nothing is noted with its cause; a record of
// the other language, or of no species, is not this run's record and is not noted.
TEST(Thinning, NotesEachRecordThatRemovedNothing)
{
    using Cause = EmptyThinning::Cause;
    struct Case {
        const char* record;
        bool noted;
        Cause cause;
        float firstDbh;
    };
    const Case cases[] = {
        {"Red_maple 30 1 0 0 0", true, Cause::kNoTreeOfSpecies, 0},
        {"Yellow_birch 30 2 1 40 80", true, Cause::kNoTreeInWindow, 0},
        {"Yellow_birch 0 1 0 0 0", true, Cause::kNoShare, 0},
        {"Yellow_birch -5 0 0 0 0", true, Cause::kNoShare, 0},
        {"Yellow_birch 5 1 0 0 0", true, Cause::kFirstTreeTooLarge, 30},
        {"Yellow_birch 5 2 0 25 40", true, Cause::kFirstTreeTooLarge, 25},
        {"Yellow_birch 50 0 0 0 0", false, Cause::kNoTreeOfSpecies, 0},
        {"Bouleau_jaune 30 0 0 0 0", false, Cause::kNoTreeOfSpecies, 0},
        {"Sugar_mapel 30 0 0 0 0", false, Cause::kNoTreeOfSpecies, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto plot = ThinPlot(OneBlock(c.record));
        ModelState& st = **plot;
        FiveBirches(st);
        RunStep(st, YearStep::thinning, Outputs(st));
        ASSERT_EQ(st.emptyThinnings.size(), c.noted ? 1u : 0u);
        if (!c.noted) continue;
        const EmptyThinning& e = st.emptyThinnings[0];
        EXPECT_EQ(e.plot, 1);
        EXPECT_EQ(e.year, 0);
        EXPECT_EQ(e.name, std::string(c.record).substr(0, std::string(c.record).find(' ')));
        EXPECT_EQ(e.cause, c.cause);
        EXPECT_EQ(e.firstDbh, c.firstDbh);
        EXPECT_EQ(st.ntrees, 6);
    }
}

// Checking a file (the command line) asks for "zzz" itself where the run takes any token
// beginning with "z" as the end of a block.
TEST(Thinning, ExactMarkerRefusesAnyOtherEndOfBlock)
{
    for (const char* marker : {"z", "zz", "zed", "zzzz"}) {
        SCOPED_TRACE(marker);
        const std::string text = "Cut 1 0\nYellow_birch 50 0 0 0 0\n" + std::string(marker) + "\nNext 2 0\nzzz\n";
        for (const bool exact : {false, true}) {
            std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
            ASSERT_NE(f, nullptr);
            InterventionFile in(f, "thin.txt", exact);
            const std::optional<ThinHeader> head = in.NextHeader();
            ASSERT_TRUE(head);
            ASSERT_TRUE(in.NextRecord(*head));
            std::string message;
            try {
                EXPECT_FALSE(in.NextRecord(*head));
            } catch (const RunFailure& e) {
                message = e.message;
            }
            std::fclose(f);
            EXPECT_EQ(message, exact ? "\n Error in intervention file thin.txt: line 3: the block of plot 1, year 0 "
                                       "must end with 'zzz', found '" + std::string(marker) + "'"
                                     : "");
        }
    }
}
