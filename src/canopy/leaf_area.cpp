// Fitted leaf-area and crown-profile equations by species.
#include "canopy/leaf_area.h"
#include "mathfn/exp_pow.h"
#include "mathfn/log.h"

#include <cmath>

// Evaluates one fitted equation per species number for a tree's leaf area, and a two-parameter
// curve per species group for how that area spreads down the crown. CrownLeafFraction fetches its
// curve through CrownProfileOf and has LeafShareAbove evaluate it, while the leaf area itself
// comes from a separate switch. A species number without an equation of its own falls back to a
// general power of diameter, but one without a curve is reported as having none.
double TreeLeafArea(int s, double dbh, double height, double crownLength, double crownRatio)
{
    const double cl = crownLength < 0 ? 0 : crownLength;  // no negative crown in the fits
    switch (s) {
    // Equations divided by 10000 yield cm2: at dbh 10 this is 10^5.3377, about 217600 cm2 or 21.8
    // m2.
    case 1: return mathfn::Pow(10, 1.9943 * mathfn::Log10(dbh) + 3.3434) / 10000;
    case 2: return mathfn::Exp(1.43 * mathfn::Log(dbh) + 8.61 + crownRatio * 100 * 0.018) / 10000;
    // A crown length of 0 makes the whole product 0.
    case 3: return 0.115 * mathfn::Pow(dbh, 2.647) * mathfn::Pow(height, -1.23) * mathfn::Pow(cl, 0.383);
    case 4: case 11: return mathfn::Pow(10, 1.6359 * mathfn::Log10(dbh) + 3.6898) / 10000;
    case 5: case 6: return mathfn::Pow(10, 1.7983 * mathfn::Log10(dbh) + 3.3632) / 10000;
    case 7: return mathfn::Exp(1.68 * mathfn::Log(dbh) + 8.43) / 10000;
    case 8: case 9: return mathfn::Exp(1.799 * mathfn::Log(dbh) + 8.343) / 10000;
    case 10: return mathfn::Exp(1.51 * mathfn::Log(dbh) + 9.38) / 10000;
    case 12: return 1.7354 * mathfn::Pow(dbh, height / dbh * (-0.2894) + cl * 0.0145 + 1.18404);
    case 14: return 1.7354 * mathfn::Pow(dbh, height / dbh * (-0.2894) + cl * 0.0145 + 1.0895);
    case 17: case 31: return mathfn::Exp(1.22 * mathfn::Log(dbh * height) + 6.94) / 10000;
    case 21: return 1.288 * mathfn::Pow(dbh, 2.572) * mathfn::Pow(height, -2.039) * mathfn::Pow(cl, 0.825);
    case 22: case 29: return mathfn::Pow(10, 2.568 * mathfn::Log10(dbh) - 1.691);  // already in m2
    default: return 0.160694 * mathfn::Pow(dbh, 2.129);
    }
}

bool CrownProfileOf(int s, CrownProfile& profile)
{
    if ((s >= 1 && s <= 11) || (s >= 13 && s <= 20) || (s >= 22 && s <= 27)) {
        profile = {2.151, -6.8694};
        return true;
    }
    if (s == 12 || s == 21) {
        profile = {3.5629, -4.6277};
        return true;
    }
    // Leaves profile as the caller passed it.
    return false;
}

double CrownLeafFraction(int s, double x)
{
    CrownProfile profile;
    if (!CrownProfileOf(s, profile)) return -99;  // no crown profile for this species
    return LeafShareAbove(profile, x);
}
