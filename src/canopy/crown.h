// Crown and growth equations shared by several steps: pure functions of their arguments,
// keyed by the catalogue species number.
#pragma once

// Crown width (the crown's diameter), m, of a tree of species s with diameter d (cm) in a stand
// of density N (stems/ha) and basal area B (m2/ha).
double CrownWidthOf(int s, double d, double N, double B);

// Crown length, m, of a tree of species s with diameter d (cm) and height h (m) in a stand of
// basal area B (m2/ha) and density N (stems/ha); -99 for a species without an equation.
double CrownLengthOf(int s, double d, double B, double h, double N);

// Potential diameter increment, cm per year, of a tree of diameter D (cm) on the height curve
// given by HtB2 and HtB3, with the species' growth rate. Not clamped: negative above the peak.
double PotentialGrowth(double GrowthRate, double HtB2, double HtB3, double D);
