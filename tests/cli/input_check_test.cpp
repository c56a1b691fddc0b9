// The inputs of `quarn run` and `quarn check` as a user writes them: each read once, an
// intervention file checked whole before the run (its end markers, its species names in either
// language or in UTF-8), a run file without any record, a hint at the line whose shape is off,
// and the records that removed nothing listed after the run.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_line.h"
#include "cli/line_shape_hint.h"
#include "driver/small_record.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// `quarn run` of `runText` with the intervention file `thinText` ("" for none) into a fresh
// directory, with `extra` options; the directory is `dir`.
struct RunResult : CliResult {
    std::string dir;
    std::string thin;
    std::string file(const char* name) const { return ReadFileText(dir + "/" + name); }
};

RunResult RunQuarn(const std::string& runText, const std::string& thinText, std::vector<std::string> extra = {})
{
    const std::string root = MakeScratchDir();
    RunResult r{};
    r.dir = root + "/out";
    std::ofstream(root + "/in.run", std::ios::binary) << runText;
    std::vector<std::string> args = {"run", root + "/in.run", "-o", r.dir, "--no-progress"};
    if (!thinText.empty()) {
        r.thin = root + "/thin.txt";
        std::ofstream(r.thin, std::ios::binary) << thinText;
        args.push_back("--thin");
        args.push_back(r.thin);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    static_cast<CliResult&>(r) = Cli(args);
    return r;
}

const char* const kCut = "Cut 7 1\nYellow_birch 50 0 0 0 0\nzzz\n";

}  // namespace

// A file without any plot record is an error for both commands; after a record, white space
// is only the end of the file.
TEST(InputCheck, RunFileWithoutAnyRecordStopsBothCommands)
{
    for (const char* text : {"", " \n\t \n"}) {
        SCOPED_TRACE(text);
        const std::string file = WriteScratchFile("empty.run", text);
        const CliResult check = Cli({"check", file});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, "");
        EXPECT_EQ(check.err, "Error in run file: it holds no plot record\n");
        const RunResult run = RunQuarn(text, "", {"-q"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, " Error in run file: it holds no plot record\n");
        EXPECT_EQ(run.file("plots.txt"), "");
    }
    const RunResult trailing = RunQuarn(SmallRecord() + "\n \n", "", {"-q"});
    EXPECT_EQ(trailing.status, 0) << trailing.err;
}

// Faults of the intervention file that the run would pass over, or that would make it swallow
// the next block, stop `check` and stop `run` before it writes anything.
TEST(InputCheck, InterventionFileFaultsStopBothCommandsBeforeTheRun)
{
    struct Case {
        const char* text;
        const char* sentence;
    };
    const Case cases[] = {
        {"Cut 7 1\nYellow_birch 50 0 0 0 0\nzz\nCut 7 2\nYellow_birch 50 0 0 0 0\nzzz\n",
         "line 3: the block of plot 7, year 1 must end with 'zzz', found 'zz'"},
        {"Cut 9 1 zed\n", "line 1: the block of plot 9, year 1 must end with 'zzz', found 'zed'"},
        {"Cut 7 1\nYellow_birch 50 0 0 0 0\nSugar_mapel 5 0 0 0 0\nzzz\n",
         "line 3: the species name 'Sugar_mapel' (block of plot 7, year 1) is neither an English nor a French name "
         "of the species catalogue"},
        {"Cut 7 1\nBOJ 50 0 0 0 0\nzzz\n",
         "line 2: the species name 'BOJ' (block of plot 7, year 1) is neither an English nor a French name of the "
         "species catalogue; use the species' name, e.g. Yellow_birch"},
    };
    const std::string runFile = WriteScratchFile("in.run", SmallRecord());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string thin = WriteScratchFile("thin.txt", c.text);
        const CliResult check = Cli({"check", runFile, "--thin", thin});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.err, "Error in intervention file " + thin + ": " + c.sentence + "\n");
        const RunResult run = RunQuarn(SmallRecord(), c.text, {"-q"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, " Error in intervention file " + run.thin + ": " + c.sentence + "\n");
        EXPECT_TRUE(!fs::exists(run.dir) || fs::is_empty(run.dir));
    }
    // A code of the run file that is no usual code gets the hint from `check`, which has read
    // the run file.
    const std::string custom = WriteScratchFile(
        "in.run", ReplaceToken(ReplaceToken(ReplaceToken(SmallRecord(), 11, 18, "YB"), 15, 3, "YB"), 16, 3, "YB"));
    const std::string thin = WriteScratchFile("thin.txt", "Cut 7 1 YB 50 0 0 0 0 zzz\n");
    EXPECT_EQ(Cli({"check", custom, "--thin", thin}).err,
              "Error in intervention file " + thin + ": line 1: the species name 'YB' (block of plot 7, year 1) is "
              "neither an English nor a French name of the species catalogue; use the species' name, e.g. "
              "Yellow_birch\n");
    // A directory is refused like a directory given as the run file.
    const std::string dir = MakeScratchDir();
    const CliResult check = Cli({"check", runFile, "--thin", dir});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, "Problem to open the file " + dir + "\n");
    const RunResult run = RunQuarn(SmallRecord(), "", {"-q", "--thin", dir});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quarn run: cannot read the intervention file " + dir + ": Is a directory\n");
    EXPECT_TRUE(!fs::exists(run.dir) || fs::is_empty(run.dir));
}

