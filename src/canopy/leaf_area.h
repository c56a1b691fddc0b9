// Leaf area of a tree and its distribution down the crown, keyed by the catalogue species
// number. Pure functions, shared by the canopy pass and the tests.
#pragma once

// Leaf area of one tree, m2, from its diameter (cm), height (m), crown length (m) and crown ratio
// (crown length / height). A crown length below 0 is taken as 0 wherever the equation uses it.
double TreeLeafArea(int s, double dbh, double height, double crownLength, double crownRatio);

// Share of the tree's leaf area lying above relative depth x of the crown (0 at the top, 1 at the
// base); -99 for a species without a crown profile.
double CrownLeafFraction(int s, double x);
