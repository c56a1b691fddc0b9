// `quarn run` and `quarn check` of scenario files, `quarn convert` both ways and `quarn new`,
// and --record and --years: a scenario converted from the golden cases' and the examples' run
// files gives the same bytes as the run file; the command line overrides a scenario's options.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
const std::string kSource = std::string(QUARN_TEST_DATA) + "/../..";

// The tokens of a run file up to its end record (what follows it is never read).
std::vector<std::string> RunTokensOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    for (size_t k = 0; k + 1 < tokens.size(); ++k) {
        if (tokens[k] == "END" && tokens[k + 1] == "0") tokens.resize(k + 2);
    }
    return tokens;
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

TEST(ScenarioCommand, ConvertedRunFilesGiveTheSameBytes)
{
    struct Case {
        std::string runFile;
        std::vector<std::string> runOptions;  // given to the run of the run file
        std::string scenarioOptions;          // the same as the scenario's tables
    };
    const std::string golden = kSource + "/tests/golden/";
    const std::vector<Case> cases{
        {golden + "bare_ground_dozen/work/dozen.run", {}, ""},
        {golden + "two_plots/work/two_plots.run", {"--sqlite", "DIR/r.db"}, "[outputs]\nsqlite = \"r.db\"\n"},
        {golden + "trace_transect/work/traced.run", {}, ""},
        {golden + "thinning_fr/work/two_plots.run",
         {"--lang", "fr", "--thin", golden + "thinning_fr/work/coupes.txt"},
         "[outputs]\nlang = \"fr\"\n[management]\nintervention_file = \"" + golden + "thinning_fr/work/coupes.txt\"\n"},
        {kSource + "/examples/southern_quebec.run", {"--years", "30"}, ""},
        {kSource + "/examples/southern_quebec.run", {"--management", kSource + "/examples/management.toml"},
         "[management]\nrules_file = \"" + kSource + "/examples/management.toml\"\n"},
        // The same rules written in the scenario as [[management]] tables.
        {kSource + "/examples/southern_quebec.run", {"--management", kSource + "/examples/management.toml"},
         ReadFileText(kSource + "/examples/management.toml")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runFile);
        const std::string dir = MakeScratchDir();
        const CliResult conv = Cli({"convert", c.runFile, "-o", dir + "/s.toml", "--species-library", dir + "/lib/species.csv"});
        ASSERT_EQ(conv.status, 0) << conv.err;
        if (!c.scenarioOptions.empty()) {
            std::string toml = ReadFileText(dir + "/s.toml");
            toml.insert(toml.find("\n[[plot]]"), "\n" + c.scenarioOptions);
            Write(dir + "/s.toml", toml);
        }
        std::vector<std::string> fromRun{"run", c.runFile, "-o", dir + "/run", "-q"};
        for (std::string o : c.runOptions) fromRun.push_back(o.rfind("DIR/", 0) == 0 ? dir + "/run/" + o.substr(4) : o);
        std::vector<std::string> fromScenario{"run", dir + "/s.toml", "-o", dir + "/scenario", "-q"};
        if (c.runOptions.size() == 2 && c.runOptions[0] == "--years") fromScenario.insert(fromScenario.end(), {"--years", "30"});
        ASSERT_EQ(Cli(fromRun).status, 0);
        const CliResult run = Cli(fromScenario);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto a = SimulatedFiles(dir + "/run");
        auto b = SimulatedFiles(dir + "/scenario");
        if (b.count("r.db") == 0 && fs::exists(dir + "/r.db")) b["r.db"] = "";  // the scenario's database: beside it
        EXPECT_EQ(a.size(), b.size());
        for (const auto& [name, bytes] : a) {
            if (name == "r.db") continue;
            EXPECT_TRUE(b.count(name) && b.at(name) == bytes) << name;
        }
        if (!c.scenarioOptions.empty() && c.scenarioOptions.find("sqlite") != std::string::npos) {
            EXPECT_TRUE(fs::exists(dir + "/r.db")) << "the scenario's database, named from its folder";
        }
        // And back to a run file: the same tokens as the scenario runs.
        ASSERT_EQ(Cli({"convert", dir + "/s.toml", "-o", dir + "/back.run"}).status, 0);
        EXPECT_EQ(RunTokensOf(ReadFileText(dir + "/back.run")), RunTokensOf(ReadFileText(c.runFile)));
    }
}

