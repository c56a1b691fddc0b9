// The random stream: the fixed-seed sequence, the normal pairs and the plot-245 trace.
#include <gtest/gtest.h>

#include "support/test_support.h"

TEST(Ran2, ReproducesTheFirstDrawsAfterAReset)
{
    // Clearing iff makes the next draw rebuild the generator's state from idum, so the sequence
    // depends on 21942 alone.
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 21942;
    st.iff = 0;
    const int slots[] = {21, 32, 35, 36, 29};
    const int values[] = {610971, 658490, 680337, 544706, 420258};
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const double u = st.ran2();
        EXPECT_EQ(st.jran2, slots[k]);
        EXPECT_EQ(st.iyran2, values[k]);
        // Exact equality holds because the expected value is the same product, the integer times
        // the rounded reciprocal of 714025.
        EXPECT_EQ(u, values[k] * 1.4005111865831029e-6);
        if (k == 0) {
            EXPECT_EQ(st.idum, 194070);
        }
    }
    EXPECT_NEAR(values[0] / 714025.0, 0.8556717, 1e-7);
}

TEST(Ran2, RestartsIdenticallyAfterEveryResetButKeepsTheNormalSpare)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.idum = 21942;
    st.iff = 0;
    const double z1 = st.rnorm();          // draws a pair, keeps the spare
    EXPECT_EQ(st.normflag, 1);
    const double spare = st.normspare;
    st.idum = 21942;
    st.iff = 0;
    // rnorm hands out the spare before drawing anything. That iff is still 0 afterwards shows that
    // ran2 was not called.
    EXPECT_EQ(st.rnorm(), spare);          // the kept deviate crosses the reset, no draw
    EXPECT_EQ(st.iff, 0);
    EXPECT_EQ(st.rnorm(), z1);             // then the stream starts over
}

TEST(Ran2, PolarPairComesFromTheAcceptedDraws)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    auto twin = MakeTestPlot();
    ModelState& ref = **twin;
    // Both states start alike, so the twin can replay by hand the uniforms that rnorm consumes.
    st.idum = ref.idum = 21942;
    st.iff = ref.iff = 0;
    const double z = st.rnorm();
    double p = 0, q = 0, s = 0;
    do {
        p = 2 * ref.ran2() - 1;
        q = 2 * ref.ran2() - 1;
        s = q * q + p * p;
    } while (s >= 1);
    const double f = std::sqrt(std::log(s) * (-2) / s);
    EXPECT_EQ(z, f * q);
    EXPECT_EQ(st.normspare, f * p);
    // Equal idum shows that rnorm took as many uniforms as the loop, rejected pairs included.
    EXPECT_EQ(st.idum, ref.idum);
}

TEST(Ran2, TracesEveryStepOnlyForPlot245)
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    st.plotnum = 244;
    st.idum = 21942;
    st.iff = 0;
    st.ran2();
    EXPECT_EQ(st.randomTrace, "");

    st.plotnum = 245;
    st.idum = 21942;
    st.iff = 0;
    st.ran2();
    // Copied first, because writing the trace out empties it.
    const std::string trace = st.randomTrace;
    // The run control moves the trace to TempOut.txt after every step.
    WriteRandomTrace(st, Reports(st));
    EXPECT_EQ(FileText(Reports(st).TempOutFile), trace);
    EXPECT_EQ(st.randomTrace, "");
    EXPECT_EQ(trace.rfind("\n jran2, idum,irran2[jran2] 1 ", 0), 0u);
    size_t fills = 0;
    // Counts only the lines of the table fill; the closing line has iyran2 after jran2 and does
    // not match.
    for (size_t at = trace.find("jran2, idum"); at != std::string::npos; at = trace.find("jran2, idum", at + 1)) ++fills;
    EXPECT_EQ(fills, 5000u);
    EXPECT_NE(trace.find("\n idum, iyran2 "), std::string::npos);
    char last[128];
    std::snprintf(last, sizeof last, "\n iff, jran2, iyran2, idum, ran2out %10d %10d %10d %10d  %10.4lf", 1, 21,
                  610971, 194070, 610971 * 1.4005111865831029e-6);
    // Compares just the tail of the trace, with the slot, value and idum of the first draw after a
    // reset.
    EXPECT_EQ(trace.substr(trace.size() - std::string(last).size()), last);
}
