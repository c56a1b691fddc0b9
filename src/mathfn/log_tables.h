// Constants and table of the program's log (mathfn/log.h). The algorithm, its constants and its
// table are those Arm Limited published in optimized-routines (math/log.c, math/log_data.c;
// Copyright (c) 2018 Arm Limited, MIT licence, see third_party/optimized-routines/LICENSE), which
// the GNU C library's log also uses. The constants of log10 are those of the base-10 logarithm
// of Sun Microsystems' fdlibm (Copyright (C) 1993 Sun Microsystems, Inc.; "Permission to use,
// copy, modify, and distribute this software is freely granted, provided that this notice is
// preserved."), which the GNU C library's log10 keeps.
#pragma once

#include <cstdint>

namespace mathfn::detail {

// log(x) = k ln2 + log(c) + log1p(z/c - 1), for x = 2^k z, z in [OFF, 2 OFF) and c near z, one
// of N centres.
inline constexpr int kLogTableBits = 7;
inline constexpr int kLogN = 1 << kLogTableBits;
inline constexpr std::uint64_t kLogOff = 0x3fe6000000000000;
inline constexpr double kLogLn2Hi = 0x1.62e42fefa3800p-1;
inline constexpr double kLogLn2Lo = 0x1.ef35793c76730p-45;
// log1p(r) - r ~= A0 r^2 + A1 r^3 + A2 r^4 + A3 r^5 + A4 r^6 for |r| < 1/(2N).
inline constexpr double kLogA0 = -0x1.0000000000001p-1;
inline constexpr double kLogA1 = 0x1.555555551305bp-2;
inline constexpr double kLogA2 = -0x1.fffffffeb459p-3;
inline constexpr double kLogA3 = 0x1.999b324f10111p-3;
inline constexpr double kLogA4 = -0x1.55575e506c89fp-3;
// log1p(r) ~= r + B0 r^2 + B1 r^3 + ... + B10 r^12 for x = 1 + r near 1.
inline constexpr double kLogB[11] = {
    -0x1p-1,
    0x1.5555555555577p-2,
    -0x1.ffffffffffdcbp-3,
    0x1.999999995dd0cp-3,
    -0x1.55555556745a7p-3,
    0x1.24924a344de3p-3,
    -0x1.fffffa4423d65p-4,
    0x1.c7184282ad6cap-4,
    -0x1.999eb43b068ffp-4,
    0x1.78182f7afd085p-4,
    -0x1.5521375d145cdp-4,
};
// x whose log is done by that polynomial: 1 - 2^-4 <= x < 1 + 0x1.09p-4.
inline constexpr std::uint64_t kLogNearOneLo = 0x3fee000000000000;
inline constexpr std::uint64_t kLogNearOneHi = 0x3ff1090000000000;

struct LogEntry {
    double invc;  ///< 1 / c
    double logc;  ///< log(c), rounded
};
extern const LogEntry kLogTable[kLogN];  // aligned to 16 bytes

// log10(x) = n log10(2) + log(x / 2^n) / ln10, n log10(2) split in two.
inline constexpr double kInvLn10 = 0x1.bcb7b1526e50ep-2;
inline constexpr double kLog10Of2Hi = 0x1.34413509f6p-2;
inline constexpr double kLog10Of2Lo = 0x1.9fef311f12b36p-42;

}  // namespace mathfn::detail
