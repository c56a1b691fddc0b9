// The program's log and log10: the bits of the C library (GNU C library 2.36, its build for
// x86-64 CPUs with FMA, whose log10 takes that build's log) on millions of arguments drawn like
// the model's and from every range of the functions, where that library is the one linked; on
// any machine, the recorded digest of their bits on the same arguments; the same bits from the
// portable path; and the values of their edges.
#include "mathfn/log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mathfn/argument_draw.h"

namespace {

using namespace mathfn_test;

struct LogKind {
    const char* name;
    std::function<double(Draw&)> draw;
    std::uint64_t logDigest;    // of Log over kDefaultCount arguments
    std::uint64_t log10Digest;  // of Log10 over the same
};

const std::vector<LogKind>& LogKinds()
{
    static const std::vector<LogKind> kinds = {
        {"diameters and their squares (cm, cm2)",
         [](Draw& d) {
             const double dbh = d.In(0.01, 200);
             return d.Bits64() % 2 ? dbh : dbh * dbh;
         },
         0xe478f3894378c396, 0xb6d2f892abf5511a},
        {"diameter times height (cm m)", [](Draw& d) { return d.In(0.01, 200) * d.In(1.3, 60); },
         0x7c1cc7018c7f5ce2, 0x00b4aca174300114},
        {"numbers of stems: 1..20000", [](Draw& d) { return static_cast<double>(1 + d.Bits64() % 20000); },
         0x5ab6c22ed5f52ab4, 0xd5b47a48a186dd47},
        {"normal deviates: p^2 + q^2 in (0, 1)",
         [](Draw& d) {
             const double p = 2 * d.Unit() - 1, q = 2 * d.Unit() - 1;
             return q * q + p * p;
         },
         0x229eb8fadba70de4, 0x1c8242310cc8f755},
        {"near 1: 1 - 2^-4 .. 1 + 0x1.1p-4 (across the bounds of its own path), 1 +- 2^-52..2^-20",
         [](Draw& d) {
             if (d.Bits64() % 2) return d.In(1 - 0x1p-4, 1 + 0x1.1p-4);
             return 1 + (d.Bits64() % 2 ? 1 : -1) * d.Unit() * d.PowerOfTwo(-52, -20);
         },
         0x9c747e3bf0e9113a, 0x69894d88c97328f4},
        {"subnormal and tiny: 2^-1074..2^-1000",
         [](Draw& d) {
             return d.Bits64() % 2 ? std::bit_cast<double>(d.Bits64() & 0x000fffffffffffff)
                                   : d.In(1, 2) * d.PowerOfTwo(-1022, -1000);
         },
         0xd8f15a2222bbfb81, 0x80348f589534a615},
        {"huge: 2^900..DBL_MAX", [](Draw& d) { return d.In(1, 2) * d.PowerOfTwo(900, 1023); },
         0x08bb324a548bc824, 0x7b88c44cdac88022},
        {"every double: random bits", [](Draw& d) { return d.AnyDouble(); }, 0xf097960a04e956b0,
         0x35b5aa64e8a225bd},
    };
    return kinds;
}

// Whether the C library linked is the build these functions reproduce: arguments where its
// build for CPUs without FMA gives other bits.
bool LinkedLibraryIsTheReference()
{
    return Same(std::log(0x1.d20c97f3599f2p-1), -0x1.812932e452d0dp-4) &&
           Same(std::log10(0x1.1c49b9e0ce59bp+0), 0x1.74e3523d0b1dap-5);
}

}  // namespace

