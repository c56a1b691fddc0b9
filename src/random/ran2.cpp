// The run's one random stream: a congruential generator behind a shuffle table (ran2) and the
// polar method for normal deviates on top of it (rnorm). While plot 245 is simulated every step
// is traced in randomTrace, for TempOut.txt. An ensemble may draw the uniforms from std::mt19937_64 instead
// (random/mt_stream.cpp); the normal deviates are built on them the same way.
#include <cmath>

#include "mathfn/log.h"
#include "random/mt_stream.h"
#include "state/input_error.h"
#include "state/model_state.h"

namespace {
constexpr int kModulus = 714025;
constexpr int kMultiplier = 1366;
constexpr int kIncrement = 150889;
constexpr int kTableFill = 5000;
constexpr int kIndexFactor = 37;
constexpr double kInvModulus = 1.4005111865831029e-6;  // nearest double to 1/714025
constexpr int kTracedPlot = 245;
}  // namespace

double ModelState::ran2()
{
    if (useMt) return MtUniform(mtStream);
    const bool trace = plotnum == kTracedPlot;
    if (idum < 0 || iff == 0) {
        // (Re)build the shuffle table: 5000 congruential values, then the first table value.
        iff = 1;
        int v = (kIncrement - idum) % kModulus;
        for (int j = 1; j <= kTableFill; ++j) {
            v = (kMultiplier * v + kIncrement) % kModulus;
            idum = v;
            irran2[j] = v;
            jran2 = j;
            if (trace) randomTrace += FormatText("\n jran2, idum,irran2[jran2] %d %d %d", j, idum, irran2[j]);
        }
        jran2 = kTableFill + 1;
        v = (kMultiplier * v + kIncrement) % kModulus;
        idum = v;
        iyran2 = v;
        if (trace) randomTrace += FormatText("\n idum, iyran2 %d %d", idum, iyran2);
    }
    // The previous table value picks the slot; only slots 1..37 are ever drawn.
    jran2 = 1 + (kIndexFactor * iyran2) / kModulus;
    iyran2 = irran2[jran2];
    idum = (kMultiplier * idum + kIncrement) % kModulus;
    irran2[jran2] = idum;
    const double u = iyran2 * kInvModulus;
    if (trace) {
        randomTrace += FormatText("\n iff, jran2, iyran2, idum, ran2out %10d %10d %10d %10d  %10.4lf", iff, jran2,
                        iyran2, idum, u);
    }
    return u;
}

double ModelState::rnorm()
{
    if (normflag == 1) {
        normflag = 0;
        return normspare;
    }
    double p = 0, q = 0, s = 0;
    do {  // an attempt outside the unit circle is discarded whole
        p = 2 * ran2() - 1;
        q = 2 * ran2() - 1;
        s = q * q + p * p;
    } while (s >= 1);
    const double f = std::sqrt(mathfn::Log(s) * (-2) / s);
    normspare = f * p;
    normflag = 1;
    return f * q;
}
