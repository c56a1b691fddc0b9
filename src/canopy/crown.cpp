// Crown width and crown length by species, and the potential diameter increment on the
// height curve. Coefficients are the fitted values, kept to full double precision.
#include "canopy/crown.h"
#include "mathfn/exp_pow.h"
#include "mathfn/log.h"

#include <cmath>

// Turns a tree's diameter, and for some species its height and the stand's density or basal area,
// into crown width, crown length and yearly diameter increment. Width and length each pick a
// fitted equation by species number, and the two switches cover the same species: one missing from
// both gets the width 0.2 but the length -99. The functions keep no state and can be called in any
// order.
double CrownWidthOf(int s, double d, double N, double B)
{
    double w = 0.2;  // species without a width equation
    switch (s) {
    case 1: w = mathfn::Exp(mathfn::Log(d) * 0.51197 + 0.32537); break;
    case 2: w = mathfn::Pow(d, 1.243736) * 0.067197 + 2.223017 - B * 0.022022; break;
    case 3: w = mathfn::Pow(d, 0.730953) * 0.290016 + 1.653061 - B * 0.026987; break;
    case 4: case 11: w = mathfn::Log(N) * 0.22634 + d * 0.12587; break;
    // The second logarithm is of d squared, so the exponents combine to 1.41688 - 2 * 0.36002 =
    // 0.69684: the width grows roughly as d to the power 0.7.
    case 5: case 6: case 25: w = mathfn::Exp(mathfn::Log(d) * 1.41688 - mathfn::Log(d * d) * 0.36002); break;
    case 7: w = d * 0.13839 + 2.18029; break;
    case 8: w = mathfn::Exp(mathfn::Log(d) * 0.50756 + 0.31364); break;
    case 9: case 23: case 24: w = d * 0.21351; break;
    case 10: w = N * 0.00341 + d * 0.1588; break;
    case 12: w = mathfn::Pow(d, 0.398922) * 1.484774 - 1.14837 + B * 0.000989; break;
    case 14: w = mathfn::Pow(d, 0.898806) * 0.146711 + 1.933244 - B * 0.01852; break;
    case 17: w = mathfn::Pow(d, 0.772969) * 0.426571 + 0.917085 - B * 0.034042; break;
    case 18: case 26: w = d * 0.202817 + 0.705663; break;
    case 21: w = mathfn::Pow(d, 1.662184) * 0.01399 + 1.500497 - B * 0.017577; break;
    case 22:
        // The first term is the crown ratio of this species' length equation, with the same four
        // coefficients, scaled by 0.0517 instead of by the height.
        w = ((1 - mathfn::Exp(-0.000393707 * d)) * 0.43 + 6 / (0.0230868 * B + 1) - 0.45) / 10 * 100 * 0.0517
            + (1.3865 * d - 0.3276);
        break;
    case 27: w = d * 0.08859 + 1.88781; break;
    case 29: w = mathfn::Pow(d, 1.008064) * 0.140111 + 1.137072 - B * 0.037716; break;
    case 31: w = mathfn::Pow(d, 0.893641) * 0.282155 + 1.716823 - B * 0.072609; break;
    default: break;
    }
    // Equations that subtract a basal area term can fall to zero or below in a dense stand; small
    // positive widths under 0.2 pass unchanged.
    if (w <= 0) w = 0.2;
    return w;
}

namespace {
// Crown length from the fitted crown ratio (percent of the height), evaluated in the order the
// ratio was fitted: subtract 0.45, divide by 10, times 100, times the height, divide by 100.
double CrownRatioLength(double K1, double K2, double K3, double K4, double d, double B, double h)
{
    // K1 is negative in every call, so the first term climbs from 0 towards K4 as d grows, while
    // the second shrinks from K3 as B grows.
    const double R = (1 - mathfn::Exp(K1 * d)) * K4 + K3 / (K2 * B + 1);
    // With R = 7.84 and h = 20 this gives 73.9 percent, or 14.78 m. Nothing is clamped: R below
    // 0.45 gives a negative length. Merging the constants could change the last bits.
    return (R - 0.45) / 10 * 100 * h / 100;
}
}  // namespace

double CrownLengthOf(int s, double d, double B, double h, double N)
{
    switch (s) {
    case 1: return mathfn::Exp(mathfn::Log(d) * 0.39654 + 0.92739);
    case 2: return CrownRatioLength(-0.010236381999999999, 0.0287496, 5, 4.92, d, B, h);
    case 3: return CrownRatioLength(-0.05590639399999999, 0.0248292, 7.84, 1.27, d, B, h);
    case 4: case 11: return 0.27874 * d;
    case 5: case 6: case 25: return 0.7161 * d;
    case 7: return mathfn::Exp(mathfn::Log(d) * 0.49575 + 0.6191);
    case 8: return mathfn::Exp(mathfn::Log(d) * 0.5543 + 0.86731 - N * 0.0003851);
    case 9: case 23: case 24: return mathfn::Exp(mathfn::Log(d) * 0.25115 + 2.29624 - mathfn::Log(N) * 0.17245);
    case 10: return mathfn::Exp(mathfn::Log(d) * 0.49758 + 4.02045 - mathfn::Log(N) * 0.50528);
    case 12: return CrownRatioLength(-0.027165783, 0.0204732, 5.63, 3.52, d, B, h);
    case 14: return CrownRatioLength(-0.099607871, 0.0335412, 5.71, 2.29, d, B, h);
    case 17: case 18: case 31:
        return CrownRatioLength(-0.0035433629999999995, 0.010454399999999999, 3.83, 9.99, d, B, h);
    case 21: return CrownRatioLength(-0.020866470999999998, 0.0313632, 5.54, 4.2, d, B, h);
    case 22: return CrownRatioLength(-0.000393707, 0.0230868, 6, 0.43, d, B, h);
    case 26: return 0.254282 * d - 2.25126 + 0.536137 * h;
    case 27: return 0.44135 * d;
    case 29: return CrownRatioLength(-0.020472764, 0.058806, 6.64, 3.2, d, B, h);
    // A marker, not a length: callers must test for it before doing arithmetic.
    default: return -99;  // no equation for this species
    }
}

double PotentialGrowth(double GrowthRate, double HtB2, double HtB3, double D)
{
    // Diameter times height in cm, the height curve being 137 + HtB2 * D - HtB3 * D * D.
    const double DH = HtB2 * (D * D) + 137 * D - HtB3 * (D * D * D);
    // Height at the curve's peak, and below it the diameter there; both divide by HtB3, which must
    // not be zero.
    const double Hm = HtB2 * HtB2 * 0.25 / HtB3 + 137;
    const double Dm = HtB2 * 0.5 / HtB3;
    // Growth stops at the peak: HtB2 = 50 and HtB3 = 0.25 give Dm = 100 and Hm = 2637, and at D =
    // 100 DH is 263700 = Hm * Dm, so the increment is 0.
    return (1 - DH / (Hm * Dm)) * (GrowthRate * D) / (HtB2 * 3 * D + 274 - HtB3 * 4 * (D * D));
}
