// The program as a user runs it: interrupted by a signal in the middle of a long plot, and
// writing to a full device. Both must end with the files complete, the documented console
// lines and a non-zero exit status.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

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
