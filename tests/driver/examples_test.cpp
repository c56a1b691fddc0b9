// The bundled examples: the script runs them with the built program, the bilingual intervention
// file thins the same trees in English and in French, and the stands stay within the range of
// southern Quebec forests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kExamples = std::string(QUARN_TEST_DATA) + "/../../examples";

struct SummaryLine {
    int year;
    double density;
    double basalArea;
};

// The summary lines of Punch.txt, all plots one after the other.
std::vector<SummaryLine> SummaryLines(const std::string& punch)
{
    std::vector<SummaryLine> lines;
    std::istringstream in(punch);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string label;
        SummaryLine s{};
        if (fields >> label && label.rfind("kyr,", 0) == 0 && fields >> s.year >> s.density >> s.basalArea) {
            lines.push_back(s);
        }
    }
    return lines;
}

}  // namespace

TEST(Examples, RunIntoThreeDirectoriesWithPlausibleStands)
{
    const std::string dest = MakeScratchDir() + "/out";
    const std::string command =
        kExamples + "/run_examples.sh " + QUARN_BINARY + " " + dest + " > " + dest + ".log 2>&1";
    const int rc = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << ReadFileText(dest + ".log");
    const std::string log = ReadFileText(dest + ".log");
    EXPECT_NE(log.find(dest + "/unmanaged"), std::string::npos) << log;
    EXPECT_NE(log.find("NorthernHardwood           plot 2: 37 species, 144 initial trees, 150 years"),
              std::string::npos);

    for (const char* run : {"unmanaged", "thinned", "francais"}) {
        SCOPED_TRACE(run);
        const std::string dir = dest + "/" + run;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(dir)) {
            ++files;
            const std::string text = ReadFileText(entry.path().string());
            EXPECT_EQ(text.find("nan"), std::string::npos) << entry.path();
            EXPECT_EQ(text.find("inf"), std::string::npos) << entry.path();
        }
        EXPECT_EQ(files, 19);  // with .quarn-lock, run.json and console.txt

        // Both records, every 10 years: 30 lines of the bare ground, then 15 of the mature stand.
        const std::vector<SummaryLine> lines = SummaryLines(ReadFileText(dir + "/Punch.txt"));
        ASSERT_EQ(lines.size(), 45u);
        EXPECT_EQ(lines[29].year, 300);
        EXPECT_EQ(lines[44].year, 150);
        for (size_t k = 0; k < lines.size(); ++k) {
            if (k < 29 && lines[k].year < 50) continue;  // the young stand on bare ground
            SCOPED_TRACE(lines[k].year);
            EXPECT_GT(lines[k].basalArea, 8.0);
            EXPECT_LT(lines[k].basalArea, 60.0);
            EXPECT_GT(lines[k].density, 50.0);
            EXPECT_LT(lines[k].density, 10000.0);
        }
    }

    // The cuts change the mature stand only, the same way in both languages.
    const std::string unmanaged = ReadFileText(dest + "/unmanaged/Punch.txt");
    const std::string thinned = ReadFileText(dest + "/thinned/Punch.txt");
    EXPECT_EQ(ReadFileText(dest + "/francais/Punch.txt"), thinned);
    const size_t plot2 = unmanaged.find("CumLai   10", unmanaged.find("CumLai  300"));
    ASSERT_NE(plot2, std::string::npos);
    EXPECT_EQ(thinned.substr(0, plot2), unmanaged.substr(0, plot2));
    EXPECT_NE(thinned, unmanaged);
}
