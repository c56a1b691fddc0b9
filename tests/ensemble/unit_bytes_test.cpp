// A unit computed by another process reaches the writing one whole: its reports, console,
// status and notes come back as they were sent, and bytes cut short are refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ensemble/unit_bytes.h"

// Fills a UnitOutput by hand, passes it through EncodeUnit and DecodeUnit and compares the result
// with the original field by field. The two notes hold different causes and leave different
// members at zero, so a member lost or swapped on the way shows in at least one of them. The same
// bytes, shortened, must then throw.
TEST(UnitBytes, AUnitComesBackAsItWasSent)
{
    UnitOutput out;
    out.files = {{"out/record-1/replicate-2/Echo.txt", "echo\n"}, {"out/record-1/replicate-2/trees.txt", ""}};
    out.console = "console";
    out.errors = " Error in year 3";
    out.status = 130;
    out.seriesMonthsUsed = 36;
    EmptyThinning window{2, 60, "Red_maple", 30, 2, 1, 20, 20.5f, EmptyThinning::Cause::kNoTreeInWindow, 0};
    EmptyThinning large{2, 0, "Sugar_maple", 5, 0, 0, 0, 0, EmptyThinning::Cause::kFirstTreeTooLarge, 41.25f};
    out.emptyThinnings = {window, large};

    const std::string bytes = EncodeUnit(out);
    const UnitOutput back = DecodeUnit(bytes);
    EXPECT_EQ(back.files, out.files);
    EXPECT_EQ(back.console, out.console);
    EXPECT_EQ(back.errors, out.errors);
    EXPECT_EQ(back.status, 130);
    EXPECT_EQ(back.seriesMonthsUsed, 36);
    // Stops the test on a wrong count, since the loop below indexes both lists up to 2.
    ASSERT_EQ(back.emptyThinnings.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const EmptyThinning& a = out.emptyThinnings[k];
        const EmptyThinning& b = back.emptyThinnings[k];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(b.plot, a.plot);
        EXPECT_EQ(b.year, a.year);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.percent, a.percent);
        EXPECT_EQ(b.mode, a.mode);
        EXPECT_EQ(b.order, a.order);
        EXPECT_EQ(b.lower, a.lower);
        EXPECT_EQ(b.upper, a.upper);
        EXPECT_EQ(b.cause, a.cause);
        EXPECT_EQ(b.firstDbh, a.firstDbh);
    }
    // The cuts lose the last byte, lose the last 20, or keep only 3. The encoding must be at least
    // 20 bytes long, or the unsigned subtraction would wrap.
    for (size_t cut : {bytes.size() - 1, bytes.size() - 20, size_t{3}}) {
        EXPECT_THROW(DecodeUnit(bytes.substr(0, cut)), std::runtime_error) << cut;
    }
}
