// The program as a user runs it on bad input: a run file or an intervention file that is
// malformed stops the run with one console line naming the file, line, field and token, then
// the end message and exit status 1, and every file holds exactly what the run wrote before.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/small_record.h"
#include "support/test_support.h"

namespace {

const char* const kEnd = "\n End of simulation. \n";

// The files every run writes, the five result files by the names given on standard input.
const char* const kFiles[] = {"Echo.txt",    "Print.txt",    "Punch.txt",       "Profile.txt", "Log.txt",
                              "LogExcel.txt", "Tracer.txt",  "LogLeafArea.txt", "Regen.txt",   "TempOut.txt",
                              "trees.txt",   "Ndead_Trees.txt", "basal.txt",    "sizes.txt",   "plots.txt",
                              "notes.txt"};

struct ProgramRun {
    int status = -1;
    std::string console;
    std::string dir;
    std::string file(const char* name) const { return ReadFileText(dir + "/" + name); }
};

// Runs the program in a fresh work directory (its parent holds the language file) on the run
// file `runText` and, unless `thinText` is null, the intervention file thin.txt.
ProgramRun RunOn(const std::string& runText, const char* thinText, const std::string& lineEnd = "\n")
{
    ProgramRun run;
    const std::string root = MakeScratchDir();
    run.dir = root + "/work";
    std::filesystem::create_directories(run.dir);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::ofstream(run.dir + "/in.run", std::ios::binary) << runText;
    if (thinText != nullptr) std::ofstream(run.dir + "/thin.txt", std::ios::binary) << thinText;
    std::ofstream stdinText(run.dir + "/stdin.txt", std::ios::binary);
    for (const char* name : {"in.run", "trees.txt", "basal.txt", "sizes.txt", "plots.txt", "notes.txt"}) {
        stdinText << name << lineEnd;
    }
    stdinText << (thinText != nullptr ? "thin.txt" : "######") << lineEnd;
    stdinText.close();

    const pid_t pid = StartProgramIn(run.dir);
    run.status = WaitForProgram(pid);
    run.console = ReadFileText(run.dir + "/console.txt");
    return run;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every file of `failed` lies between those of `before` (the run without the faulty part) and
// those of `after` (the run with that part valid): complete up to the fault, nothing else.
void ExpectFilesBetween(const ProgramRun& before, const ProgramRun& failed, const ProgramRun& after)
{
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(StartsWith(failed.file(name), before.file(name)));
        EXPECT_TRUE(StartsWith(after.file(name), failed.file(name)));
    }
}

// The small record without its end record.
std::string FirstRecord()
{
    const std::vector<std::string> lines = Lines(SmallRecord());
    return Joined(std::vector<std::string>(lines.begin(), lines.end() - 1));
}

// The small record as plot 8 "Second", the second record of the run.
std::string SecondRecord()
{
    return ReplaceToken(ReplaceToken(FirstRecord(), 1, 1, "Second"), 1, 2, "8");
}

}  // namespace

