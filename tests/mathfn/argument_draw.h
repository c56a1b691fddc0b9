// What the tests of the program's own math functions share: arguments drawn alike on every
// machine, a digest of the results' bits, and how two results compare.
//
// QUARN_EXP_POW_ARGUMENTS=N draws N arguments of each kind instead of the usual 2^21 (a longer
// run; the digests are then not checked).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace mathfn_test {

inline constexpr long kDefaultCount = 1 << 21;

inline long ArgumentCount()
{
    const char* n = std::getenv("QUARN_EXP_POW_ARGUMENTS");
    return n != nullptr && std::atol(n) > 0 ? std::atol(n) : kDefaultCount;
}

inline std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Whether the two results are the same bits.
inline bool Same(double a, double b) { return Bits(a) == Bits(b); }

// The same, but of two NaNs only that both are NaNs off x86-64: which NaN a sum of NaNs gives
// follows the CPU's rules, and these functions give the x86-64 one everywhere.
inline bool SameNumber(double a, double b)
{
#if defined(__x86_64__)
    return Same(a, b);
#else
    return Same(a, b) || (std::isnan(a) && std::isnan(b));
#endif
}

// A xorshift generator: the same arguments on every machine, drawn with exact operations only.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Bits64()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    double Unit() { return static_cast<double>(Bits64() >> 11) * 0x1p-53; }  // [0, 1)
    double In(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    double AnyDouble() { return std::bit_cast<double>(Bits64()); }
    double PowerOfTwo(int lo, int hi)
    {
        return std::ldexp(1.0, lo + static_cast<int>(Bits64() % (hi - lo + 1)));
    }

private:
    std::uint64_t s_;
};

// A digest of results: the bits of each, NaNs all alike (their sign and payload are the CPU's).
class Digest {
public:
    void Add(double v)
    {
        const std::uint64_t b = std::isnan(v) ? 0x7ff8000000000000 : Bits(v);
        h_ = (h_ ^ b) * 0x100000001b3;
        h_ ^= h_ >> 29;
    }
    std::uint64_t Value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325;
};

}  // namespace mathfn_test
