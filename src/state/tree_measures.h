// The measures derived from a tree's diameter and species and from the tree list: height,
// basal area, woody biomass, diameter classes, a species' importance value and a tree's leaf
// area. Every step and every output takes them from here, so that each is computed with the
// same operations in the same order wherever it appears.
#pragma once

#include <array>
#include <vector>

#include "mathfn/exp_pow.h"
#include "state/model_state.h"

// Height of a tree of diameter d (cm) on its species' height curve, m.
inline double TreeHeight(double HtB2, double HtB3, double HtShape, double d)
{
    return (HtB2 * d + 137 - HtShape * HtB3 * (d * d)) / 100;
}
inline double TreeHeight(const ModelState& st, int sp, double d)
{
    return TreeHeight(st.HtB2[sp], st.HtB3[sp], st.HtShape[sp], d);
}

// Basal area of a stem of diameter d (cm), m2, with pi taken as 3.14159.
inline double BasalArea(double d) { return 3.14159 * ((d / 200) * (d / 200)); }

// Woody biomass, kg, of a tree whose diameter d (cm) gives powD = Pow(d, 2.393) (the per-tree
// pass takes the powers of many trees at once).
inline double BiomassOfPower(double powD) { return 0.1193 * powD; }
// Woody biomass of a tree of diameter d (cm), kg.
inline double TreeBiomass(double d) { return BiomassOfPower(mathfn::Pow(d, 2.393)); }

// Class 1..classes of a diameter d (cm) in 10-cm classes, the last one open above: class c
// holds (c-1)*10 <= d < c*10. Limited while still a real number, so that no diameter can
// overflow the conversion; a value below 0 or no number falls in class 1.
inline int TenCmClass(double d, int classes)
{
    const double c = d / 10 + 1;
    if (c > classes) return classes;
    if (!(c >= 1)) return 1;
    return static_cast<int>(c);
}

// The diameter classes of the stand tables (Print.txt, the size-class file and their rows):
// lower bounds in cm, the upper bound of a class is the next one's lower bound, class 10 is
// open above. Stems below 0.5 cm fall in no class.
inline constexpr int kStandClasses = 10;
inline constexpr std::array<double, kStandClasses + 1> kStandClassFloor = {0, 0.5, 1, 9, 20, 30, 40, 50, 60, 70, 80};
inline constexpr double kStandClassMin = 0.5;  ///< cm: smaller stems are listed but in no class

// Class 1..10 of a diameter of at least 0.5 cm, by comparison so that a bound falls exactly
// in the class it opens.
inline int StandClass(double d)
{
    int cls = 1;
    while (cls < kStandClasses && d >= kStandClassFloor[cls + 1]) ++cls;
    return cls;
}

// Relative importance of a species, percent: the mean of its share of all `stems` (those below
// 0.5 cm included) and its share of the basal area `totba` of the counted stems; no stems, no
// value; no basal area, no basal-area share.
inline double ImportanceValue(int spstems, int stems, double spba, double totba)
{
    if (stems <= 0) return 0;
    const double bashare = totba != 0 ? 100 * spba / totba : 0;
    return (100.0 * spstems / stems + bashare) * 0.5;
}

// Leaf area of every tree 1..ntrees (slot 0 unused), m2: the sum of its crown slices as the
// last Canopy() cut them.
inline std::vector<double> TreeLeafAreas(const ModelState& st)
{
    std::vector<double> area(static_cast<size_t>(st.ntrees) + 1, 0.0);
    for (int h = 1; h <= kLayers; ++h) {
        for (const CrownSlice& slice : st.Slices[h]) {
            if (slice.tree <= st.ntrees) area[static_cast<size_t>(slice.tree)] += slice.leafArea;
        }
    }
    return area;
}

// Basal area of a stem as the interventions weigh it, m2/ha on a plot of PlotArea m2: from the
// diameter rounded to single precision, with the double nearest to pi.
inline double CutBasalArea(float d, double PlotArea)
{
    const double pi = 3.141592653589793;
    const double dd = d;
    return ((dd / 200) * (dd / 200)) * pi * 10000 / PlotArea;
}
