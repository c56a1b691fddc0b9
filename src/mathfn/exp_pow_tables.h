// Constants and tables of the program's exp and pow (mathfn/exp_pow.h). The algorithm, its
// constants and its tables are those Arm Limited published in optimized-routines (math/exp.c,
// math/pow.c, math/exp_data.c, math/pow_log_data.c; Copyright (c) 2018 Arm Limited, MIT licence,
// see third_party/optimized-routines/LICENSE), which the GNU C library's exp and pow also use.
#pragma once

#include <cstdint>

namespace mathfn::detail {

// exp(x) = 2^(k/N) exp(r), with x = k ln2/N + r and |r| <= ln2/(2N).
inline constexpr int kExpTableBits = 7;
inline constexpr int kExpN = 1 << kExpTableBits;
inline constexpr double kInvLn2N = 0x1.71547652b82fep0 * kExpN;  // N / ln2
inline constexpr double kNegLn2HiN = -0x1.62e42fefa0000p-8;      // -ln2 / N, its leading bits
inline constexpr double kNegLn2LoN = -0x1.cf79abc9e3b3ap-47;     // and the rest
inline constexpr double kShift = 0x1.8p52;                       // adding it rounds to an integer
// exp(r) - 1 - r ~= C2 r^2 + C3 r^3 + C4 r^4 + C5 r^5.
inline constexpr double kC2 = 0x1.ffffffffffdbdp-2;
inline constexpr double kC3 = 0x1.555555555543cp-3;
inline constexpr double kC4 = 0x1.55555cf172b91p-5;
inline constexpr double kC5 = 0x1.1111167a4d017p-7;
extern const std::uint64_t kExpTable[2 * kExpN];  // aligned to 16 bytes

// log(x) = k ln2 + log(c) + log1p(z/c - 1), for x = 2^k z and c near z, one of N centres.
inline constexpr int kPowLogTableBits = 7;
inline constexpr int kPowLogN = 1 << kPowLogTableBits;
inline constexpr std::uint64_t kPowLogOff = 0x3fe6955500000000;  // z lies in [OFF, 2 OFF)
inline constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
inline constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
// log1p(r) - r ~= A0 r^2 + A1 r^3 + ... + A6 r^8, coefficients scaled for the evaluation.
inline constexpr double kA0 = -0x1p-1;
inline constexpr double kA1 = 0x1.555555555556p-2 * -2;
inline constexpr double kA2 = -0x1.0000000000006p-2 * -2;
inline constexpr double kA3 = 0x1.999999959554ep-3 * 4;
inline constexpr double kA4 = -0x1.555555529a47ap-3 * 4;
inline constexpr double kA5 = 0x1.2495b9b4845e9p-3 * -8;
inline constexpr double kA6 = -0x1.0002b8b263fc3p-3 * -8;
struct PowLogEntry {
    double invc;      ///< 1 / c
    double logc;      ///< log(c), rounded
    double logctail;  ///< log(c) minus logc
    double unused;    ///< 0: an entry is 32 bytes
};
extern const PowLogEntry kPowLogTable[kPowLogN];  // aligned to 32 bytes

// The sign of pow's result carried into the exponent of its exp: flips the sign bit of the scale.
inline constexpr std::uint64_t kSignBias = std::uint64_t{0x800} << kExpTableBits;

}  // namespace mathfn::detail
