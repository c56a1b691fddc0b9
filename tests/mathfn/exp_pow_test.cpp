// The program's exp and pow: the bits of the C library (GNU C library 2.36, its build for x86-64
// CPUs with FMA) on millions of arguments drawn like the model's and from every range of the
// functions, where that library is the one linked; on any machine, the recorded digest of their
// bits on the same arguments; the same bits from every path (portable, FMA, four and eight at a time); and
// the values of their edges.
//
// QUARN_EXP_POW_ARGUMENTS=N draws N arguments of each kind instead of the usual 2^21 (a longer
// run; the digests are then not checked).
#include "mathfn/exp_pow.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "canopy/libm_entries.h"
#include "canopy/light_response.h"
#include "mathfn/argument_draw.h"

namespace {

using namespace mathfn_test;

// One family of arguments for Exp. The digest belongs to the family's place in the list as well as
// to its lambda, because the seed of each family is its running number in the test: adding or
// moving one changes the arguments of those after it.
struct ExpKind {
    const char* name;
    std::function<double(Draw&)> draw;
    std::uint64_t digest;  // of Exp over kDefaultCount arguments
};

// The same for Pow. The draw has to set both references, since the digest test hands it
// uninitialised variables, and it may set y to a constant.
struct PowKind {
    const char* name;
    std::function<void(Draw&, double&, double&)> draw;
    std::uint64_t digest;  // of Pow over kDefaultCount arguments
};

// The crown profiles' powers and coefficients (canopy/leaf_area.cpp).
constexpr double kProfilePower[] = {2.151, 3.5629};
// Paired by index with kProfilePower, so one index must pick both values.
constexpr double kProfileCoef[] = {-6.8694, -4.6277};

// A depth of a slice in a crown, 0..1: uniform, a fraction j/m of a crown cut into m slices,
// or near the top.
double Depth(Draw& d)
{
    // One draw picks the case and the case takes one or two more, so the number of draws varies
    // from call to call. Taking one draw more or fewer here shifts every later argument of the
    // stream and with it the digests recorded for both leaf share families.
    switch (d.Bits64() % 3) {
        case 0:
            return d.Unit();
        case 1: {
            const double m = static_cast<double>(1 + d.Bits64() % 225);
            return static_cast<double>(d.Bits64() % 226) / m;
        }
        default:
            // Unit() is below 1 and the factor is at most 2^-1, so these depths stay below 0.5 and
            // crowd towards 0, across some forty binary orders of magnitude.
            return d.Unit() * d.PowerOfTwo(-40, -1);
    }
}

const std::vector<ExpKind>& ExpKinds()
{
    // Built once, on the first call; later calls return the same vector. The ranges overshoot on
    // purpose where the name speaks of edges: exp overflows just above 709.78, is subnormal below
    // about -708.4 and rounds to 0 below about -745.13, so -746..710 meets each of these outcomes.
    static const std::vector<ExpKind> kinds = {
        {"leaf shares: coef x^power",
         [](Draw& d) {
             // One index for coefficient and power keeps the pair of one profile together. The
             // argument itself goes through mathfn::Pow, so a changed bit in Pow can also fail
             // this digest of Exp.
             const int p = static_cast<int>(d.Bits64() % 2);
             return kProfileCoef[p] * mathfn::Pow(Depth(d), kProfilePower[p]);
         },
         0xc6bfb63faa1057c1},
        {"light responses: -(L - LightMin) LightSlope",
         [](Draw& d) {
             // The index runs over 1..5, leaving element 0 of the light tables unused. L is drawn
             // from LightMin[c] up to 1, so the difference from LightMin[c] starts at 0.
             const int c = 1 + static_cast<int>(d.Bits64() % 5);
             return -((d.In(LightMin[c], 1) - LightMin[c]) * LightSlope[c]);
         },
         0x060a4fafc8a6b444},
        {"light under the leaf area: -60..0", [](Draw& d) { return -60 * d.Unit(); }, 0xf0f8eaf9554e73ca},
        {"finite results: -746..710", [](Draw& d) { return d.In(-746, 710); }, 0xe02957945d83331d},
        {"subnormal results and the edges",
         [](Draw& d) { return d.Bits64() % 2 ? d.In(-746, -708) : d.In(704, 710); }, 0xa544be9d3b35be63},
        {"near 0: +-2^-70..2^-40",
         [](Draw& d) { return (d.Bits64() % 2 ? 1 : -1) * d.In(1, 2) * d.PowerOfTwo(-70, -40); },
         0x28a4e63499b104c1},
        {"every double: random bits", [](Draw& d) { return d.AnyDouble(); }, 0x827ee72c886f8030},
    };
    return kinds;
}

const std::vector<PowKind>& PowKinds()
{
    static const std::vector<PowKind> kinds = {
        {"leaf shares: depth^power",
         [](Draw& d, double& x, double& y) {
             // Two statements, so that the draws for x come before the draw for y with every
             // compiler.
             x = Depth(d);
             y = kProfilePower[d.Bits64() % 2];
         },
         0x31d80fad3156cccb},
        {"biomass: diameter^2.393",
         [](Draw& d, double& x, double& y) {
             x = d.In(0, 200);
             y = 2.393;
         },
         0x8979e8770777e0f9},
        {"allometries: diameter, height, crown length to -2.1..2.7",
         [](Draw& d, double& x, double& y) {
             x = d.In(0.01, 120);
             y = d.In(-2.1, 2.7);
         },
         0x41804c06ed1cd9f1},
        {"powers of 10 and of the survival bases",
         [](Draw& d, double& x, double& y) {
             const double bases[] = {10, 0.9899, 1.513238};
             // The base takes one draw and the exponent another; with base 10 the results run from
             // 1e-3 to nearly 1e60, well inside the range of a double.
             x = bases[d.Bits64() % 3];
             y = d.In(-3, 60);
         },
         0x90159ee87df94ef8},
        {"monthly heat and evapotranspiration",
         [](Draw& d, double& x, double& y) {
             x = d.In(0, 12);
             // Half of the arguments share the fixed exponent 1.514, the others spread over
             // 0.5..2.5.
             y = d.Bits64() % 2 ? 1.514 : d.In(0.5, 2.5);
         },
         0xc3e9f03a4fdf98b2},
        {"positive x of any size to -1100..1100",
         [](Draw& d, double& x, double& y) {
             // The random bits cover every exponent, and fabs only clears the sign: x may be
             // subnormal, infinite or a NaN as well as an ordinary positive number.
             x = std::fabs(d.AnyDouble());
             // The power of two shrinks y by up to 2^12, so that small exponents, with finite
             // results even for extreme x, occur beside those that overflow or underflow.
             y = d.In(-1100, 1100) * d.PowerOfTwo(-12, 0);
         },
         0xd1e04feae4ea2f49},
        {"near 1 to large powers",
         [](Draw& d, double& x, double& y) {
             // The offset from 1 is below 2^-10 and may be less than half the spacing of doubles
             // there, in which case x is exactly 1. A tiny logarithm times a huge y can still give
             // an ordinary result: 1 + 2^-20 to the power 2^20 is about 2.718, and any error in
             // the logarithm is multiplied by y.
             x = 1 + (d.Bits64() % 2 ? 1 : -1) * d.Unit() * d.PowerOfTwo(-52, -10);
             y = (d.Bits64() % 2 ? 1 : -1) * d.In(1, 2) * d.PowerOfTwo(10, 70);
         },
         0x5f53952dd28552eb},
        {"negative x to integers and halves",
         [](Draw& d, double& x, double& y) {
             x = -d.In(0, 4) * d.PowerOfTwo(-30, 30);
             // An integer in -200..200. The cast to a signed type must come before the
             // subtraction: in unsigned arithmetic 5 - 200 would wrap to nearly 2^64 instead of
             // giving -195.
             const double n = static_cast<double>(static_cast<std::int64_t>(d.Bits64() % 401) - 200);
             const std::uint64_t k = d.Bits64() % 4;
             // The kind of exponent decides the sign or the NaN for negative x. With n = 3, k = 0
             // gives 3.5 and a NaN, k = 1 gives an even integer such as 6 and a positive result,
             // and k = 2 or 3 leaves the odd 3 and a negative one. The factors up to 2^60 also
             // take y past 2^53, where every double is an even integer.
             y = k == 0 ? n + 0.5 : k == 1 ? n * d.PowerOfTwo(1, 60) : n;
         },
         0x66789258b03225a8},
        {"subnormal x",
         [](Draw& d, double& x, double& y) {
             // The mask keeps the sign and the 52 fraction bits and clears the exponent, which
             // leaves a subnormal of either sign or, if the fraction is 0, a zero.
             x = std::bit_cast<double>(d.Bits64() & 0x800fffffffffffff);
             y = d.In(-2, 2);
         },
         0x5dcb72160ed9d842},
        {"every pair of doubles: random bits",
         [](Draw& d, double& x, double& y) {
             x = d.AnyDouble();
             y = d.AnyDouble();
         },
         0xf16cfae46f15471f},
    };
    return kinds;
}

// Arguments at the edges of both functions, paired with each other for pow.
const std::vector<double>& EdgeArguments()
{
    // Several entries are neighbours on both sides of a limit: exp is finite at 709.782712893384
    // and infinite at the next double, and still the smallest subnormal at -745.1332191019411 but
    // 0 at the next one down. The bit pattern is a signalling NaN, written as bits because NAN is
    // a quiet one.
    static const std::vector<double> edges = {0.0,
                                              -0.0,
                                              1.0,
                                              -1.0,
                                              0.5,
                                              -0.5,
                                              2.0,
                                              -2.0,
                                              3.0,
                                              -3.0,
                                              1e-300,
                                              -1e-300,
                                              DBL_TRUE_MIN,
                                              -DBL_TRUE_MIN,
                                              DBL_MIN,
                                              DBL_MAX,
                                              -DBL_MAX,
                                              INFINITY,
                                              -INFINITY,
                                              NAN,
                                              -NAN,
                                              std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),
                                              0x1p-66,
                                              0x1p63,
                                              -0x1p63,
                                              0x1p-54,
                                              0x1p-55,
                                              512.0,
                                              1024.0,
                                              -1024.0,
                                              709.782712893384,
                                              709.7827128933841,
                                              -708.3964185322641,
                                              -745.1332191019411,
                                              -745.1332191019412,
                                              1 + DBL_EPSILON,
                                              1 - DBL_EPSILON / 2,
                                              2.5,
                                              -2.5};
    return edges;
}

