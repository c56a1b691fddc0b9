// `quarn species`: the export of every record of the golden cases' and the examples' run files
// gives back the tokens of their species lines, the commands' refusals and exit statuses, and
// the definitions as CSV and in docs/taxon-library.md.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/small_record.h"
#include "management/name_lookup.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_parameters.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

const std::string kSource = std::string(QUARN_TEST_DATA) + "/../..";

std::vector<std::string> Split(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    return tokens;
}

// The species lines of each record of a run file laid out one line per group, found by their
// shape alone: 18 values, the second one the species number (1 starts a record's list).
std::vector<std::vector<std::vector<std::string>>> SpeciesLinesByRecord(const std::string& text)
{
    std::vector<std::vector<std::vector<std::string>>> records;
    for (const std::string& line : Lines(text)) {
        const std::vector<std::string> t = Split(line);
        if (t.size() != 18 || t[1] == "-999") continue;
        if (t[1] == "1") records.emplace_back();
        records.back().push_back(t);
    }
    return records;
}

// Cells of a CSV line, quotes and doubled quotes inside them undone.
std::vector<std::string> CsvCells(const std::string& line)
{
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

TEST(SpeciesCommand, ExportGivesBackTheTokensOfEverySpeciesLine)
{
    std::vector<std::string> runFiles{kSource + "/examples/southern_quebec.run"};
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/tests/golden")) {
        if (!entry.is_directory()) continue;
        for (const auto& file : std::filesystem::directory_iterator(entry.path() / "work")) {
            if (file.path().extension() == ".run") runFiles.push_back(file.path().string());
        }
    }
    ASSERT_GE(runFiles.size(), 5u);
    const std::string dir = MakeScratchDir();
    for (const std::string& run : runFiles) {
        const auto records = SpeciesLinesByRecord(ReadFileText(run));
        ASSERT_FALSE(records.empty()) << run;
        for (size_t r = 0; r < records.size(); ++r) {
            for (const char* lang : {"en", "fr"}) {
                SCOPED_TRACE(run + " record " + std::to_string(r + 1) + " " + lang);
                const std::string out = dir + "/species.csv";
                const CliResult exported =
                    Cli({"species", "export", run, "--record", std::to_string(r + 1), "--lang", lang, "-o", out});
                ASSERT_EQ(exported.status, 0) << exported.err;
                const SpeciesLibrary lib = ReadSpeciesLibrary(ReadFileText(out));
                EXPECT_FALSE(lib.HasErrors());
                ASSERT_EQ(lib.species.size(), records[r].size());
                for (size_t k = 0; k < lib.species.size(); ++k) {
                    const std::vector<std::string>& line = records[r][k];
                    EXPECT_EQ(std::to_string(lib.species[k].number), line[1]);
                    EXPECT_EQ(std::vector<std::string>(lib.species[k].tokens.begin(), lib.species[k].tokens.end()),
                              std::vector<std::string>(line.begin() + 2, line.end()));
                }
                const CliResult checked = Cli({"species", "check", out});
                EXPECT_EQ(checked.status, 0) << checked.err;
                // The examples' values are the source of most ranges: they give no warning. Their
                // French names read the same in ISO 8859-1.
                if (run.find("examples/") != std::string::npos) {
                    if (std::string(lang) == "fr") {
                        const SpeciesLibrary latin1 = ReadSpeciesLibrary(Latin1FromUtf8(ReadFileText(out)));
                        EXPECT_TRUE(latin1.messages.empty());
                        ASSERT_EQ(latin1.species.size(), 37u);
                        EXPECT_EQ(latin1.species[4].name, "Erable_\xe0_\xe9pis");
                        EXPECT_EQ(latin1.species[4].tokens, lib.species[4].tokens);
                    }
                    EXPECT_EQ(checked.err, "");
                    EXPECT_EQ(checked.out, out + ": 37 species, 0 warnings\n");
                }
            }
        }
        const CliResult beyond = Cli({"species", "export", run, "--record", std::to_string(records.size() + 1)});
        EXPECT_EQ(beyond.status, 1);
        EXPECT_NE(beyond.err.find("a run reads " + std::to_string(records.size()) + " plot record"), std::string::npos)
            << beyond.err;
    }
}