// The run works from the copy read at the start: a byte-order mark, a name saved in UTF-8 and
// an intervention file given as a pipe thin the plot as the plain file does.
TEST(InputCheck, RunThinsFromTheCopyReadAtTheStart)
{
    const RunResult unthinned = RunQuarn(SmallRecord(), "", {"-q"});
    const RunResult plain = RunQuarn(SmallRecord(), kCut, {"-q"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_NE(plain.file("trees.txt"), unthinned.file("trees.txt"));
    const RunResult marked = RunQuarn("\xEF\xBB\xBF" + SmallRecord(), std::string("\xEF\xBB\xBF") + kCut, {"-q"});
    EXPECT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.err, "");
    for (const char* name : {"trees.txt", "plots.txt", "notes.txt", "Echo.txt", "basal_area.txt"}) {
        EXPECT_EQ(marked.file(name), plain.file(name)) << name;
    }

    // French, in ISO 8859-1 and in UTF-8: the same cut.
    const RunResult latin1 = RunQuarn(SmallRecord(), "Cut 7 1\nBouleau_jaune 50 0 0 0 0\nErable_\xE0_sucre 5 0 0 0 0\nzzz\n",
                                 {"-q", "--lang", "fr"});
    const RunResult utf8 = RunQuarn(SmallRecord(), "Cut 7 1\nBouleau_jaune 50 0 0 0 0\nErable_\xC3\xA0_sucre 5 0 0 0 0\nzzz\n",
                               {"-q", "--lang", "fr"});
    EXPECT_EQ(latin1.status, 0) << latin1.err;
    EXPECT_EQ(utf8.status, 0) << utf8.err;
    EXPECT_EQ(utf8.file("trees.txt"), latin1.file("trees.txt"));

    // A pipe (process substitution) is read once, before the run.
    const std::string root = MakeScratchDir();
    const std::string runFile = WriteScratchFile("in.run", SmallRecord());
    std::ofstream(root + "/cut.txt") << kCut;
    const std::string command = std::string("bash -c '") + QUARN_BINARY + " run " + runFile + " -o " + root +
                                "/out -q --no-progress --thin <(cat " + root + "/cut.txt)'";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    EXPECT_EQ(ReadFileText(root + "/out/trees.txt"), plain.file("trees.txt"));
}

// Records naming their species in the other language remove nothing: one line says how many;
// records in the run's language that removed nothing are listed after the run, unless -q.
TEST(InputCheck, RunSaysWhichRecordsRemovedNothing)
{
    const std::string thin =
        "Cut 7 1\nBouleau_jaune 50 0 0 0 0\nYellow_birch 50 0 0 0 0\nzzz\n"
        "Late 7 2\nRed_maple 30 1 0 0 0\nYellow_birch 30 2 1 20 20.5\nWhite_birch 0 0 0 0 0\n"
        "Bouleau_blanc 10 0 0 0 0\nzzz\n";
    const RunResult run = RunQuarn(SmallRecord(), thin);
    EXPECT_EQ(run.status, 0) << run.err;
    // Red_maple has no line in the record: noted before the run as a record that never applies.
    const auto notes = [](const std::string& file) {
        return file + ": 2 records name species in French; they remove nothing in an English run\n" + file +
               ", line 6: Red_maple (block of plot 7, year 2) never removes a tree: no record of plot 7 holds the "
               "species\n";
    };
    EXPECT_EQ(run.err, notes(run.thin));
    const std::vector<std::string> lines = {
        "Thinning of plot 7, year 2: Red_maple 30 % from the largest removed nothing: no tree of the species on the "
        "plot",
        "Thinning of plot 7, year 2: Yellow_birch 30 % from the largest removed nothing: no tree in 20-20.5 cm",
        "Thinning of plot 7, year 2: White_birch 0 % from the smallest removed nothing: a share of 0 % takes no tree",
    };
    std::string sequential;
    for (const std::string& line : lines) sequential += line + "\n";
    ASSERT_GE(run.out.size(), sequential.size());
    EXPECT_EQ(run.out.substr(run.out.size() - sequential.size()), sequential) << run.out;
    // An ensemble says the same: one line per record with the replicates in which it removed
    // nothing, or with --jobs alone the sequential run's lines.
    std::string perRecord;
    for (const std::string& line : lines) perRecord += "Record 1: " + line + " (in 3 of 3 replicates)\n";
    for (const auto& [options, expected] : {std::pair{std::vector<std::string>{"--replicates", "3"}, perRecord},
                                            std::pair{std::vector<std::string>{"--jobs", "2"}, sequential}}) {
        SCOPED_TRACE(options[0]);
        const RunResult ensemble = RunQuarn(SmallRecord(), thin, options);
        EXPECT_EQ(ensemble.status, 0) << ensemble.err;
        EXPECT_EQ(ensemble.err, notes(ensemble.thin));
        ASSERT_GE(ensemble.out.size(), expected.size());
        EXPECT_EQ(ensemble.out.substr(ensemble.out.size() - expected.size()), expected) << ensemble.out;
    }
    const RunResult quiet = RunQuarn(SmallRecord(), thin, {"-q"});
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.file("trees.txt"), run.file("trees.txt"));
    // In a French run the English records are the other language's.
    const RunResult french = RunQuarn(SmallRecord(), thin, {"-q", "--lang", "fr"});
    EXPECT_EQ(french.err, french.thin + ": 4 records name species in English; they remove nothing in a French run\n");
}