TEST(Log, GivesTheCLibrarysBitsAndTheRecordedDigests)
{
    const long count = ArgumentCount();
    const bool reference = LinkedLibraryIsTheReference();
    std::string skipped;
    if (!reference)
        skipped = "the C library linked is not the build these functions reproduce: not compared with it";
    if (count != kDefaultCount) skipped += (skipped.empty() ? "" : "; ") + std::string("digests not checked");

    std::uint64_t seed = 100;
    for (const LogKind& kind : LogKinds()) {
        SCOPED_TRACE(kind.name);
        Draw draw(++seed);
        Digest logDigest, log10Digest;
        long differ = 0, portableDiffers = 0;
        for (long i = 0; i < count; ++i) {
            const double x = kind.draw(draw);
            const double l = mathfn::Log(x), l10 = mathfn::Log10(x);
            logDigest.Add(l);
            log10Digest.Add(l10);
            if (!Same(l, mathfn::detail::LogPortable(x)) || !Same(l10, mathfn::detail::Log10Portable(x))) {
                if (portableDiffers++ < 3)
                    ADD_FAILURE() << "the portable path differs at " << std::hexfloat << x;
            }
            if (reference && (!SameNumber(l, std::log(x)) || !SameNumber(l10, std::log10(x))) &&
                differ++ < 3) {
                ADD_FAILURE() << std::hexfloat << "log(" << x << ") = " << l << ", the C library's "
                              << std::log(x) << "; log10 " << l10 << ", the C library's " << std::log10(x);
            }
        }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(portableDiffers, 0);
        if (count == kDefaultCount) {
            EXPECT_EQ(logDigest.Value(), kind.logDigest) << std::hex << logDigest.Value();
            EXPECT_EQ(log10Digest.Value(), kind.log10Digest) << std::hex << log10Digest.Value();
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The values at the edges, whatever the C library (a NaN's sign and payload are the CPU's);
// with the reference library linked, also its bits there.
TEST(Log, EdgeValues)
{
    struct Case {
        double x, log, log10;
    };
    const Case cases[] = {
        {0.0, -INFINITY, -INFINITY},
        {-0.0, -INFINITY, -INFINITY},
        {1.0, 0.0, 0.0},
        {INFINITY, INFINITY, INFINITY},
        {-INFINITY, NAN, NAN},
        {-1.0, NAN, NAN},
        {-DBL_TRUE_MIN, NAN, NAN},
        {NAN, NAN, NAN},
        {-NAN, NAN, NAN},
        {DBL_TRUE_MIN, -0x1.74385446d71c3p+9, -0x1.434e6420f4374p+8},
        {DBL_MIN, -0x1.6232bdd7abcd2p+9, -0x1.33a7146f72a42p+8},
        {DBL_MAX, 0x1.62e42fefa39efp+9, 0x1.34413509f79ffp+8},
        {2.0, 0x1.62e42fefa39efp-1, 0x1.34413509f79ffp-2},
        {0.5, -0x1.62e42fefa39efp-1, -0x1.34413509f79ffp-2},
        {0x1.5bf0a8b145769p+1, 1.0, 0x1.bcb7b1526e50ep-2},  // e
        {1 + DBL_EPSILON, 0x1.fffffffffffffp-53, 0x1.bcb7b1526e50dp-54},
        {1 - DBL_EPSILON / 2, -DBL_EPSILON / 2, -0x1.bcb7b1526e50ep-55},  // log10 one ulp off the exact
    };
    const bool reference = LinkedLibraryIsTheReference();
    for (const Case& c : cases) {
        const double l = mathfn::Log(c.x), l10 = mathfn::Log10(c.x);
        EXPECT_TRUE(std::isnan(c.log) ? std::isnan(l) : Same(l, c.log))
            << "log(" << c.x << ") = " << std::hexfloat << l;
        EXPECT_TRUE(std::isnan(c.log10) ? std::isnan(l10) : Same(l10, c.log10))
            << "log10(" << c.x << ") = " << std::hexfloat << l10;
        if (reference) {
            EXPECT_TRUE(SameNumber(l, std::log(c.x))) << "log(" << c.x << ")";
            EXPECT_TRUE(SameNumber(l10, std::log10(c.x))) << "log10(" << c.x << ")";
        }
    }
    // Powers of ten give their exponent exactly, as the reduction promises.
    double p = 1;
    for (int n = 0; n <= 22; ++n, p *= 10) EXPECT_EQ(mathfn::Log10(p), n) << "log10(1e" << n << ")";
}
