// The program as a user runs it: interrupted by a signal in the middle of a long plot, and
// writing to a full device. Both must end with the files complete, the documented console
// lines and a non-zero exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/run_session.h"
#include "state/stop_request.h"
#include "support/test_support.h"

namespace {

// A bare-ground record of two species over the given number of years.
std::string Record(int years)
{
    std::string text = "LongPlot 7 1 400 0\n1 0 0 " + std::to_string(years) + " 1 1 0\n1 45.4 -71.9 240\n" +
                       "1 0.785398 0.5 0.5 30\n1 25 8 2.5\n1\n" +
                       "-11 -9.5 -3.5 4.5 11.5 16.5 19 17.8 13 6.5 0.3 -7.5\n" +
                       "2.8 2.6 2.2 1.6 1.4 1.2 1 1.1 1.2 1.4 1.7 2.5\n" +
                       "8.1 6.9 8 8.3 9.2 10.1 11.2 10.4 9.1 9 9.3 8.9\n" +
                       "3 2.8 3.1 3.2 3.5 3.9 4.2 4 3.6 3.4 3.3 3.2\n" +
                       "1 1 300 100 3000 1 170 1100 2500 3 3 2 1 1 0.025 100 0.3 BOJ\n" +
                       "1 2 140 76 3000 1 180 1000 2300 5 3 2 3 1 0.025 100 0.3 BOP\n" +
                       "1 -999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END\nEND 0\n";
    return text;
}

struct ProgramRun {
    int status = -1;
    std::string console;
    std::string dir;
};

// Starts the program in a fresh work directory (whose parent holds the language file) with the
// seven names of `names`; when `signal` is given, sends it once the plot is well under way.
ProgramRun Start(const std::string& names, int years, int signal)
{
    ProgramRun run;
    const std::string root = MakeScratchDir();
    run.dir = root + "/work";
    std::filesystem::create_directories(run.dir);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::ofstream(run.dir + "/long.run") << Record(years);
    std::ofstream(run.dir + "/stdin.txt") << names;

    const pid_t pid = StartProgramIn(run.dir);

    if (signal != 0) {
        // Wait until a few years have been written, then interrupt.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(run.dir + "/Tracer.txt", ec);
            if (!ec && size > 2000) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, signal);
    }
    run.status = WaitForProgram(pid);
    run.console = ReadFileText(run.dir + "/console.txt");
    return run;
}

const char* const kNames = "long.run\ntrees.txt\nbasal.txt\nsizes.txt\nplots.txt\nnotes.txt\n######\n";

}  // namespace

TEST(Interruption, EndsAfterTheCurrentYearWithEveryFileComplete)
{
    const struct {
        int signal;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const ProgramRun run = Start(kNames, 1000000, c.signal);
        EXPECT_EQ(run.status, c.status);
        const size_t at = run.console.find("\n Run interrupted in year ");
        ASSERT_NE(at, std::string::npos) << run.console;
        int year = 0, plot = 0;
        ASSERT_EQ(std::sscanf(run.console.c_str() + at, "\n Run interrupted in year %d of plot %d", &year, &plot), 2);
        EXPECT_EQ(plot, 7);
        EXPECT_GT(year, 0);
        // A year under way when the signal came is left unfinished and its lines are cut off.
        if (run.console.find(", before its end: the reports hold the years up to " + std::to_string(year - 1)) !=
            std::string::npos) {
            --year;
        }
        EXPECT_EQ(run.console.substr(run.console.size() - 22), "\n End of simulation. \n");

        // Canopy writes two Tracer lines every year from year 1 on: the file holds exactly
        // the years run, each complete.
        const std::string tracer = ReadFileText(run.dir + "/Tracer.txt");
        size_t lines = 0;
        for (char ch : tracer) lines += ch == '\n';
        EXPECT_EQ(lines, static_cast<size_t>(2 * year));
        char last[32];
        std::snprintf(last, sizeof last, "\n %4d", year);
        EXPECT_NE(tracer.rfind(last), std::string::npos);
        // Outputs every year: the summary of the last year run is complete.
        const std::string punch = ReadFileText(run.dir + "/Punch.txt");
        char summary[64];
        std::snprintf(summary, sizeof summary, "CumLai %4d ", year);
        EXPECT_NE(punch.find(summary), std::string::npos);
    }
}

