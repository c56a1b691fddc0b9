// Leaf area of a tree and its distribution down the crown, keyed by the catalogue species
// number. Pure functions, shared by the canopy pass and the tests.
#pragma once

#include <cmath>

#include "mathfn/exp_pow.h"

// Leaf area of one tree, m2, from its diameter (cm), height (m), crown length (m) and crown ratio
// (crown length / height). A crown length below 0 is taken as 0 wherever the equation uses it.
double TreeLeafArea(int s, double dbh, double height, double crownLength, double crownRatio);

// The crown profile of a species: the share of its leaf area above relative depth x of the
// crown (0 at the top, 1 at the base) is 1 - exp(coef x^power).
struct CrownProfile {
    double power = 0;
    double coef = 0;
};

// The profile of species s; false for a species without one.
bool CrownProfileOf(int s, CrownProfile& profile);

// Share of the leaf area above relative depth x on `profile`. A depth a hair above the crown
// top (the rounding of a crown shorter than one slice, or a crown base above the top) is the top
// itself, where no leaf area lies above; so is a depth that is not a number (0 / 0: a crown of
// no length, whose one slice has its top at the tree's top). The power of -inf (a crown of no
// length below its top) is +inf, as of +inf: all the leaf area lies above.
// Whether any leaf area lies above depth x: not at a depth that is not a number, 0, or finite
// below 0 (for 0, 1 - exp(coef 0^power) is exactly 0: no need to compute it).
inline bool LeafAbove(double x) { return x > 0 || x == -INFINITY; }

inline double LeafShareAbove(const CrownProfile& profile, double x)
{
    if (!LeafAbove(x)) return 0;
    return 1 - mathfn::Exp(profile.coef * mathfn::Pow(x, profile.power));
}

// LeafShareAbove at the n depths x[0..n) into share[0..n), the same values: first every power,
// then every exp, each run four at a time where the CPU can. A depth without leaf area above
// has its power and exp taken of 1 instead, and its share set to 0 after.
inline void LeafSharesAbove(const CrownProfile& profile, const double* x, double* share, int n)
{
    for (int k = 0; k < n; ++k) share[k] = LeafAbove(x[k]) ? x[k] : 1;
    mathfn::PowEach(share, profile.power, share, n);
    for (int k = 0; k < n; ++k) share[k] = profile.coef * share[k];
    mathfn::ExpEach(share, share, n);
    for (int k = 0; k < n; ++k) share[k] = LeafAbove(x[k]) ? 1 - share[k] : 0;
}

// Share of the tree's leaf area lying above relative depth x of the crown; -99 for a species
// without a crown profile.
double CrownLeafFraction(int s, double x);