// Blocks that can never apply pass the file's own check: `check` lists them after the file's
// line, and `run` (sequential or an ensemble) names them on standard error before it starts.
TEST(InputCheck, BlocksThatCanNeverApplyAreNamed)
{
    const std::string bare = ReadFileText(std::string(QUARN_TEST_DATA) + "/two_plots.run");
    struct Case {
        const char* what;
        std::string runText;
        std::string thin;
        std::string says;  ///< after "FILE, line "; "" for nothing
    };
    const Case cases[] = {
        {"applies", SmallRecord(), std::string(kCut) + "Set_up 7 0\nWhite_spruce 50 0 0 0 0\nzzz\n", ""},
        {"plot absent", SmallRecord(), std::string(kCut) + "Gone 9 1\nYellow_birch 50 0 0 0 0\nzzz\n",
         "4: the block of plot 9, year 1 never applies: no record of the run file has plot number 9"},
        {"past the end", SmallRecord(), "Late 7 6\nYellow_birch 50 0 0 0 0\nzzz\n",
         "1: the block of plot 7, year 6 never applies: the records of plot 7 take interventions in years 0 to 5 "
         "only"},
        {"before the set-up", SmallRecord(), "Early 7 -1\nYellow_birch 50 0 0 0 0\nzzz\n",
         "1: the block of plot 7, year -1 never applies: the records of plot 7 take interventions in years 0 to 5 "
         "only"},
        {"bare ground has no set-up", bare, "Start 1 0\nYellow_birch 50 0 0 0 0\nzzz\n",
         "1: the block of plot 1, year 0 never applies: the records of plot 1 take interventions in years 1 to 30 "
         "only"},
        {"species absent", SmallRecord(), "Cut 7 2\nYellow_birch 50 0 0 0 0\nSugar_maple 30 1 0 0 0\nzzz\n",
         "3: Sugar_maple (block of plot 7, year 2) never removes a tree: no record of plot 7 holds the species"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string runFile = WriteScratchFile("in.run", c.runText);
        const std::string thin = WriteScratchFile("thin.txt", c.thin);
        const std::string line = c.says.empty() ? "" : thin + ", line " + c.says + "\n";
        const CliResult check = Cli({"check", runFile, "--thin", thin});
        EXPECT_EQ(check.status, 0) << check.err;
        const std::string fileLine = check.out.substr(check.out.find("intervention file "));
        EXPECT_EQ(fileLine.substr(fileLine.find('\n') + 1), line);
        for (const std::vector<std::string>& mode : {std::vector<std::string>{}, {"--replicates", "2"}}) {
            std::vector<std::string> options = {"-q"};
            options.insert(options.end(), mode.begin(), mode.end());
            const RunResult run = RunQuarn(c.runText, c.thin, options);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, c.says.empty() ? "" : run.thin + ", line " + c.says + "\n");
        }
    }
}