TEST(Interruption, AFullDeviceIsAWriteFailure)
{
    std::string names = kNames;
    names.replace(names.find("trees.txt"), 9, "/dev/full");
    const ProgramRun run = Start(names, 3, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.console.find("\n Problem to write the file /dev/full \n"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.substr(run.console.size() - 22), "\n End of simulation. \n");
}

// The reports are flushed after every year: the run stops after the year whose rows could not
// be written, not when a buffer fills many years later.
TEST(Interruption, AFullDeviceStopsTheRunInTheYearOfTheFailure)
{
    std::string names = kNames;
    names.replace(names.find("trees.txt"), 9, "/dev/full");
    const ProgramRun run = Start(names, 200, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.console.find("\n Problem to write the file /dev/full \n"), std::string::npos) << run.console;
    // The reports are flushed as soon as the result headers are written: the tree list's header
    // already fails, so no year is simulated and Tracer.txt holds no line.
    const std::string tracer = ReadFileText(run.dir + "/Tracer.txt");
    EXPECT_EQ(std::count(tracer.begin(), tracer.end(), '\n'), 0) << tracer;
}

namespace {

// The reproducer of a year that takes minutes: room for 10000 trees and RegenScale 1000, so
// that year 1 draws thousands of new stems, each against every stem placed before it.
const std::string kDenseRunFile = std::string(QUARN_TEST_DATA) + "/dense_regeneration.run";

// The reports a run of `record` writes when it simulates no year at all (its set-up only).
std::string ReportsOfTheSetUp(const std::string& record, const std::string& name)
{
    const std::string root = MakeScratchDir();
    const std::string dir = root + "/work";
    std::filesystem::create_directories(dir);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::string setUp = record;
    setUp.replace(setUp.find("1 0 0 50 1 1 0"), 14, "1 0 0 0 1 1 0");
    setUp.erase(setUp.find("\nEND 0\n"));  // no end record: the run ends at the end of the file
    std::ofstream(dir + "/long.run") << setUp;
    std::ofstream(dir + "/stdin.txt") << kNames;
    EXPECT_EQ(WaitForProgram(StartProgramIn(dir)), 0);
    return ReadFileText(dir + "/" + name);
}

}  // namespace

// A stop inside one long year is honoured within seconds, by the protocol and by `quarn run`:
// the year is left unfinished and every report is cut back to the set-up, the last complete state.
TEST(Interruption, LeavesALongYearAtOnceAndCutsItFromEveryReport)
{
    const std::string record = ReadFileText(kDenseRunFile);
    const struct {
        bool commandLine;
        int signal;
        int status;
    } cases[] = {{false, SIGINT, 130}, {true, SIGTERM, 143}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        const std::string root = MakeScratchDir();
        const std::string dir = root + "/work";
        std::filesystem::create_directories(dir);
        std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
        std::ofstream(dir + "/long.run") << record;
        std::ofstream(dir + "/stdin.txt") << kNames;
        const std::vector<std::string> args = {"run", "long.run", "--trees", "trees.txt", "--basal-area", "basal.txt",
                                               "--size-classes", "sizes.txt", "--lang", "en", "--no-progress"};
        const pid_t pid = c.commandLine ? StartProgramIn(dir, args) : StartProgramIn(dir);
        // Year 1 is under way once the plot's trace headers are written.
        ASSERT_TRUE(WaitUntil([&] { return !ReadFileText(dir + "/Regen.txt").empty(); }, 60));
        kill(pid, c.signal);
        // Without the checks inside the year this takes minutes.
        EXPECT_EQ(WaitForProgramWithin(pid, 30), c.status);

        const std::string said = ReadFileText(dir + (c.commandLine ? "/stderr.txt" : "/console.txt"));
        EXPECT_NE(said.find("Run interrupted in year 1 of plot 7, before its end: the reports hold the years up to 0"),
                  std::string::npos)
            << said;
        for (const char* name : {"Echo.txt", "Tracer.txt", "Punch.txt", "Print.txt", "Log.txt", "LogExcel.txt",
                                 "Regen.txt", "trees.txt", "Ndead_Trees.txt", "basal.txt", "sizes.txt"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(ReadFileText(dir + "/" + name), ReportsOfTheSetUp(record, name));
        }
        EXPECT_EQ(ReadFileText(dir + "/plots.txt"), "Dense                7 50 1\n");  // written at the set-up
        if (c.commandLine) {
            const std::string json = ReadFileText(dir + "/run.json");
            EXPECT_NE(json.find("\"status\": \"interrupted\""), std::string::npos) << json;
            EXPECT_NE(json.find("\"last_year\": 0"), std::string::npos) << json;
        }
    }
}

// Ctrl-C while the protocol waits for its file names ends it as an interruption, not as a
// run file that cannot be opened.
TEST(Interruption, WhileTheProtocolWaitsForItsNames)
{
    const std::string root = MakeScratchDir();
    const std::string dir = root + "/work";
    std::filesystem::create_directories(dir);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    ASSERT_EQ(mkfifo((dir + "/stdin.txt").c_str(), 0600), 0);
    // Held open for writing (and never written), so that the program waits at its first read.
    const int writer = open((dir + "/stdin.txt").c_str(), O_RDWR);
    ASSERT_GE(writer, 0);
    const pid_t pid = StartProgramIn(dir);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileText(dir + "/console.txt").find("NewpathLang") != std::string::npos; },
                          30));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitForProgramWithin(pid, 30), 130);
    close(writer);
    const std::string console = ReadFileText(dir + "/console.txt");
    EXPECT_EQ(console.find("Problem to open"), std::string::npos) << console;
    const std::string tail = "\n Run interrupted while the file names were read\n End of simulation. \n";
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail);
    EXPECT_FALSE(std::filesystem::exists(dir + "/Echo.txt"));
}

