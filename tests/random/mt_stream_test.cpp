// The ensemble's uniforms: std::mt19937_64 seeded by seed_seq{S mod 2^32, S div 2^32, k, r},
// checked against values computed without the C++ library (tests/ensemble/mt_reference.py),
// and drawn by every routine through ran2() in place of the congruential stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "random/mt_stream.h"
#include "state/model_state.h"

namespace {

struct Reference {
    std::uint64_t seed;
    std::uint32_t record;
    std::uint32_t replicate;
    std::uint64_t outputs[3];
    double uniforms[3];
};

// Printed by tests/ensemble/mt_reference.py.
const Reference kReferences[] = {
    {1, 1, 1, {0xb97e3359d5c1a4e3, 0x4f1f3dbac43bed13, 0xfa4b4ea90b3d0588},
     {0.7245819181750961, 0.3090704518292423, 0.9777115977005799}},
    {1, 1, 2, {0x5da00df2ef7f22b6, 0xf754c8b8193e5112, 0xb023b65b02585282},
     {0.3657234876732187, 0.9661374520740023, 0.6880449268522579}},
    {18446744073709551615u, 3, 7, {0x5bbc3ddc626181d6, 0x35d9e52a37e63e58, 0x710c692db7f64954},
     {0.3583410895392998, 0.2103560665199432, 0.4415956246011429}},
};

}  // namespace

TEST(MtStream, MatchesTheIndependentReference)
{
    for (const Reference& ref : kReferences) {
        std::mt19937_64 gen = MtStreamFor(ref.seed, ref.record, ref.replicate);
        for (std::uint64_t expected : ref.outputs) EXPECT_EQ(gen(), expected) << ref.seed << " " << ref.record;

        auto st = std::make_unique<ModelState>();
        st->SeedMtStream(ref.seed, ref.record, ref.replicate);
        for (double expected : ref.uniforms) EXPECT_EQ(st->ran2(), expected);
    }
}

// The uniforms lie in [0, 1) at multiples of 2^-53; the record reset restarts ran2's stream
// but leaves the ensemble's stream where it is; the normal deviates are built on it.
TEST(MtStream, Ran2DrawsFromItAndTheRecordResetLeavesItAlone)
{
    auto st = std::make_unique<ModelState>();
    st->SeedMtStream(42, 2, 3);
    std::mt19937_64 twin = MtStreamFor(42, 2, 3);
    for (int i = 0; i < 1000; ++i) {
        const double u = st->ran2();
        ASSERT_EQ(u, MtUniform(twin));
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        ASSERT_EQ(u * 0x1.0p53, static_cast<double>(static_cast<std::uint64_t>(u * 0x1.0p53)));
    }
    st->ResetRecord();
    EXPECT_EQ(st->ran2(), MtUniform(twin));

    // rnorm: the polar method on two uniforms, as with ran2.
    double p = 0, q = 0, s = 0;
    do {
        p = 2 * MtUniform(twin) - 1;
        q = 2 * MtUniform(twin) - 1;
        s = q * q + p * p;
    } while (s >= 1);
    const double f = std::sqrt(std::log(s) * (-2) / s);
    EXPECT_EQ(st->rnorm(), f * q);
    EXPECT_EQ(st->rnorm(), f * p);

    // Without the ensemble stream ran2 is the congruential one, as before.
    auto plain = std::make_unique<ModelState>();
    plain->idum = 21942;
    auto again = std::make_unique<ModelState>();
    again->idum = 21942;
    again->SeedMtStream(1, 1, 1);
    again->useMt = false;
    EXPECT_EQ(plain->ran2(), again->ran2());
}
