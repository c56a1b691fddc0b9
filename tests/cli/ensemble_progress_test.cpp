// The ensemble's progress line: its text, redrawn in place from several workers, erased at the
// end.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "cli/ensemble_progress.h"

TEST(EnsembleProgress, ShowsUnitsSpeedAndTimeLeftAndErasesItself)
{
    EXPECT_EQ(EnsembleProgress::Text(3, 10, 250.4, 12.6), "units 3 of 10, 250 years/s, about 13 s left");
    EXPECT_EQ(EnsembleProgress::Text(0, 10, 0, 0), "units 0 of 10");

    std::ostringstream err;
    double now = 100;
    EnsembleProgress progress(err, 4, 40, [&] { return now; });
    now = 102;
    progress.UnitDone();  // 0 years in 2 s: no speed yet
    EXPECT_EQ(err.str(), "\runits 1 of 4");
    for (int i = 0; i < 10; ++i) progress.Year();  // within a quarter second: drawn once
    EXPECT_EQ(err.str(), "\runits 1 of 4");
    now = 104;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 5; ++i) progress.Year();
        });
    }
    for (std::thread& t : workers) t.join();
    progress.UnitDone();
    // 30 years in 4 s: 7.5 years/s, 10 years left.
    const std::string text = err.str();
    // (followed by blanks over what is left of a longer line before it)
    const std::string last = text.substr(text.rfind('\r'));
    const std::string expected = "\runits 2 of 4, 8 years/s, about 1 s left";
    EXPECT_EQ(last.substr(0, expected.size()), expected);
    EXPECT_EQ(last.find_first_not_of(' ', expected.size()), std::string::npos);
    progress.Clear();
    // Blanks over the widest line drawn.
    const std::string cleared = err.str().substr(text.size());
    ASSERT_GE(cleared.size(), 1 + last.size());
    EXPECT_EQ(cleared.front(), '\r');
    EXPECT_EQ(cleared.back(), '\r');
    EXPECT_EQ(cleared.find_first_not_of(' ', 1), cleared.size() - 1);
    progress.Clear();  // once erased, nothing more
    EXPECT_EQ(err.str().size(), text.size() + cleared.size());
}
