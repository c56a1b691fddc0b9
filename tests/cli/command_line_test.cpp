// The command line: `quarn run` against the seven-line protocol, its options, `quarn check`,
// help and version, and the progress line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/progress.h"
#include "cli/command_line.h"
#include "driver/run_driver.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kRunFile = std::string(QUARN_TEST_DATA) + "/two_plots.run";

// Runs a shell command; its exit status.
int Shell(const std::string& command)
{
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::set<std::string> FileNames(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

std::string RecordWith(const std::string& from, const std::string& to)
{
    std::string text = ReadFileText(kRunFile);
    const size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no '" << from << "' in the record";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// The same inputs through the protocol and through `quarn run` give the same files, byte for
// byte: every file of one run exists in the other with the same content. English is chosen on
// the command line from a directory without a language file, French and English by the
// language file that the protocol reads, with no --lang; with and without an intervention file.
TEST(CommandLine, RunWritesTheProtocolsFilesByteForByte)
{
    struct Case {
        const char* langWord;
        bool explicitLang;
        bool thinning;
    };
    for (const Case& c : {Case{"English", true, true}, Case{"Francais", false, true}, Case{"English", false, false}}) {
        SCOPED_TRACE(c.langWord);
        const std::string root = MakeScratchDir();
        const std::string work = root + "/work";
        fs::create_directories(work);
        WriteFile(root + "/$Language_TERVALO.txt", std::string(c.langWord) + "\n");
        fs::copy_file(kRunFile, work + "/two_plots.run");
        // Thins the stand at set-up and in year 10: one English and one French species name,
        // so that each language removes trees of one record.
        const std::string thin = root + "/thinning.txt";
        WriteFile(thin, "Set-up 2 0 Sugar_maple 20 1 0 0 0 zzz\nYear10 2 10 Bouleau_blanc 50 0 0 0 0\nzzz\n");
        WriteFile(work + "/stdin.txt", "two_plots.run\ntrees.txt\nba.txt\nsizes.txt\nplots.txt\nnotes.txt\n" +
                                           (c.thinning ? thin : "######") + "\n");

        ASSERT_EQ(Shell("cd " + work + " && " + QUARN_BINARY + " < stdin.txt > console.txt 2>&1"), 0);
        // The comparison covers removed trees: one block of each language removes some.
        EXPECT_EQ(ReadFileText(work + "/console.txt").find("TreeID = ") != std::string::npos, c.thinning);
        const std::string cliDir = c.explicitLang ? root + "/elsewhere/cli" : root + "/cli";
        const std::string runFrom = c.explicitLang ? MakeScratchDir() : work;
        const std::string options = std::string(c.explicitLang ? " --lang en" : "") +
                                    (c.thinning ? " --thin " + thin : "") +
                                    " --trees trees.txt --basal-area ba.txt --size-classes sizes.txt"
                                    " --plots plots.txt --notes notes.txt -q --no-progress";
        ASSERT_EQ(Shell("cd " + runFrom + " && " + QUARN_BINARY + " run " + work + "/two_plots.run -o " + cliDir +
                        options),
                  0);

        std::set<std::string> protocolFiles = FileNames(work);
        for (const char* input : {"two_plots.run", "stdin.txt", "console.txt"}) protocolFiles.erase(input);
        EXPECT_EQ(protocolFiles.size(), 16u);
        // Beside them the command line keeps its lock, its record and the console.
        std::set<std::string> cliFiles = FileNames(cliDir);
        for (const char* own : {".quarn-lock", "run.json", "console.txt"}) EXPECT_EQ(cliFiles.erase(own), 1u) << own;
        EXPECT_EQ(cliFiles, protocolFiles);
        for (const std::string& name : protocolFiles) {
            SCOPED_TRACE(name);
            const std::string want = ReadFileText(work + "/" + name);
            EXPECT_EQ(ReadFileText(cliDir + "/" + name), want);
        }
        // console.txt holds the protocol's console from the intervention-file line on.
        const std::string protocolConsole = ReadFileText(work + "/console.txt");
        EXPECT_EQ(ReadFileText(cliDir + "/console.txt"),
                  protocolConsole.substr(protocolConsole.find("\n Intervention file: ")));
        const std::string header = c.langWord == std::string("English") ? " year \t Plot_ID$" : "\n An \t Parcelle_ID$";
        EXPECT_EQ(ReadFileText(cliDir + "/sizes.txt").rfind(header, 0), 0u);
    }
}

TEST(CommandLine, RunPutsEveryOutputInTheOutputDirectoryUnderTheGivenNames)
{
    const std::string dir = MakeScratchDir() + "/new/deeper";  // created by the run
    const std::string absolute = MakeScratchDir() + "/all_trees.tsv";
    const CliResult r = Cli({"run", kRunFile, "-o", dir, "--lang", "fr", "--trees", absolute, "--basal-area", "g.txt",
                             "--size-classes", "c.txt", "--plots", "p.txt", "--notes", "n.txt", "--no-progress"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FileNames(dir), (std::set<std::string>{"Echo.txt", "Tracer.txt", "Punch.txt", "Print.txt",
                                                     "Profile.txt", "Log.txt", "LogExcel.txt", "LogLeafArea.txt",
                                                     "Regen.txt", "TempOut.txt", "Ndead_Trees.txt", "g.txt",
                                                     "c.txt", "p.txt", "n.txt", ".quarn-lock", "run.json",
                                                     "console.txt"}));
    EXPECT_TRUE(fs::exists(absolute));
    EXPECT_EQ(ReadFileText(dir + "/n.txt"), "MatureHardwood 2 1 Mature_hardwood_stand\n");
    EXPECT_EQ(ReadFileText(dir + "/c.txt").rfind("\n An \t Parcelle_ID$", 0), 0u);
    // The terminal shows a line per plot at its set-up and at its end; console.txt keeps the
    // run's own lines, without the protocol's search for a language file.
    EXPECT_EQ(r.out,
              "plot BareGround (number 1): set up, 30 years to run\n"
              "plot BareGround (number 1): 30 years done; basal area 9.4 m2/ha, 1925 stems/ha, 0 interventions\n"
              "plot MatureHardwood (number 2): set up, 30 years to run\n"
              "plot MatureHardwood (number 2): 30 years done; basal area 24.5 m2/ha, 525 stems/ha, 0 interventions\n");
    const std::string console = ReadFileText(dir + "/console.txt");
    EXPECT_EQ(console.find("NewpathLang"), std::string::npos);
    EXPECT_EQ(console.rfind("\n Intervention file: ######", 0), 0u);
    EXPECT_NE(console.find("\n End of simulation. \n"), std::string::npos);
}

// Failures go to standard error as lines of their own and end the command with status 1;
// --quiet leaves standard output empty.
TEST(CommandLine, RunReportsEachFailureOnStandardError)
{
    const std::string dir = MakeScratchDir();
    const std::string bad = WriteScratchFile("bad.run", RecordWith("101 25 8 2.5", "101 25 8 x2.5"));
    const std::string truncated = WriteScratchFile("cut.run", ReadFileText(kRunFile).substr(0, 300));
    const std::string large =
        WriteScratchFile("large.run", RecordWith("102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 3000"));
    const std::string blocked = MakeScratchDir() + "/file";
    WriteFile(blocked, "");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"run", bad, "-o", dir, "-q"}, " Error in run file, line 5: SoilFert must be a decimal number, found 'x2.5'\n"},
        {{"run", truncated, "-o", dir, "-q"}, " Error in run file: it ends inside the record of plot BareGround\n"},
        {{"run", large, "-o", dir, "-q"},
         " Error in run file, line 23: the plot MatureHardwood (number 2) is too large for the tables: ShadowHt 3000 m at SolarAngle 0.785398 "
         "gives it an area of 30150.0 square metres, room for 30150 trees (nmax), above the 10000 the tables hold; "
         "ShadowHt must be at most 985.0 m at this SolarAngle; the run stops before it\n"},
        {{"run", dir + "/none.run", "-o", dir, "-q"},
         "quarn run: cannot read the run file " + dir + "/none.run: No such file or directory\n"},
        {{"run", kRunFile, "-o", dir, "-q", "--thin", dir + "/none.txt"},
         "quarn run: cannot read the intervention file " + dir + "/none.txt: No such file or directory\n"},
        {{"run", kRunFile, "-o", blocked + "/sub", "-q"},
         "quarn run: cannot create the output directory " + blocked + "/sub: Not a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--lang", "en", "--no-progress", "--force"});  // one directory for all
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.err.empty() ? ' ' : r.err.back(), '\n');
    }
    // Without --quiet the terminal shows no plot (none was set up), and console.txt keeps the
    // error in its place among the console lines.
    const CliResult loud = Cli({"run", bad, "-o", dir, "--lang", "en", "--no-progress", "--force"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_EQ(loud.out, "");
    EXPECT_EQ(loud.err, " Error in run file, line 5: SoilFert must be a decimal number, found 'x2.5'\n");
    EXPECT_EQ(ReadFileText(dir + "/console.txt"),
              "\n Intervention file: ######\n Error in run file, line 5: SoilFert must be a decimal number, found "
              "'x2.5'\n End of simulation. \n");
}

TEST(CommandLine, CheckListsEveryPlotOrReportsTheFirstErrorWithItsLine)
{
    const CliResult good = Cli({"check", kRunFile});
    EXPECT_EQ(good.status, 0);
    EXPECT_EQ(good.out,
              "BareGround                 plot 1: 8 species, 0 initial trees, 30 years\n"
              "MatureHardwood             plot 2: 8 species, 40 initial trees, 30 years\n");
    EXPECT_EQ(good.err, "");

    struct Case {
        std::string from, to;
        int plotsBefore;
        std::string err;
    };
    const Case cases[] = {
        {"101 1 300 100 3000", "101 1 300 100 100", 0,
         "Error in run file, line 11: HtMax must be a height greater than 137 cm (breast height) and at most 20000 cm, found '100'\n"},
        {"102 1010 BOJ", "102 1010 XYZ", 1,
         "Error in run file, line 49: TreeCode must be the SpecCode of a species of this record, found 'XYZ'\n"},
        {"102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 3000", 1,
         "Error in run file, line 23: the plot MatureHardwood (number 2) is too large for the tables: ShadowHt 3000 m at SolarAngle 0.785398 "
         "gives it an area of 30150.0 square metres, room for 30150 trees (nmax), above the 10000 the tables hold; "
         "ShadowHt must be at most 985.0 m at this SolarAngle; the run stops before it\n"},
        {"102 Mature_hardwood_stand\nEND 0\n", "", 1,
         "Error in run file: it ends inside the record of plot MatureHardwood\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const CliResult r = Cli({"check", WriteScratchFile("x.run", RecordWith(c.from, c.to))});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')), c.plotsBefore);
    }
    // The limit the message gives holds: room for exactly 10000 trees at 985 m, 10001 just above.
    EXPECT_EQ(Cli({"check", WriteScratchFile("x.run", RecordWith("102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 985"))})
                  .status,
              0);
    EXPECT_NE(Cli({"check", WriteScratchFile("x.run", RecordWith("102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 985.1"))})
                  .err.find("room for 10001 trees (nmax)"),
              std::string::npos);

    const std::string thin = WriteScratchFile("thin.txt", "A 2 0 Sugar_maple 20 1 0 0 0 Erable_rouge 5 0 0 0 0 zzz\n");
    const CliResult withThin = Cli({"check", kRunFile, "--thin", thin});
    EXPECT_EQ(withThin.status, 0);
    EXPECT_EQ(withThin.out.substr(good.out.size()), "intervention file " + thin + ": 1 block, 2 records\n");
    const CliResult noThin = Cli({"check", kRunFile, "--thin", thin + ".missing"});
    EXPECT_EQ(noThin.status, 1);
    EXPECT_EQ(noThin.err, "Problem to open the file " + thin + ".missing\n");
}

// Every block of the intervention file is read as one that applies, whichever plot and year
// it names, so a fault in a block the run would skip is found too; a species name of neither
// language, which a run passes over silently, is reported by the check.
TEST(CommandLine, CheckReadsEveryBlockOfTheInterventionFile)
{
    struct Case {
        std::string text;
        std::string err;
    };
    const Case cases[] = {
        {"A 2 0 Beech 20 1 0 0 0 zzz\nB 9 5\nBeech 20 x 0 0 0\nzzz\n", "line 3: mode must be an integer, found 'x'"},
        {"A 2 0 Beech 20 1 0 0 0 zzz\nB 9 5 Beech 20 1 0 0 0\n",
         "line 2: the block of plot 9, year 5 must end with 'zzz', found the end of the file"},
        {"A 2 0 Beech 20 1 0 0 0 zzz\nB 9 5 Beech 20 1 0 10 5e\nzzz\n", "line 2: upper must be a number, found '5e'"},
        {"A 2 0 Beech 20 1 0 0 0 Sugar_mapel 20 1 0 0 0 zzz\n",
         "line 1: the species name 'Sugar_mapel' (block of plot 2, year 0) is neither an English nor a French name "
         "of the species catalogue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const std::string thin = WriteScratchFile("thin.txt", c.text);
        const CliResult r = Cli({"check", kRunFile, "--thin", thin});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error in intervention file " + thin + ": " + c.err + "\n");
    }
    // A run refuses a malformed file before it writes anything.
    const std::string dir = MakeScratchDir() + "/out";
    const std::string thin = WriteScratchFile("thin.txt", cases[0].text);
    const CliResult run = Cli({"run", kRunFile, "-o", dir, "--thin", thin, "-q", "--no-progress"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, " Error in intervention file " + thin + ": " + cases[0].err + "\n");
    EXPECT_FALSE(fs::exists(dir));
}

TEST(CommandLine, HelpAndVersionExitZeroAndUsageErrorsOne)
{
    const CliResult help = Cli({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"run", "check", "seven file names", "Exit status"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    const CliResult runHelp = Cli({"run", "--help"});
    EXPECT_EQ(runHelp.status, 0);
    for (const char* word : {"RUNFILE", "--output-dir", "--lang", "--thin", "--trees", "--basal-area",
                             "--size-classes", "--plots", "--notes", "--progress", "--no-progress", "--quiet", "--threads"}) {
        EXPECT_NE(runHelp.out.find(word), std::string::npos) << word;
    }
    const CliResult version = Cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quarn ", 0), 0u);
    EXPECT_EQ(Shell(std::string(QUARN_BINARY) + " --version > /dev/null"), 0);

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"simulate"}, {"run"}, {"run", kRunFile, "--lang", "de"}, {"check"}, {"run", kRunFile, "--bogus"},
             {"run", kRunFile, "--threads", "0"}, {"run", kRunFile, "--threads", "65"},
             {"run", kRunFile, "--threads", "two"}}) {
        SCOPED_TRACE(args[0]);
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("--help"), std::string::npos);
    }
}

// The line is redrawn in place, padded over a longer earlier text, throttled to ten draws a
// second except at a record's start and last year, and erased at the end.
TEST(ProgressLine, RedrawsInPlaceAndErasesAtTheEnd)
{
    std::ostringstream err;
    double now = 100;
    ProgressLine line(err, 2, false, [&] { return now; });
    line.Plot(300);
    now = 100.05;
    line.Year(1, 300);  // too soon: not drawn
    now = 112.5;
    line.Year(2, 300);
    now = 112.52;
    line.Year(300, 300);  // a record's last year is always drawn
    line.Plot(5);
    line.Year(5, 5);
    line.Plot(5);  // a third record where two were counted: no "of n"
    line.Clear();
    EXPECT_EQ(err.str(),
              "\rplot 1 of 2, year 0 of 300, elapsed 0 s"
              "\rplot 1 of 2, year 2 of 300, elapsed 12 s"
              "\rplot 1 of 2, year 300 of 300, elapsed 12 s"
              "\rplot 2 of 2, year 0 of 5, elapsed 12 s" + std::string(42 - 38, ' ') +
                  "\rplot 2 of 2, year 5 of 5, elapsed 12 s" + std::string(42 - 38, ' ') +
                  "\rplot 3, year 0 of 5, elapsed 12 s" + std::string(42 - 33, ' ') + "\r" + std::string(42, ' ') +
                  "\r");
}

// On a shared terminal the line keeps below an unfinished console line, and console text
// first erases it and then loses the line feed that the display already made.
TEST(ProgressLine, KeepsBelowTheConsoleOnOneTerminal)
{
    std::ostringstream screen;
    double now = 0;
    ProgressLine line(screen, 0, true, [&] { return now; });
    RelayBuf relay(screen.rdbuf(), &line, true, false);
    std::ostream console(&relay);
    console << "\n executing   A   1" << std::flush;
    line.Plot(2);
    console << "\n End of simulation. \n" << std::flush;
    line.Plot(2);  // the console stands at a line start: no line feed of its own
    line.Clear();
    EXPECT_EQ(screen.str(),
              "\n executing   A   1\n\rplot 1, year 0 of 2, elapsed 0 s\r                                \r"
              " End of simulation. \n\rplot 2, year 0 of 2, elapsed 0 s\r                                \r");
}

TEST(ProgressLine, CountsTheRecordsThatWillRun)
{
    const std::string text = ReadFileText(kRunFile);
    const std::string withoutEnd = text.substr(0, text.rfind("END 0"));
    struct Case {
        std::string run;
        int count;
    };
    const Case cases[] = {
        {text, 2},
        {withoutEnd, 2},                                   // the file ends after the last record
        {withoutEnd.substr(0, withoutEnd.size() - 1), 2},  // ... directly after its last token
        {"END 0\n" + text, 0},                             // an end record first
        {RecordWith("102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 3000"), 1},  // too large
        {RecordWith("101 -999", "101 x"), 0},              // not the record layout: unknown
        {text.substr(0, 300), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CountRecords(WriteScratchFile("c.run", c.run)), c.count);
    }
    EXPECT_EQ(CountRecords("/nonexistent/x.run"), 0);
}