// When the reader stops on a token, `check` names the first line whose number of values is
// not that of its kind: where a value went missing, not where the reader noticed.
TEST(InputCheck, CheckHintsAtTheLineWhoseShapeIsOff)
{
    const std::vector<std::string> lines = Lines(SmallRecord());
    const auto without = [&lines](int line, int index) {
        std::istringstream in(lines[static_cast<size_t>(line - 1)]);
        std::vector<std::string> tokens;
        for (std::string t; in >> t;) tokens.push_back(t);
        tokens.erase(tokens.begin() + (index - 1));
        std::string joined;
        for (const std::string& t : tokens) joined += (joined.empty() ? "" : " ") + t;
        return ReplaceLines(SmallRecord(), line, line, {joined});
    };
    struct Case {
        std::string text;
        std::string hint;  // "" when none
    };
    const Case cases[] = {
        {without(9, 4), "hint: line 9 has 11 values; each climate line has 12"},
        {without(12, 5), "hint: line 12 has 17 values; each species line has 18"},
        {without(17, 4), "hint: line 17 has 3 values; each tree line has 4"},
        {without(2, 7), "hint: line 2 has 6 values; the control line has 7"},
        {ReplaceToken(SmallRecord(), 5, 4, "x"), ""},  // every line has its shape: no hint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        const CliResult r = Cli({"check", WriteScratchFile("x.run", c.text)});
        EXPECT_EQ(r.status, 1);
        const size_t second = r.err.find('\n');
        ASSERT_NE(second, std::string::npos) << r.err;
        EXPECT_EQ(r.err.substr(0, 17), "Error in run file") << r.err;
        EXPECT_EQ(r.err.substr(second + 1), c.hint.empty() ? "" : c.hint + "\n") << r.err;
    }
    // The hint looks no further than the line where the reader stopped.
    EXPECT_EQ(LineShapeHint(without(17, 4), 12), "");
    EXPECT_EQ(LineShapeHint(without(17, 4), 17), "hint: line 17 has 3 values; each tree line has 4");
    EXPECT_EQ(LineShapeHint(SmallRecord() + SmallRecord(), 0), "");
}