// A bad second record: the first record's files are complete, the second's stop at the fault.
TEST(BadInput, RunFileStopsTheRunWithOneLineTheEndMessageAndStatusOne)
{
    const std::string second = SecondRecord();
    struct Case {
        const char* what;
        std::string record;  // the second record as the run file holds it
        std::string line;    // the console line of the error
        std::string valid;   // the same record without its fault ("": the second record)
    };
    // A bare-ground record of `count` species.
    const auto species = [&second](int count) {
        std::vector<std::string> out = Lines(second);
        out.erase(out.begin() + 10, out.end());
        for (int k = 1; k <= count; ++k) {
            out.push_back("307 " + std::to_string(k) + " 300 60 2500 1.0 170 1100 2500 3 3 2 1 1.0 0.025 100 0.3 S" +
                          std::to_string(k));
        }
        out.push_back("307 -999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END");
        return ReplaceToken(Joined(out), 2, 3, "0");
    };
    // A record in transect mode (nmax 100) with `count` trees.
    const auto trees = [&second](int count) {
        std::vector<std::string> list;
        for (int i = 1; i <= count; ++i) list.push_back("308 " + std::to_string(i) + " BOJ 20.0");
        return ReplaceLines(ReplaceToken(second, 2, 2, "1"), 15, 19, list);
    };
    const std::vector<std::string> secondLines = Lines(second);
    const std::string garbage("\x01\x9c\xff\x00x", 5);
    const Case cases[] = {
        {"text for a number", ReplaceToken(second, 5, 4, "x2.5"),
         "\n Error in run file, line 26: SoilFert must be a decimal number, found 'x2.5'", ""},
        {"nan", ReplaceToken(second, 7, 3, "nan"),
         "\n Error in run file, line 28: TempMean must be a decimal number, found 'nan'", ""},
        {"inf", ReplaceToken(second, 18, 4, "inf"),
         "\n Error in run file, line 39: dbh must be a decimal number, found 'inf'", ""},
        {"out of range", ReplaceToken(second, 12, 7, "1e30"),
         "\n Error in run file, line 33: GrowthRate must be a number from 0 to 500, found '1e30'", ""},
        {"overlong name", ReplaceToken(second, 1, 1, "Second_stand_of_the_north_x"),
         "\n Error in run file, line 22: plotname must be a name of at most 26 characters, found "
         "'Second_stand_of_the_north_x'", ""},
        {"overlong code", ReplaceToken(second, 16, 3, "BOJAU"),
         "\n Error in run file, line 37: TreeCode must be a code of 1 to 4 characters, found 'BOJAU'", ""},
        {"binary garbage", ReplaceToken(second, 4, 3, garbage),
         "\n Error in run file, line 25: DirectProp must be a decimal number, found '\\x01\\x9c\\xff\\x00x'", ""},
        {"truncated", Joined(std::vector<std::string>(secondLines.begin(), secondLines.begin() + 11)),
         "\n Error in run file: it ends inside the record of plot Second", ""},
        {"no closing species line", ReplaceLines(second, 14, 14, {}),
         "\n Error in run file, line 35: SpecNum must be 4 (species lines follow the catalogue order) or -999, "
         "found '11'", ""},
        {"no closing tree line", ReplaceLines(second, 20, 20, {}),
         "\n Error in run file, line 41: TreeID must be a whole number, found 'Small_test_stand'", ""},
        {"50 species", species(50),
         "\n Error in run file, line 81: SpecNum must be -999: a record holds at most 49 species, found '50'",
         species(49)},
        {"height curve reaching 0 m", ReplaceToken(ReplaceToken(ReplaceToken(second, 11, 4, "8"), 11, 5, "274"), 11, 6, "3"),
         "\n Error in run file, line 32: the height curve of species 1 (BOJ) must stay above 0 m up to DbhMax, found "
         "a height of 0 m at 8 cm (HtMax 274, HtShape 3): give a smaller HtShape or a larger HtMax", ""},
        {"tree below 0 m on its curve", ReplaceToken(second, 16, 4, "130"),
         "\n Error in run file, line 37: tree 12 (BOJ, 130 cm) must have a height above 0 m on the curve of its "
         "species, found -7.16306 m: give it a dbh of at most DbhMax (60 cm)", ""},
        {"lowest sun", ReplaceToken(second, 4, 2, "1e-320"),
         "\n Error in run file, line 25: SolarAngle must be an angle in radians from 0.000001 up to but excluding "
         "pi/2, found '1e-320'", ""},
        {"highest shadow", ReplaceToken(second, 4, 5, "1e308"),
         "\n Error in run file, line 25: ShadowHt must be a height from 0 to 1000000000 m, found '1e308'", ""},
        {"largest dbh", ReplaceToken(second, 16, 4, "1e308"),
         "\n Error in run file, line 37: dbh must be a diameter from 0.1 to 10000 cm (a negative one closes the "
         "tree list), found '1e308'", ""},
        {"more trees than nmax", trees(101),
         "\n Error in run file, line 136: the tree list must hold at most 100 initial trees on this plot (nmax), "
         "found tree 101 (TreeID 101)",
         trees(100)},
    };

    const ProgramRun before = RunOn(FirstRecord() + "END 0\n", nullptr);
    ASSERT_EQ(before.status, 0) << before.console;
    const ProgramRun valid = RunOn(FirstRecord() + second + "END 0\n", nullptr);
    ASSERT_EQ(valid.status, 0) << valid.console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun after = c.valid.empty() ? valid : RunOn(FirstRecord() + c.valid + "END 0\n", nullptr);
        ASSERT_EQ(after.status, 0) << after.console;
        const bool truncated = std::string(c.what) == "truncated";
        const ProgramRun run = RunOn(FirstRecord() + c.record + (truncated ? "" : "END 0\n"), nullptr);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(EndsWith(run.console, c.line + kEnd)) << run.console;
        // The one error line, right before the end message.
        EXPECT_EQ(run.console.find("Error in"), run.console.size() - (c.line + kEnd).size() + 2) << run.console;
        ExpectFilesBetween(before, run, after);
    }
}

