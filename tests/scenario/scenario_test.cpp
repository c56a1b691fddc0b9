// Scenario files: run-file records written as a scenario and read back give the same tokens
// (the golden cases, the examples and records made to hold every unusual token the reader
// accepts), the messages of bad scenarios with their key and line, and the choice of records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_input.h"
#include "driver/small_record.h"
#include "ensemble/run_records.h"
#include "scenario/scenario.h"
#include "scenario/scenario_writer.h"
#include "support/test_support.h"

namespace {

// Steps two directories up from the test data, because the files named in the round trip are given
// from the root of the source tree, as "tests/golden/..." and "examples/...".
const std::string kSource = std::string(QUARN_TEST_DATA) + "/../..";

// Splits at white space, so two texts compare equal when their words agree in spelling and order,
// however their lines and blanks are laid out.
std::vector<std::string> Tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// The tokens a run reads: up to and with the end record's name and number.
std::vector<std::string> ReadTokens(const std::string& text)
{
    std::vector<std::string> t = Tokens(text);
    std::string problem;
    const RunTokens run = TokensOfRun(text, problem);
    EXPECT_EQ(problem, "");
    // Without an end record the whole text counts as read, and the tokens stay as they are.
    if (!run.endRecord.empty()) {
        // The end record is the last pair read; what follows it is never read.
        const std::vector<std::string> kept = Tokens(RunTextOf(run));
        // Takes just the count from the rewritten run and keeps the tokens of the source text, so
        // the expected side shows the original spelling. With "Stop -3 what follows" and "is not
        // read" at the end, the last five words go and "Stop -3" stays last.
        t.resize(kept.size());
    }
    return t;
}

// The scenario of `text` (and its files, in memory) read back as run text.
Scenario RoundTrip(const std::string& text, const std::string& library, int lang, std::string* toml = nullptr)
{
    std::string problem;
    const RunTokens run = TokensOfRun(text, problem);
    // The last argument holds a line feed on purpose: the scenario written with it must still be
    // readable as TOML.
    const WrittenScenario w = WriteScenario(run, "s", library, lang, "round trip\nof a test");
    EXPECT_EQ(w.problem, "");
    std::map<std::string, std::string> files;
    // The scenario is read below as dir/s.toml and names its files relative to its own directory,
    // so the files written with it have to be stored under "dir/" or the loader would not find
    // them.
    for (const auto& [name, bytes] : w.files) files["dir/" + name] = bytes;
    // Copied before the reading, so that a caller can show the scenario in its failure message
    // even when reading it brings errors.
    if (toml) *toml = w.toml;
    // The loader holds a reference to the local map, so it can be used during this call but not
    // after it.
    return ReadScenario(w.toml, "dir/s.toml", [&](const std::string& p, std::string& why) -> std::optional<std::string> {
        // The check has to come before the lookup: operator[] would add an empty entry for an
        // unknown name, and a missing file would then pass for an empty one.
        if (files.count(p) == 0) {
            why = "No such file or directory";
            return std::nullopt;
        }
        return files[p];
    });
}

// Records that hold the unusual tokens a run accepts: one change of the small record each.
std::vector<std::pair<std::string, std::string>> GeneratedRecords()
{
    // ReplaceToken takes a line and a token of that line, both counted from 1: (1, 2, "+7")
    // rewrites the plot number on the first line. ReplaceLines takes the first and last line to
    // replace, both included, and an empty list removes them. Changes that drop lines go together
    // with the header value that announces them, as notemode 0 does with the missing note line.
    const std::string small = SmallRecord();
    std::vector<std::pair<std::string, std::string>> out{
        {"the small record (a line identifier per line)", small},
        {"signed and exponent numbers", ReplaceToken(ReplaceToken(ReplaceToken(small, 1, 2, "+7"), 1, 4, "4e2"), 7, 3, "-0.0")},
        {"reals that would not keep their text", ReplaceToken(ReplaceToken(small, 3, 2, "45.20"), 11, 16, ".3")},
        {"the unused header integer and a transect", ReplaceToken(ReplaceToken(small, 1, 5, "17"), 2, 2, "1")},
        {"initmode 2 and notemode 3", ReplaceToken(ReplaceToken(small, 2, 3, "2"), 2, 7, "3")},
        {"no note", ReplaceLines(ReplaceToken(small, 2, 7, "0"), 21, 21, {})},
        {"bare ground with a notemode", ReplaceLines(ReplaceToken(small, 2, 3, "0"), 15, 21, {})},
        {"all seeds available", ReplaceToken(small, 11, 14, "-1")},
        {"unusual closing lines", ReplaceLines(small, 14, 14, {"317 -999 1 2.5 3 0 0 0 0 0 0 0 0 0 0 0 0 Fin"})},
        {"a closing tree line of its own", ReplaceLines(small, 20, 20, {"318 99 ZZ -0.5"})},
        {"species line identifiers that differ", ReplaceToken(ReplaceToken(small, 12, 1, "9"), 13, 2, "+3")},
        {"a tree line identifier that differs", ReplaceToken(small, 17, 1, "77")},
        {"names with quotes, backslashes and hashes", ReplaceToken(ReplaceToken(small, 1, 1, "Say\"#\\x"), 21, 2, "n\"o#t\\e")},
        {"a record without an end record", ReplaceLines(small, 22, 22, {})},
        {"an end record and tokens after it", ReplaceLines(small, 22, 22, {"Stop -3 what follows", "is not read"})},
        {"bare ground without species", ReplaceLines(ReplaceToken(small, 2, 3, "0"), 11, 21, {"307 -999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END"})},
        {"two records", ReplaceLines(small, 22, 22, Lines(ReplaceToken(small, 1, 1, "Second")))},
        {"a dbh and a tree identifier written unusually", ReplaceToken(ReplaceToken(small, 16, 4, "60"), 16, 2, "-12")},
    };
    return out;
}

// Compares text, not values: a number written "4e2" has to come back as "4e2", since 400 would be
// another token. The 18 generated records and the 5 files go through two library settings and two
// languages, 92 round trips in all.
TEST(ScenarioRoundTrip, EveryRecordComesBackTokenForToken)
{
    std::vector<std::pair<std::string, std::string>> cases = GeneratedRecords();
    for (const char* file : {"tests/golden/bare_ground_dozen/work/dozen.run", "tests/golden/thinning_fr/work/two_plots.run",
                             "tests/golden/trace_transect/work/traced.run", "tests/golden/two_plots/work/two_plots.run",
                             "examples/southern_quebec.run"}) {
        cases.push_back({file, ReadFileText(kSource + "/" + file)});
    }
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        // Checked first, because a text that the run itself refuses would prove nothing about the
        // scenario made from it.
        ASSERT_EQ(SplitRecords(text, "case.run").failure, "") << "the case must be a run file the run accepts";
        for (const std::string library : {"", "lib/species.csv"}) {
            for (const int lang : {1, 2}) {
                SCOPED_TRACE("library '" + library + "', lang " + std::to_string(lang));
                std::string toml;
                const Scenario back = RoundTrip(text, library, lang, &toml);
                // Has to stop the test here, as the run of a scenario with errors is not worth
                // comparing. The message after the assertion is evaluated on failure alone, so
                // errors[0] is not touched while the list is empty.
                ASSERT_TRUE(back.errors.empty()) << back.errors[0] << "\n" << toml;
                EXPECT_EQ(Tokens(RunTextOf(back.run)), ReadTokens(text)) << toml;
                // The origins have to keep pace with the lines of the run text, with one entry
                // over: a text of 22 lines needs 23.
                EXPECT_EQ(back.origins.size(), Lines(RunTextOf(back.run)).size() + 1);
            }
        }
    }
}