TEST(ScenarioCommand, TheCommandLineOverridesTheScenarioAndNothingIsWrittenForABadOne)
{
    const std::string dir = MakeScratchDir();
    ASSERT_EQ(Cli({"new", "-o", dir + "/s.toml"}).status, 0);
    std::string toml = ReadFileText(dir + "/s.toml");
    toml.insert(toml.find("\n[[plot]]"), "\n[outputs]\ndirectory = \"from_scenario\"\nlang = \"fr\"\n");
    Write(dir + "/s.toml", toml);
    CliResult r = Cli({"run", dir + "/s.toml", "-o", dir + "/from_command_line", "--years", "2", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/from_command_line/trees.txt"));
    EXPECT_FALSE(fs::exists(dir + "/from_scenario"));
    // run.json names the scenario and the library it read.
    const std::string record = ReadFileText(dir + "/from_command_line/run.json");
    EXPECT_NE(record.find("\"path\": \"" + dir + "/s_species.csv\",\n      \"role\": \"scenario file\""), std::string::npos)
        << record;
    // lang from the scenario: the French headers.
    EXPECT_NE(ReadFileText(dir + "/from_command_line/basal_area.txt").find("Bouleau_jaune"), std::string::npos)
        << ReadFileText(dir + "/from_command_line/basal_area.txt").substr(0, 200);
    r = Cli({"run", dir + "/s.toml", "--years", "1", "-q", "--lang", "en", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/from_scenario/trees.txt"));

    // A bad scenario: the message, exit status 1 and no output directory.
    const std::size_t at = toml.find("[2001, \"ERS\", 40.1]");
    ASSERT_NE(at, std::string::npos);
    Write(dir + "/bad.toml", std::string(toml).replace(at, 19, "[2001, \"ERSS\", 40.1]"));
    r = Cli({"run", dir + "/bad.toml", "-o", dir + "/bad_out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.toml, line "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("key plot[1].trees.rows[1]: 'ERSS' is neither the SpecCode"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/bad_out"));
    // A value the run's reader refuses is named by the scenario's line that gave it.
    const size_t years = toml.find("years = 150");
    const std::string line = std::to_string(std::count(toml.begin(), toml.begin() + static_cast<long>(years), '\n') + 1);
    Write(dir + "/bad.toml", std::string(toml).replace(toml.find("log_interval = 50"), 17, "log_interval = 0"));
    r = Cli({"check", dir + "/bad.toml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.toml, line " + line + " (plot 'NorthernHardwood' (number 2), the years and intervals): "
                         "logint must be a whole number of 1 or more, found '0'"),
              std::string::npos)
        << r.err;
}

TEST(ScenarioCommand, NewConvertAndRecordChoice)
{
    const std::string dir = MakeScratchDir();
    ASSERT_EQ(Cli({"new", "-o", dir + "/s.toml"}).status, 0);
    // The template's species are the examples'.
    EXPECT_EQ(ReadFileText(dir + "/s_species.csv"), ReadFileText(kSource + "/examples/southern_quebec_taxa.csv"));
    CliResult r = Cli({"check", dir + "/s.toml"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Once for each plot, how it takes its species from the library.
    EXPECT_EQ(r.out, "plot 'NorthernHardwood' (number 2): 37 of its 37 species as they stand in " + dir +
                         "/s_species.csv\nNorthernHardwood           plot 2: 37 species, 6 initial trees, 150 years\n");
    r = Cli({"new", "-o", dir + "/s.toml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists: give --force to replace it"), std::string::npos);

    // A scenario is UTF-8: a run file with a note in ISO 8859-1 is refused, and nothing written.
    std::string latin = ReadFileText(kSource + "/tests/data/small_plot.run");
    latin.replace(latin.find("Small_test_stand"), 16, "caf\xe9");
    Write(dir + "/latin.run", latin);
    r = Cli({"convert", dir + "/latin.run", "-o", dir + "/latin.toml"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the token 'caf\\xe9' is not UTF-8 text"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir + "/latin.toml"));
    EXPECT_FALSE(fs::exists(dir + "/latin_trees_1.csv"));

    // The examples' scenario beside their run file is that run file.
    const std::string example = kSource + "/examples/southern_quebec";
    r = Cli({"convert", example + ".toml", "-o", dir + "/back.run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(RunTokensOf(ReadFileText(dir + "/back.run")), RunTokensOf(ReadFileText(example + ".run")));

    // --record and --years, on a run file and a scenario alike.
    for (const std::string& input : {example + ".run", example + ".toml"}) {
        r = Cli({"check", input, "--record", "NorthernHardwood", "--years", "7"});
        EXPECT_EQ(r.out.substr(r.out.find("NorthernHardwood  ")),
                  "NorthernHardwood           plot 2: 37 species, 144 initial trees, 7 years\n")
            << r.err;
        r = Cli({"run", input, "--record", "1", "--years", "3", "-o", dir + "/one", "-q", "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFileText(dir + "/one/plots.txt"), "BareGround           1 3 10\n");
        r = Cli({"check", input, "--record", "Northern_hardwood"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("--record Northern_hardwood: "), std::string::npos);
        EXPECT_NE(r.err.find("did you mean NorthernHardwood?"), std::string::npos) << r.err;
    }
}

// The user guide's scenario example, as it stands in docs/user-guide.md, runs.
TEST(ScenarioCommand, TheUserGuideExampleRuns)
{
    const std::string guide = ReadFileText(kSource + "/docs/user-guide.md");
    const size_t section = guide.find(". Scenario files\n");
    ASSERT_NE(section, std::string::npos);
    const size_t start = guide.find("```toml\n", section);
    ASSERT_NE(start, std::string::npos);
    const size_t end = guide.find("```\n", start + 8);
    const std::string dir = MakeScratchDir();
    Write(dir + "/example.toml", guide.substr(start + 8, end - start - 8));
    fs::copy_file(kSource + "/examples/southern_quebec_taxa.csv", dir + "/southern_quebec_taxa.csv");
    CliResult r = Cli({"check", dir + "/example.toml"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = Cli({"run", dir + "/example.toml", "--years", "10", "-o", dir + "/out", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir + "/out/trees.txt"));
}

}  // namespace