// Whether the C library linked is the build these functions reproduce: two arguments where its
// build for CPUs without FMA gives other bits.
bool LinkedLibraryIsTheReference()
{
    // One probe for each function, and both must match. The hexadecimal literals are exact, so a
    // difference in the last bit is enough to tell the builds apart.
    return Bits(libm_entries::Exp(-0x1.8bdadccc0e0ecp-2)) == Bits(0x1.5bd77ad7341b1p-1) &&
           Bits(libm_entries::Pow(0x1.8fbdcd1fff75fp-1, -0x1.4c415cb3ac704p+6)) ==
               Bits(0x1.948c1a4ff7085p+29);
}

}  // namespace

// Two independent checks share one pass over the arguments: each result goes into the digest and,
// if the reference library is linked, is compared with that library's result. Without the
// reference the digest alone still pins the bits.
TEST(ExpPow, GiveTheCLibrarysBitsAndTheRecordedDigests)
{
    const long count = ArgumentCount();
    const bool reference = LinkedLibraryIsTheReference();
    std::string skipped;
    if (!reference)
        skipped = "the C library linked is not the build these functions reproduce: not compared with it";
    if (count != kDefaultCount) skipped += (skipped.empty() ? "" : "; ") + std::string("digests not checked");

    // Runs on through both loops: the seven exp families get seeds 2 to 8 and the ten pow families
    // 9 to 18. A new exp family would therefore shift the seeds of all pow families.
    std::uint64_t seed = 1;
    for (const ExpKind& kind : ExpKinds()) {
        SCOPED_TRACE(kind.name);
        Draw draw(++seed);
        Digest digest;
        long differ = 0;
        for (long i = 0; i < count; ++i) {
            const double x = kind.draw(draw);
            const double own = mathfn::Exp(x);
            digest.Add(own);
            // The order of the conditions matters: differ grows only for a real mismatch, and for
            // every one of them, while only the first three are printed. The check after the loop
            // then reports the full count.
            if (reference && !Same(own, libm_entries::Exp(x)) && differ++ < 3) {
                ADD_FAILURE() << "exp(" << std::hexfloat << x << ") = " << own << ", the C library's "
                              << libm_entries::Exp(x);
            }
        }
        EXPECT_EQ(differ, 0);
        // Independent of the reference, but valid only for the default count, since the digest
        // depends on every result and its order. A failure prints the new value in hexadecimal,
        // the form used in the tables.
        if (count == kDefaultCount) {
            EXPECT_EQ(digest.Value(), kind.digest) << std::hex << digest.Value();
        }
    }
    for (const PowKind& kind : PowKinds()) {
        SCOPED_TRACE(kind.name);
        Draw draw(++seed);
        Digest digest;
        long differ = 0;
        for (long i = 0; i < count; ++i) {
            double x, y;
            kind.draw(draw, x, y);
            const double own = mathfn::Pow(x, y);
            digest.Add(own);
            if (reference && !Same(own, libm_entries::Pow(x, y)) && differ++ < 3) {
                ADD_FAILURE() << "pow(" << std::hexfloat << x << ", " << y << ") = " << own
                              << ", the C library's " << libm_entries::Pow(x, y);
            }
        }
        EXPECT_EQ(differ, 0);
        if (count == kDefaultCount) {
            EXPECT_EQ(digest.Value(), kind.digest) << std::hex << digest.Value();
        }
    }
    // The edges have no recorded digest, so they are compared only with the reference library;
    // EdgeValues covers chosen ones on any machine. Each edge is paired with each, itself
    // included.
    if (reference) {
        for (double x : EdgeArguments()) {
            EXPECT_TRUE(SameNumber(mathfn::Exp(x), libm_entries::Exp(x))) << std::hexfloat << x;
            for (double y : EdgeArguments()) {
                EXPECT_TRUE(SameNumber(mathfn::Pow(x, y), libm_entries::Pow(x, y)))
                    << std::hexfloat << x << ' ' << y;
            }
        }
    }
    // Has to stay last, because GTEST_SKIP returns from the test. By now all the checks that could
    // run have run, and a failure among them still counts as a failure; the skip only makes a
    // partial run visible.
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// The values at the edges, whatever the C library: those of IEEE 754 and C's Annex F.
TEST(ExpPow, EdgeValues)
{
    struct PowCase {
        double x, y, expected;
    };
    // The powers of 2 mark the limits: 2^1024 overflows, 2^-1074 is the smallest subnormal, and
    // 2^-1075 lies halfway between that and 0 and rounds to the even neighbour, 0. The parity of y
    // sets the sign for negative bases and for -0.0.
    const PowCase pows[] = {
        {0.0, -1.0, INFINITY},
        {-0.0, -1.0, -INFINITY},
        {-0.0, -2.0, INFINITY},
        {0.0, 2.5, 0.0},
        {-0.0, 3.0, -0.0},
        {-2.0, 3.0, -8.0},
        {-2.0, -2.0, 0.25},
        {-8.0, 1.0 / 3, NAN},
        {1.0, NAN, 1.0},
        {NAN, 0.0, 1.0},
        {NAN, 1.0, NAN},
        {-1.0, INFINITY, 1.0},
        {0.5, INFINITY, 0.0},
        {0.5, -INFINITY, INFINITY},
        {2.0, INFINITY, INFINITY},
        {-INFINITY, 3.0, -INFINITY},
        {-INFINITY, -3.0, -0.0},
        {-INFINITY, 2.0, INFINITY},
        {INFINITY, -0.5, 0.0},
        {2.0, 1024.0, INFINITY},
        {2.0, -1074.0, DBL_TRUE_MIN},
        {2.0, -1075.0, 0.0},
        {-2.0, 1025.0, -INFINITY},
        {DBL_TRUE_MIN, 0.5, 0x1p-537},
        {4.0, 0.5, 2.0},
        {10.0, 2.0, 100.0},
        {1.0 + DBL_EPSILON, 0x1p-70, 1.0},
    };
    for (const PowCase& c : pows) {
        const double got = mathfn::Pow(c.x, c.y);
        // For an expected NaN any NaN will do. Everything else is compared by bits, because ==
        // would accept 0.0 where -0.0 is due.
        EXPECT_TRUE(std::isnan(c.expected) ? std::isnan(got) : Same(got, c.expected))
            << "pow(" << c.x << ", " << c.y << ") = " << got;
    }
    struct ExpCase {
        double x, expected;
    };
    // For -745.1 the exact result is about 0.52 times 2^-1074, just over half the smallest
    // subnormal, so it rounds up to it; at -746 it is under half and becomes 0.
    const ExpCase exps[] = {{0.0, 1.0},           {-0.0, 1.0},
                            {INFINITY, INFINITY}, {-INFINITY, 0.0},
                            {710.0, INFINITY},    {-746.0, 0.0},
                            {-745.1, 0x1p-1074},  {1.0, 0x1.5bf0a8b145769p+1},
                            {0x1p-60, 1.0},       {-1.0, 0x1.78b56362cef38p-2}};
    for (const ExpCase& c : exps) {
        EXPECT_TRUE(Same(mathfn::Exp(c.x), c.expected)) << "exp(" << c.x << ") = " << mathfn::Exp(c.x);
    }
    EXPECT_TRUE(std::isnan(mathfn::Exp(NAN)));
}

// Eight and four at a time, one at a time with FMA and without: the same bits, in runs of every
// length up to two groups of eight and a tail, mixing arguments off the common path among the
// others, into another array and in place.
TEST(ExpPow, EveryPathGivesTheSameBits)
{
    std::vector<double> x, out, fourWide, eightWide;
    Draw draw(99);
    for (int round = 0; round < 100000; ++round) {
        // Lengths 0 to 23: the empty array, tails alone, and up to two groups of eight with seven
        // left over.
        const int n = static_cast<int>(draw.Bits64() % 24);
        const PowKind& kind = PowKinds()[draw.Bits64() % PowKinds().size()];
        x.assign(static_cast<size_t>(n), 0);
        // Stands only when n is 0 and no draw sets y.
        double y = 2.151;
        // Each draw overwrites y, and the last one serves the whole array, because PowEach takes a
        // single power for all its elements.
        for (double& v : x) kind.draw(draw, v, y);
        // Testing n > 0 first keeps the remainder by n below from dividing by zero. In a quarter
        // of the other rounds one element becomes an edge value, so a group can hold an element
        // that needs special handling beside ordinary ones.
        if (n > 0 && draw.Bits64() % 4 == 0)
            x[draw.Bits64() % static_cast<unsigned>(n)] =
                EdgeArguments()[draw.Bits64() % EdgeArguments().size()];

        out.assign(x.size(), 0);
        mathfn::PowEach(x.data(), y, out.data(), n);
        std::vector<double> powInPlace = x;
        mathfn::PowEach(powInPlace.data(), y, powInPlace.data(), n);
        // Filled with the results already at hand, so that on a CPU without the wide path the
        // comparisons below still hold; where the path exists, it overwrites them.
        fourWide = out;
        eightWide = out;
        if (mathfn::FourWide()) mathfn::detail::PowEachFourWide(x.data(), y, fourWide.data(), n);
        if (mathfn::EightWide()) mathfn::detail::PowEachEightWide(x.data(), y, eightWide.data(), n);
        for (int k = 0; k < n; ++k) {
            // The portable path is the yardstick for all the others. Same is used instead of
            // SameNumber, so NaNs must agree in sign and payload too.
            const double one = mathfn::detail::PowPortable(x[k], y);
            ASSERT_TRUE(Same(out[k], one) && Same(powInPlace[k], one) && Same(fourWide[k], one) &&
                        Same(eightWide[k], one) && Same(mathfn::Pow(x[k], y), one))
                << "pow(" << std::hexfloat << x[k] << ", " << y << ")";
        }

        const ExpKind& ekind = ExpKinds()[draw.Bits64() % ExpKinds().size()];
        for (double& v : x) v = ekind.draw(draw);
        if (n > 0 && draw.Bits64() % 4 == 0)
            x[draw.Bits64() % static_cast<unsigned>(n)] =
                EdgeArguments()[draw.Bits64() % EdgeArguments().size()];
        // ExpEach runs in place on a copy, since x must keep the arguments for the wide paths and
        // for the portable one.
        std::vector<double> inPlace = x;
        mathfn::ExpEach(inPlace.data(), inPlace.data(), n);
        fourWide = inPlace;
        eightWide = inPlace;
        if (mathfn::FourWide()) mathfn::detail::ExpEachFourWide(x.data(), fourWide.data(), n);
        if (mathfn::EightWide()) mathfn::detail::ExpEachEightWide(x.data(), eightWide.data(), n);
        for (int k = 0; k < n; ++k) {
            const double one = mathfn::detail::ExpPortable(x[k]);
            ASSERT_TRUE(Same(inPlace[k], one) && Same(fourWide[k], one) && Same(eightWide[k], one) &&
                        Same(mathfn::Exp(x[k]), one))
                << "exp(" << std::hexfloat << x[k] << ")";
        }
    }
}