// An empty run file or one of white space only holds no plot record: an error, with the end
// message and status 1; white space after a record still ends the run normally.
TEST(BadInput, RunFileWithoutAnyRecordIsAnError)
{
    for (const char* text : {"", " \n\t\n", "\xEF\xBB\xBF\n \n"}) {
        SCOPED_TRACE(text);
        const ProgramRun run = RunOn(text, nullptr);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(EndsWith(run.console, "\n Intervention file: ######\n Error in run file: it holds no plot record" +
                                              std::string(kEnd)))
            << run.console;
        EXPECT_EQ(run.file("plots.txt"), "");
    }
    const ProgramRun trailing = RunOn(FirstRecord() + "\n  \n\t", nullptr);
    EXPECT_EQ(trailing.status, 0) << trailing.console;
    EXPECT_EQ(trailing.file("plots.txt"), "Small_stand          7 5 1\n");
}

// A bare-ground plot thinned from year 1 on: the first intervention is read at the end of year
// 1, after its outputs, so a malformed intervention file leaves year 1 complete in every file.
TEST(BadInput, InterventionFileStopsTheRunWithOneLineTheEndMessageAndStatusOne)
{
    const std::vector<std::string> lines = Lines(SmallRecord());
    const std::string bare =
        ReplaceToken(Joined(std::vector<std::string>(lines.begin(), lines.begin() + 14)), 2, 3, "0") + "END 0\n";
    struct Case {
        const char* text;
        const char* sentence;
    };
    const Case cases[] = {
        {"Cut 7 1\nYellow_birch 50 0 0 0\nzzz\n", "line 3: upper must be a number, found 'zzz'"},
        {"Cut 7\n", "line 1: year must be an integer, found the end of the file"},
        {"Cut 7 1\nYellow_birch half 0 0 0 0\nzzz\n", "line 2: percent must be an integer, found 'half'"},
        {"Cut 7 1\nYellow_birch_of_the_north_x 50 0 0 0 0\nzzz\n",
         "line 2: species name must be at most 26 characters, found 'Yellow_birch_of_the_north_x'"},
        {"Cut_of_the_seventh_plot_now 7 1\nzzz\n",
         "line 1: label must be at most 26 characters, found 'Cut_of_the_seventh_plot_now'"},
        {"Cut 7 1\nYellow_birch 50 0 0 0 0\n",
         "line 2: the block of plot 7, year 1 must end with 'zzz', found the end of the file"},
        {"Other 3 1\nRed_maple 50 0 0 0 0\n",
         "line 2: the block of plot 3, year 1 must end with 'zzz', found the end of the file"},
    };
    const ProgramRun unthinned = RunOn(bare, nullptr);
    ASSERT_EQ(unthinned.status, 0) << unthinned.console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProgramRun run = RunOn(bare, c.text);
        EXPECT_EQ(run.status, 1);
        const std::string line = std::string("\n Error in intervention file thin.txt: ") + c.sentence;
        EXPECT_TRUE(EndsWith(run.console, line + kEnd)) << run.console;
        // Year 1 is complete in every file (Canopy writes two Tracer lines a year), and nothing
        // else is there but, in TempOut.txt, the trace of the candidates of a record read whole.
        const std::string tracer = run.file("Tracer.txt");
        EXPECT_EQ(std::count(tracer.begin(), tracer.end(), '\n'), 2);
        for (const char* name : kFiles) {
            SCOPED_TRACE(name);
            if (std::string(name) != "TempOut.txt") {
                EXPECT_TRUE(StartsWith(unthinned.file(name), run.file(name)));
            }
        }
    }
}