TEST(SpeciesCommand, RefusesAndWritesNothing)
{
    const std::string dir = MakeScratchDir();
    const std::string good = WriteScratchFile("small.run", SmallRecord());
    const std::string bad = WriteScratchFile("bad.run", ReplaceToken(SmallRecord(), 12, 4, "2"));
    // A shadow height of 1000 m makes the plot too large for the tables: the run refuses it.
    const std::string tooLarge = WriteScratchFile("large.run", ReplaceToken(SmallRecord(), 4, 5, "1000"));
    const std::string out = dir + "/never.csv";
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {"no such run file", {"species", "export", dir + "/none.run", "-o", out}, "cannot read the run file"},
        {"bad run file",
         {"species", "export", bad, "-o", out},
         "Error in run file, line 12: DbhMax must be a diameter from 3 to 1000 cm, found '2'"},
        {"record beyond the file", {"species", "export", good, "--record", "3", "-o", out},
         "small.run: a run reads 1 plot record, not a record 3 (--record 3)"},
        {"plot too large", {"species", "export", tooLarge, "-o", out},
         "the plot Small_stand (number 7) is too large for the tables"},
        {"record 0", {"species", "export", good, "--record", "0", "-o", out}, "--record"},
        {"unknown language", {"species", "export", good, "--lang", "de", "-o", out}, "--lang"},
        {"no such library", {"species", "check", dir + "/none.csv"}, "cannot read"},
        {"nothing asked", {"species"}, "give --definitions, export or check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }

    const CliResult self = Cli({"species", "export", good, "-o", good});
    EXPECT_EQ(self.status, 1);
    EXPECT_NE(self.err.find("would replace the run file"), std::string::npos) << self.err;
    EXPECT_EQ(ReadFileText(good), SmallRecord());
}

TEST(SpeciesCommand, CheckFailsOnErrorsOnly)
{
    const CliResult exported = Cli({"species", "export", WriteScratchFile("small.run", SmallRecord())});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string text = exported.out;
    // The small record's White_spruce has DegdMax 2000, below the examples' 2100.
    const std::string warned = WriteScratchFile("warned.csv", text);
    const CliResult w = Cli({"species", "check", warned});
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.out, warned + ": 3 species, 1 warning\n");
    EXPECT_EQ(w.err, "Warning in species library " + warned +
                         ", line 6, column DegdMax: White_spruce: DegdMax 2000 degree-days is outside the plausible "
                         "range 2100 to 5500 degree-days (the values of the 37 species of "
                         "examples/southern_quebec.run)\n");

    std::string wrong = text;
    wrong.replace(wrong.find("White_birch"), 11, "white birch");
    const std::string refused = WriteScratchFile("refused.csv", wrong);
    const CliResult e = Cli({"species", "check", refused});
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.out, "");
    EXPECT_NE(e.err.find("Error in species library " + refused +
                         ", line 5, column species: species must be a name of the species catalogue, found 'white "
                         "birch'; did you mean White_birch?\n"),
              std::string::npos)
        << e.err;
}

TEST(SpeciesCommand, PrintsTheDefinitionsAsCsvAndAsDocsSpeciesMd)
{
    const CliResult csv = Cli({"species", "--definitions"});
    ASSERT_EQ(csv.status, 0);
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), kSpeciesParameterCount + 1u);
    EXPECT_EQ(lines[0], "name,type,unit,description,minimum,maximum,limits,source");
    for (int p = 0; p < kSpeciesParameterCount; ++p) {
        const std::vector<std::string> cells = CsvCells(lines[p + 1]);
        ASSERT_EQ(cells.size(), 8u) << lines[p + 1];
        EXPECT_EQ(cells[0], kSpeciesParameters[p].name);
        EXPECT_EQ(cells[3], kSpeciesParameters[p].description);
    }
    EXPECT_EQ(CsvCells(lines[1 + kHtMax])[6], "above 137, at most 20000");

    const std::string doc = ReadFileText(kSource + "/docs/taxon-library.md");
    const std::string begin = "<!-- definitions: generated by tools/taxon_docs.sh, do not edit -->\n";
    const std::string end = "<!-- end of definitions -->";
    const size_t from = doc.find(begin);
    const size_t to = doc.find(end);
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(doc.substr(from + begin.size(), to - from - begin.size()), DefinitionsMarkdown())
        << "docs/taxon-library.md's table of definitions differs from the program's; regenerate it with "
           "tools/taxon_docs.sh build/quarn";
}
