// The run driver as a user starts it: seven file names on standard input, the language file
// in the parent of the working directory, and the exit status of each way a run ends.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_support.h"

namespace {

const std::string kRunFile = std::string(QUARN_TEST_DATA) + "/two_plots.run";

struct ProtocolRun {
    int status;
    std::string work;  // the working directory, holding every report
    std::string console;
};

// Runs the program in a fresh working directory on `runText` with the seven-line protocol.
ProtocolRun RunProtocol(const std::string& runText)
{
    const std::string root = MakeScratchDir();
    const std::string work = root + "/work";
    std::filesystem::create_directories(work);
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::ofstream(work + "/plots.run", std::ios::binary) << runText;
    std::ofstream(work + "/stdin.txt") << "plots.run\ntrees.txt\nba.txt\nsizes.txt\nplots.txt\nnotes.txt\n######\n";
    const std::string command = "cd " + work + " && " + QUARN_BINARY + " < stdin.txt > console.txt 2>&1";
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, work, ReadFileText(work + "/console.txt")};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no '" << from << "' in the run file";
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The end record and the end of the file end a run normally; a plot too large for the tree
// table stops it as a failure, after the plots before it and its own mode lines are written.
TEST(RunDriver, ExitStatusOfEachEndOfTheRun)
{
    const std::string full = ReadFileText(kRunFile);
    struct Case {
        const char* what;
        std::string runText;
        int status;
        const char* lastPlotLine;  // the plot-list file ends with it
    };
    const Case cases[] = {
        {"end record", full, 0, "MatureHardwood       2 30 10\n"},
        {"end of the file after white space", Replaced(full, "END 0\n", "\n  \n"), 0, "MatureHardwood       2 30 10\n"},
        // ShadowHt 3000 m: AggArea 300050 square metres, far beyond 10000 trees.
        {"plot too large", Replaced(full, "102 0.785398 0.5 0.5 30", "102 0.785398 0.5 0.5 3000"), 1,
         "MatureHardwood       2 30 10\n"},
        {"first plot too large", Replaced(full, "101 0.785398 0.5 0.5 30", "101 0.785398 0.5 0.5 3000"), 1,
         "BareGround           1 30 10\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProtocolRun r = RunProtocol(c.runText);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(EndsWith(r.console, "\n End of simulation. \n")) << r.console;
        EXPECT_TRUE(EndsWith(ReadFileText(r.work + "/plots.txt"), c.lastPlotLine));
        const bool tooLarge = c.status == 1;
        EXPECT_EQ(EndsWith(ReadFileText(r.work + "/Echo.txt"), "\n QUARN is out-of-bounds. Redimension and restart"),
                  tooLarge);
        EXPECT_EQ(r.console.find("\n end of function") != std::string::npos, c.runText == full);
    }
}

// A run file that is a directory opens on this system but holds nothing: it is reported as a
// file that cannot be opened, not run as an empty, successful run.
TEST(RunDriver, ARunFileThatIsADirectoryIsAnOpenFailure)
{
    const std::string root = MakeScratchDir();
    const std::string work = root + "/work";
    std::filesystem::create_directories(work + "/plots.run");
    std::ofstream(root + "/$Language_TERVALO.txt") << "English\n";
    std::ofstream(work + "/stdin.txt") << "plots.run\ntrees.txt\nba.txt\nsizes.txt\nplots.txt\nnotes.txt\n######\n";
    const std::string command = "cd " + work + " && " + QUARN_BINARY + " < stdin.txt > console.txt 2>&1";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    EXPECT_NE(ReadFileText(work + "/console.txt").find("\n Problem to open the file plots.run \n"), std::string::npos);
}