// A bare TOML number stands for a value and not for its spelling, so 45.20 and 4e2 are expected in
// quotes, while -71.9, 7 and 1.0 may stand bare.
TEST(ScenarioRoundTrip, NumbersAreWrittenBareWhereTheirTextComesBack)
{
    std::string toml;
    RoundTrip(ReplaceToken(ReplaceToken(SmallRecord(), 3, 2, "45.20"), 1, 4, "4e2"), "", 1, &toml);
    // The line feed belongs to the text looked for: it shows that the value ends there, so that
    // "number = 7" could not be met by a number 70.
    EXPECT_NE(toml.find("latitude_deg = \"45.20\"\n"), std::string::npos);
    EXPECT_NE(toml.find("area_m2 = \"4e2\"\n"), std::string::npos);
    EXPECT_NE(toml.find("longitude_deg = -71.9\n"), std::string::npos);
    EXPECT_NE(toml.find("number = 7\n"), std::string::npos);
    EXPECT_NE(toml.find("HtShape = 1.0\n"), std::string::npos);
}

// A scenario of one plot with its species inline, to change key by key.
std::string GoodScenario()
{
    std::string problem;
    // Returns the TOML alone. The tree file it names, s_trees_1.csv after the scenario name "s",
    // is dropped, so a test that reads this scenario has to supply that file or replace the table
    // that names it.
    return WriteScenario(TokensOfRun(SmallRecord(), problem), "s", "", 1, "").toml;
}