// A stop asked for before a command's run reads its inputs is said in the command's words (the
// protocol's line is about the file names it reads from its input); nothing is written.
TEST(Interruption, BeforeACommandsRunReadsItsInputsIsSaidInItsWords)
{
    const std::string dir = MakeScratchDir();
    RunSession session;
    std::ostringstream console;
    std::ostringstream errors;
    session.console = &console;
    session.lang = 1;
    const std::string names[] = {"x.run", "trees.txt", "ba.txt", "sizes.txt", "plots.txt", "notes.txt", "######"};
    size_t next = 0;
    session.nextName = [&] { return names[next++]; };
    session.runFileText = ReadFileText(std::string(QUARN_TEST_DATA) + "/two_plots.run");
    session.outputDir = dir;
    session.errors = &errors;
    session.messagePrefix = "quarn run";
    session.installStopSignals = false;
    stop_request::Clear();
    stop_request::Request(SIGTERM);
    const int status = session.Run();
    stop_request::Clear();
    EXPECT_EQ(status, 143);
    EXPECT_EQ(errors.str(), "\nquarn run: interrupted while the inputs were read");
    EXPECT_EQ(console.str().find("file names"), std::string::npos) << console.str();
    EXPECT_FALSE(std::filesystem::exists(dir + "/Echo.txt"));
}

// A stop that comes while the next record is set up (its initial trees pass through the canopy)
// leaves that record out entirely: the reports end where the record before ended.
TEST(Interruption, DuringTheSetUpOfARecordLeavesItOut)
{
    const std::string twoPlots = ReadFileText(std::string(QUARN_TEST_DATA) + "/two_plots.run");
    std::string firstPlot = twoPlots.substr(0, twoPlots.find("MatureHardwood"));
    firstPlot.pop_back();  // the run ends at the end of the file, right after the record

    const auto run = [](const std::string& text, bool stopAfterFirst, std::string& said) {
        const std::string dir = MakeScratchDir();
        RunSession session;
        std::ostringstream console;
        session.console = &console;
        session.lang = 1;
        const std::string names[] = {"x.run", "trees.txt", "ba.txt", "sizes.txt", "plots.txt", "notes.txt", "######"};
        size_t next = 0;
        session.nextName = [&] { return names[next++]; };
        session.runFileText = text;
        session.outputDir = dir;
        session.installStopSignals = false;
        if (stopAfterFirst) session.onPlotEnd = [](const ModelState&) { stop_request::Request(SIGINT); };
        stop_request::Clear();
        const int status = session.Run();
        stop_request::Clear();
        said = console.str();
        EXPECT_EQ(session.lastPlot, 1);
        EXPECT_EQ(session.lastYear, 30);
        return std::make_pair(status, dir);
    };
    std::string said, reference;
    const auto [status, dir] = run(twoPlots, true, said);
    const auto [refStatus, refDir] = run(firstPlot, false, reference);
    EXPECT_EQ(status, 130);
    EXPECT_EQ(refStatus, 0);
    EXPECT_NE(said.find("\n Run interrupted while plot 2 was set up: the reports end before it\n End of simulation"),
              std::string::npos)
        << said;
    for (const char* name : {"Echo.txt", "Tracer.txt", "Punch.txt", "Print.txt", "Log.txt", "LogExcel.txt",
                             "Regen.txt", "trees.txt", "Ndead_Trees.txt", "ba.txt", "sizes.txt", "plots.txt",
                             "notes.txt", "TempOut.txt", "Profile.txt", "LogLeafArea.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadFileText(dir + "/" + name), ReadFileText(refDir + "/" + name));
    }
}
