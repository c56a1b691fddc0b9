// Fitted annual survival by species group: S = a - 1 / (1 + exp(eta)), eta from the new
// diameter D (cm) and the increment g (mm). Coefficients are the fitted values as published.
#include "dynamics/survival.h"
#include "mathfn/exp_pow.h"

#include <cmath>

namespace {
double Logistic(double a, double eta) { return a - 1 / (1 + mathfn::Exp(eta)); }

// The increment used by species 10 and 13, which divide by it: a year without any growth
// counts as 0.1 mm.
double NonZeroIncrement(double g) { return g == 0 ? 0.1 : g; }
}  // namespace

double TreeSurvival(int s, double D, double g)
{
    switch (s) {
    case 1: return Logistic(0.995885, 0.000221 * ((D - 1) * (D - 1)) + 1.043833 * g + 2.839948);
    case 2: return Logistic(0.99907, 0.000351 * ((D - 1) * (D - 1)) + 0.769682 * g + 3.149463);
    case 3: return Logistic(0.995225, 0.065613 * D + 1.363566 * g + 2.537551);
    case 4: case 21: case 22: {
        // A shrinking tree (above the peak of its height curve) counts as not growing.
        const double gpos = g < 0 ? 0 : g;
        return Logistic(1.004183, 0.532876 * mathfn::Pow(gpos, 0.5) + 2.253363 + 0.076781 * D);
    }
    case 5: case 6: case 7: case 19: case 20: case 25:
        return Logistic(0.995527, 0.030598 * D + 0.787844 * g + 2.064236);
    case 8: return Logistic(0.995416, -0.00095 * (D * D) + 19.66672 * g / D + 2.302131 + 0.068467 * D);
    case 9: case 23: case 24:
        return Logistic(0.995055, 0.005054 * ((D - 1) * (D - 1)) + 21.45703 * g / D + 1.61452);
    case 10: {
        const double gp = NonZeroIncrement(g);
        return Logistic(1.008689, mathfn::Pow(0.9899, (D / gp) * (D / gp)) + 3.639822);
    }
    case 11: return Logistic(1.000477, 0.000851 * ((D - 1) * (D - 1)) + 0.750404 * g + 2.870596);
    case 12: case 27: return Logistic(0.985826, -0.00067 * ((D - 1) * (D - 1)) + 0.582009 * g + 2.857014);
    case 13: {
        const double gp = NonZeroIncrement(g);
        return Logistic(0.999493, 0.64167 * D / gp + 5.204738 * gp - 9.12093);
    }
    case 14: return Logistic(0.996844, 0.038632 * D + 1.330654 * g + 2.521945);
    case 15: return Logistic(0.999918, mathfn::Pow(1.513238, g) / D + 5.078488);
    case 16: return Logistic(0.96135, 18.0113 * ((g / D) * (g / D)) + 2.134553);
    case 17: case 26: case 29: case 31: return Logistic(0.99124, 0.043168 * D + 0.667044 * g + 1.68903);
    case 18: return Logistic(0.991306, 0.002226 * (D * D) + 0.371099 * (g * g) + 1.816981);
    default: return 1;  // no natural death for this species
    }
}