// A yellow birch of 91.14 cm on a species of DbhMax 60 cm sits next to the diameter where the
// denominator of the potential increment vanishes: its first year would throw it far below zero.
// The run stops in that year, naming the tree, with status 1 and no NaN in any report.
TEST(BadInput, ATreeThrownBelowZeroStopsTheRunBeforeAnyReportShowsIt)
{
    const ProgramRun run = RunOn(ReplaceToken(SmallRecord(), 16, 4, "91.14"), nullptr);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.console.find("\n Error in year 1 of plot 7: tree 12 (BOJ, 91.14 cm) would reach a diameter of -"),
              std::string::npos)
        << run.console;
    EXPECT_TRUE(EndsWith(run.console, std::string("or the species a larger DbhMax") + kEnd)) << run.console;
    for (const char* name : kFiles) {
        SCOPED_TRACE(name);
        const std::string text = run.file(name);
        EXPECT_EQ(text.find("nan"), std::string::npos);
        EXPECT_EQ(text.find("inf"), std::string::npos);
    }
    // The same tree a little smaller, above DbhMax but clear of that diameter, shrinks slowly.
    const ProgramRun shrinking = RunOn(ReplaceToken(SmallRecord(), 16, 4, "85"), nullptr);
    EXPECT_EQ(shrinking.status, 0) << shrinking.console;
}

// A byte-order mark at the start of the run file or of the intervention file is not part of
// the plot name or of the first label, and file names typed with CR LF line ends are the
// names alone: the run writes the same files as without them.
TEST(BadInput, ByteOrderMarkAndCarriageReturnsAreNotPartOfNames)
{
    const char* const thin = "Cut 7 1\nYellow_birch 50 0 0 0 0\nzzz\n";
    const ProgramRun plain = RunOn(SmallRecord(), thin);
    ASSERT_EQ(plain.status, 0) << plain.console;
    ASSERT_NE(plain.console.find("\n Thinning: Cut 7 1 \n"), std::string::npos) << plain.console;
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string run;
        std::string thin;
        const char* lineEnd;
    };
    const Case cases[] = {
        {"mark before the run file", bom + SmallRecord(), thin, "\n"},
        {"mark on a line of its own", bom + "\n" + SmallRecord(), thin, "\n"},
        {"mark before the intervention file", SmallRecord(), bom + thin, "\n"},
        {"names typed with CR LF", SmallRecord(), thin, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = RunOn(c.run, c.thin.c_str(), c.lineEnd);
        EXPECT_EQ(run.status, 0) << run.console;
        EXPECT_NE(run.console.find("\n Thinning: Cut 7 1 \n"), std::string::npos) << run.console;
        for (const char* name : kFiles) {
            SCOPED_TRACE(name);
            // Echo.txt's first line after a mark on its own line is the same: line ends are
            // not echoed.
            EXPECT_EQ(run.file(name), plain.file(name));
        }
    }
}

// An intervention file that is a directory cannot be opened: the protocol says so at every
// call and waits for a line, as for a missing file; the plot is not thinned.
TEST(BadInput, InterventionFileThatIsADirectoryIsNotRead)
{
    const ProgramRun unthinned = RunOn(SmallRecord(), nullptr);
    const std::string root = MakeScratchDir();
    const std::string dir = root + "/work";
    std::filesystem::create_directories(dir + "/thin.txt");
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::ofstream(dir + "/in.run") << SmallRecord();
    std::ofstream(dir + "/stdin.txt") << "in.run\ntrees.txt\nbasal.txt\nsizes.txt\nplots.txt\nnotes.txt\nthin.txt\n";
    const int status = WaitForProgram(StartProgramIn(dir));
    EXPECT_EQ(status, 0);
    const std::string console = ReadFileText(dir + "/console.txt");
    EXPECT_NE(console.find("\n Problem to open the file (Thinning.txt)."), std::string::npos) << console;
    EXPECT_EQ(ReadFileText(dir + "/trees.txt"), unthinned.file("trees.txt"));
}