// Changes the first occurrence and leaves later ones alone. A text that is not found fails the
// test, since the unchanged scenario would otherwise be tested under the name of a change that
// never took place.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Stands in for the disk when a scenario is read. The loader keeps a pointer to this object, so
// the object must outlive it, and files added after Loader() was called are still found.
struct FakeFiles {
    std::map<std::string, std::string> files;
    ScenarioFileLoader Loader()
    {
        return [this](const std::string& p, std::string& why) -> std::optional<std::string> {
            // Asks before the lookup, as operator[] would create the missing file as an empty one.
            if (files.count(p) == 0) {
                why = "No such file or directory";
                return std::nullopt;
            }
            return files[p];
        };
    }
};

TEST(ScenarioReader, BadScenariosNameTheKeyAndLine)
{
    const std::string good = GoodScenario();
    FakeFiles plain;
    plain.files["s_trees_1.csv"] = "id,species,dbh\n1,BOJ,20.0\n";
    // The unchanged scenario must read without errors; otherwise an error found below might not
    // come from the change its case makes.
    ASSERT_TRUE(ReadScenario(good, "s.toml", plain.Loader()).errors.empty());
    const std::string lib = "species,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,"
                            "NutriClass,CrownForm,Seeds,RegenScale,SeedZoneInf,StressMortProb,SpecCode\n"
                            "Yellow_birch,300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,BOJ\n";
    // Cuts the scenario at the first species entry, which also drops what follows the list, and
    // appends the library key while [plot.species] is still the open table. The library holds
    // Yellow_birch alone, so an override of White_birch finds nothing to change.
    const std::string withLibrary =
        good.substr(0, good.find("\n[[plot.species.list]]")) + "\nlibrary = \"lib.csv\"\n";
    struct Case {
        const char* what;
        std::string toml;
        std::string message;
    };
    // A message here is a part of the text expected, often without its line number. Where a place
    // is given it can be counted: in "years = = 5" the second equals sign is the ninth character,
    // hence column 9. New keys are put beside a key of the table they belong to, as initial_mode
    // after years, while new tables go at the end.
    const std::vector<Case> cases{
        {"unknown key", Replaced(good, "years =", "yeers ="), "line 10, key plot[1].yeers: unknown key; did you mean years?"},
        {"a missing key", Replaced(good, "years = 5\n", ""), "key plot[1].years: missing"},
        {"unknown key of a table", Replaced(good, "shadow_height_m", "shadow_height"),
         "key plot[1].site.shadow_height: unknown key; did you mean shadow_height_m?"},
        {"unknown top-level table", good + "\n[output]\ndirectory = \"x\"\n", "key output: unknown key; did you mean outputs?"},
        {"unknown option", good + "\n[outputs]\nsqlit = \"r.db\"\n", "key outputs.sqlit: unknown key; did you mean sqlite?"},
        {"a real for an integer", Replaced(good, "years = 5", "years = 5.5"), "key plot[1].years: must be a whole number"},
        {"text for a number", Replaced(good, "area_m2 = 400", "area_m2 = \"four\""),
         "key plot[1].area_m2: must be a decimal number, found 'four'"},
        {"a plot number that ends the run", Replaced(good, "number = 7", "number = 0"), "key plot[1].number: must be 1 or more"},
        {"eleven monthly values", Replaced(good, "temperature_mean_c = [-11.0, ", "temperature_mean_c = ["),
         "key plot[1].climate.temperature_mean_c: must be a list of 12 numbers"},
        {"a species out of catalogue order", Replaced(good, "species = \"White_birch\"", "species = \"White_spruce\""),
         "key plot[1].species.list[2].species: the list follows the catalogue: entry 2 must be White_birch"},
        {"an unknown species name", Replaced(good, "species = \"White_birch\"", "species = \"white_brich\""),
         "'white_brich' is not a species of the catalogue; did you mean White_birch?"},
        {"a species parameter misspelt", Replaced(good, "GrowthRate = 180", "GrowthRat = 180"),
         "key plot[1].species.list[2].GrowthRat: unknown key; did you mean GrowthRate?"},
        {"an override of an unknown species", withLibrary + "\n[plot.species.override.Sugar_mapel]\nGrowthRate = 1\n",
         "key plot[1].species.override.Sugar_mapel: 'Sugar_mapel' is not a species of the catalogue; did you mean Sugar_maple?"},
        {"an override of a species the library lacks", withLibrary + "\n[plot.species.override.White_birch]\nGrowthRate = 1\n",
         "the library lib.csv holds no species 2 ('White_birch')"},
        {"a tree of no species of the plot", Replaced(good, "file = \"s_trees_1.csv\"", "rows = [[1, \"ERS\", 20.0]]"),
         "key plot[1].trees.rows[1]: 'ERS' is neither the SpecCode of a species of the plot (BOJ, BOP, EPB) nor one of their names"},
        {"a tree file that is missing", good, "key plot[1].trees.file: cannot read s_trees_1.csv: No such file or directory"},
        {"a note with blanks", Replaced(good, "note = \"Small_test_stand\"", "note = \"Small test stand\""),
         "key plot[1].note: must be one word without blanks"},
        {"trees on bare ground", Replaced(good, "years = 5", "years = 5\ninitial_mode = 0"),
         "key plot[1].trees: initial_mode = 0 starts from bare ground"},
        {"a TOML syntax error", Replaced(good, "years = 5", "years = = 5"), "Error in scenario s.toml, line 10, column 9"},
        {"a flag that is not a boolean", good + "\n[outputs]\nquiet = 1\n", "key outputs.quiet: must be true or false"},
        {"no plot", "[outputs]\ndirectory = \"x\"\n", "the scenario holds no plot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFiles files;
        files.files["lib.csv"] = lib;
        // The one tree is a BOJ, a species of the plot, so the tree file adds no error of its own
        // to the other cases.
        if (std::string(c.what) != "a tree file that is missing") files.files["s_trees_1.csv"] = "id,species,dbh\n1,BOJ,20.0\n";
        const Scenario s = ReadScenario(c.toml, "s.toml", files.Loader());
        // One change may bring several errors, so the message is looked for in all of them
        // together, whatever its place.
        std::string all;
        for (const std::string& e : s.errors) all += e + "\n";
        EXPECT_NE(all.find(c.message), std::string::npos) << all;
    }
}

TEST(ScenarioReader, TreeFilesAndNormalsFilesAreReadByTheirColumns)
{
    std::string good = GoodScenario();
    const size_t c0 = good.find("[plot.climate]");
    const size_t c1 = good.find("\n[plot.species]");
    // Swaps the inline monthly values for a file name. The range ends before the line feed in
    // front of [plot.species], so that header still starts a line of its own.
    good.replace(c0, c1 - c0, "[plot.climate]\nfile = \"normals.csv\"\n");
    FakeFiles files;
    // The header starts after a byte-order mark and a comment line, has blanks after its commas,
    // ends in CR LF and lists the columns in another order than the record does.
    std::string normals = "\xEF\xBB\xBF# monthly normals\r\nmonth, precipitation_sd_cm, temperature_mean_c, temperature_sd_c, precipitation_mean_cm\r\n";
    // The mean temperature is m - 6 with ".5" joined on as text: month 1 gives "-5.5" and month 12
    // gives "6.5". The other columns are constant, and each has a value of its own, so a mix-up of
    // columns would show.
    for (int m = 1; m <= 12; ++m) normals += std::to_string(m) + ",3," + std::to_string(m - 6) + ".5,2,8.0\r\n";
    files.files["normals.csv"] = normals;
    // Columns in any order, a tree named by its species' name, a line identifier column.
    files.files["s_trees_1.csv"] = "dbh,species,id,line_id\n20.0,Yellow_birch,11,308\n\n# a comment\n17.7,BOP,13,309\n";
    const Scenario s = ReadScenario(good, "s.toml", files.Loader());
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    const RecordTokens& r = s.run.records.at(0);
    // The values lie in four groups of twelve from index 1: mean temperature 1 to 12, its
    // deviation 13 to 24, mean precipitation 25 to 36 and its deviation 37 to 48. The indices
    // checked lie at the edges of these groups, where a shift by one would show.
    EXPECT_EQ(r.climate[1], "-5.5");
    EXPECT_EQ(r.climate[12], "6.5");
    EXPECT_EQ(r.climate[13], "2");
    EXPECT_EQ(r.climate[25], "8.0");
    EXPECT_EQ(r.climate[48], "3");
    ASSERT_EQ(r.trees.size(), 2u);
    // The order is line identifier, tree identifier, species code, dbh, whatever the order of the
    // file's columns. The name Yellow_birch has become the code BOJ, and "20.0" has kept its text.
    EXPECT_EQ(r.trees[0], (std::array<std::string, 4>{"308", "11", "BOJ", "20.0"}));
    EXPECT_EQ(r.trees[1], (std::array<std::string, 4>{"309", "13", "BOP", "17.7"}));

    struct Case {
        const char* what;
        std::string normals, trees, message;
    };
    const std::vector<Case> bad{
        {"eleven months", normals.substr(0, normals.rfind("12,")), files.files["s_trees_1.csv"],
         "Error in climate normals normals.csv: must hold 12 rows"},
        {"a column missing", "month,temperature_mean_c\n", files.files["s_trees_1.csv"], "no column temperature_sd_c"},
        {"an unknown tree column", normals, "id,species,dbh,cell\n", "unknown column 'cell'"},
        {"a negative dbh", normals, "id,species,dbh\n1,BOJ,-2\n",
         "Error in tree file s_trees_1.csv: line 2: dbh must be a diameter of 0 or more in cm, found '-2'"},
        {"a short row", normals, "id,species,dbh\n1,BOJ\n", "line 2: 2 cells, the header has 3"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        FakeFiles f;
        f.files["normals.csv"] = c.normals;
        f.files["s_trees_1.csv"] = c.trees;
        const Scenario s2 = ReadScenario(good, "s.toml", f.Loader());
        ASSERT_FALSE(s2.errors.empty());
        // Looks at the first error alone, so the spoilt file has to be reported before anything
        // that may follow from it.
        EXPECT_NE(s2.errors[0].find(c.message), std::string::npos) << s2.errors[0];
    }
}

TEST(ScenarioReader, OptionsAndOverrides)
{
    const std::string lib = "species,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,"
                            "NutriClass,CrownForm,Seeds,RegenScale,SeedZoneInf,StressMortProb,SpecCode\n"
                            "Yellow_birch,300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,BOJ\n"
                            "White_birch,140,76,3000,1.0,180,1000,2300,5,4,1,3,0.5,0.025,80,0.25,BOP\n";
    std::string good = GoodScenario();
    // In TOML a key belongs to the table opened before it, so top-level keys left at the head of
    // the plot would fall into [ensemble], the last table put in front.
    good.erase(0, good.find("\n[[plot]]"));  // no end record: the options' tables come first
    // With the species list cut off, the plot takes its species from the library. The override
    // names White_birch by its other name, Bouleau_blanc, and the trees are given as rows, so no
    // tree file is needed.
    const std::string toml = "[outputs]\ndirectory = \"out dir\"\ntables = [\"stand\", \"trees\"]\nquiet = true\n"
                             "progress = false\n[climate]\nwarming = 2.5\nfile = \"/abs/series.csv\"\n"
                             "[ensemble]\nreplicates = 3\n" +
                             good.substr(0, good.find("\n[[plot.species.list]]")) +
                             "\nlibrary = \"lib.csv\"\n[plot.species.override.Bouleau_blanc]\n"
                             "GrowthRate = 200\nline_id = 99\n[plot.trees]\nrows = [[11, \"BOP\", 20.0]]\n";
    FakeFiles files;
    files.files["sub/lib.csv"] = lib;
    const Scenario s = ReadScenario(toml, "sub/s.toml", files.Loader());
    ASSERT_TRUE(s.errors.empty()) << s.errors[0];
    std::vector<std::string> args;
    // Flattens the options into one list, with a star after the name of those marked forCheck, so
    // that a single comparison covers names, marks, values and order.
    for (const ScenarioOption& o : s.options) {
        args.push_back(o.name + (o.forCheck ? "*" : ""));
        args.insert(args.end(), o.values.begin(), o.values.end());
    }
    // The order is not that of the scenario, where [outputs] comes first. The relative directory
    // is joined to that of the scenario, "sub", and the absolute series path stays as it is. A
    // switch has no value: quiet = true gives --quiet, progress = false gives --no-progress.
    EXPECT_EQ(args, (std::vector<std::string>{"--climate*", "/abs/series.csv", "--warming*", "2.5", "--replicates", "3",
                                              "--output-dir", "sub/out dir", "--tables", "stand,trees", "--quiet",
                                              "--no-progress"}));
    const RecordTokens& r = s.run.records.at(0);
    // Two, not the three of the small record: the library's species have replaced the list that
    // was cut off.
    ASSERT_EQ(r.species.size(), 2u);
    // Index 6 is GrowthRate: 170 is the library's own value, while the second species has 200 from
    // its override in place of the library's 180.
    EXPECT_EQ(r.species[0][6], "170");
    EXPECT_EQ(r.species[1][0], "99");
    EXPECT_EQ(r.species[1][6], "200");
    EXPECT_EQ(r.species[0][0], "301");  // the plot's identifier
    EXPECT_EQ(s.libraryUse, (std::vector<std::string>{"plot 'Small_stand' (number 7): 1 of its 2 species as they stand "
                                                      "in sub/lib.csv; changed here: Bouleau_blanc"}));
}

TEST(RecordChoice, KeepsTheChosenRecordsOnTheirLines)
{
    const std::string small = SmallRecord();
    const std::string two = ReplaceLines(small, 22, 22, Lines(ReplaceToken(ReplaceToken(small, 1, 1, "Second"), 1, 2, "8")));
    struct Case {
        std::vector<std::string> records;
        std::optional<int> years;
        std::vector<std::string> names;  // plotname of each record kept
        std::string years0;              // years of the first kept
    };
    // A record can be chosen by name or by number, and no choice keeps both. The records come out
    // in the order of the file, not of the request: "8" before "Small_stand" still gives
    // Small_stand first. Years of 0 are a value like any other; it is nullopt that leaves the
    // record's 5 in place.
    const std::vector<Case> cases{
        {{"Second"}, std::nullopt, {"Second"}, "5"},
        {{"7"}, 12, {"Small_stand"}, "12"},
        {{"8", "Small_stand"}, 0, {"Small_stand", "Second"}, "0"},
        {{}, 3, {"Small_stand", "Second"}, "3"},
    };
    for (const Case& c : cases) {
        std::string failure;
        const std::string chosen = ChooseRecords(two, "two.run", c.records, c.years, failure);
        ASSERT_EQ(failure, "");
        // Records that are left out must leave their lines behind as blank ones, so that a line
        // number in a later message still fits the user's file.
        EXPECT_EQ(Lines(chosen).size(), Lines(two).size());
        const RunRecords split = SplitRecords(chosen, "two.run");
        ASSERT_EQ(split.failure, "");
        ASSERT_EQ(split.records.size(), c.names.size());
        for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(Tokens(split.records[k])[0], c.names[k]);
        EXPECT_EQ(std::to_string(split.years[0]), c.years0);
        // The kept records stand on the lines they had.
        const std::string before = chosen.substr(0, chosen.find_first_not_of(" \n"));
        EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), c.names[0] == "Second" ? 21 : 0);
    }
    std::string failure;
    // Both unknown names have to be reported at once, one line for each. "Secnd" is close enough
    // to Second for a suggestion; "9" gets none.
    ChooseRecords(two, "two.run", {"Secnd", "9"}, std::nullopt, failure);
    EXPECT_EQ(failure,
              "--record Secnd: two.run holds no plot record of that name or number (its records: Small_stand (number 7), "
              "Second (number 8)); did you mean Second?\n"
              "--record 9: two.run holds no plot record of that name or number (its records: Small_stand (number 7), "
              "Second (number 8))\n");
}

TEST(ScenarioDetection, BySuffixOrFirstLine)
{
    // The suffix .toml settles the matter even when the text is that of a run file. Otherwise the
    // text decides, past a byte-order mark, comments and blank lines: a table header or a key with
    // its value makes a scenario. An equals sign inside the first word, as in "Plot=1 1 101 400
    // 0", does not, and neither does an empty text.
    const std::vector<std::tuple<std::string, std::string, bool>> cases{
        {"a.toml", "Plot 1 101 400 0\n", true},
        {"a.run", "# comment\n\n[[plot]]\n", true},
        {"a.run", "\xEF\xBB\xBFname = \"x\"\n", true},
        {"a.run", "Plot 1 101 400 0\n", false},
        {"a.run", "Plot=1 1 101 400 0\n", false},
        {"a.run", "", false},
    };
    for (const auto& [path, text, scenario] : cases) EXPECT_EQ(LooksLikeScenario(path, text), scenario) << text;
}

}  // namespace
