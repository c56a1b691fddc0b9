// Establishment of new stems for one year: the light reaching the forest floor, each species'
// light response, climate and fertility factors and seed availability give a number of stems,
// shared out among the species by weighted draws and scaled to the plot. Each new stem is
// appended to the tree list near 2.5 cm, in the cell of the most recently freed position when
// there is one (else a random cell), with its height, crown and identifier. The light figures,
// the draws and the stems placed go to the year's facts.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "canopy/crown.h"
#include "canopy/light_response.h"
#include "dynamics/spacing_grid.h"
#include "mathfn/exp_pow.h"
#include "state/model_state.h"
#include "state/stop_request.h"
#include "state/tree_measures.h"

namespace {
constexpr double kMinSpacing = 0.2;     // m between stems of one species placed in one call
constexpr int kMaxPositionTries = 10000;
}  // namespace

void ModelState::Regeneration()
{
    RegenerationFacts& f = facts.regeneration;
    f.Reset();
    f.stage = RegenerationFacts::Stage::no_room;
    if (ntrees == nmax) return;  // no room: nothing computed or drawn

    // Ground light: the darkest layer that receives any light at all.
    double RegenAvailLight = 1.0;
    for (int k = 1; k <= kLayers; ++k) {
        if (AvailLight[k] > 0 && AvailLight[k] < RegenAvailLight) RegenAvailLight = AvailLight[k];
    }

    f.groundLight = RegenAvailLight;
    SpeciesReals& x = f.weight;             // weight of each species: seeds times RegFact
    SpeciesInts& c = f.drawn;               // stems drawn for each species
    std::array<double, kSpeciesSlots> P{};  // cumulative shares of the weights
    double W = 0;
    for (int sp = 1; sp <= nspec; ++sp) {
        const int lc = LightClass[sp];
        const double w = LightMin[lc];
        const double k = LightSlope[lc];
        const double a = LightScale[lc];
        double L = RegenAvailLight;
        if (L < w) {
            L = w;
        } else if (L > 1) {
            L = 1;
        }
        double alrf = a * (1 - mathfn::Exp(-k * (L - w)));
        if (alrf < 0) alrf = 0;
        const double RegFact = std::min(DroughtFact[sp], NutriFact[NutriClass[sp]]) * alrf * DegdFact[sp];
        f.alrf[sp] = alrf;
        f.regFact[sp] = RegFact;
        x[sp] = Seeds[sp] * RegFact;
        c[sp] = 0;
        W = W + x[sp];
    }
    f.stage = RegenerationFacts::Stage::weighed;

    const double u = ran2();  // decides whether the fraction of W gives one more stem
    const int nposs = nmax - ntrees;
    const int nstot = SaturatingInt(u + W);
    const int ns = nstot <= nposs ? nstot : nposs;
    f.nposs = nposs;
    f.nstot = nstot;
    f.ns = ns;
    if (ns == 0) return;

    P[1] = x[1] / W;
    for (int sp = 2; sp <= nspec; ++sp) P[sp] = P[sp - 1] + x[sp] / W;

    for (int draw = 1; draw <= ns; ++draw) {
        const double r = ran2();  // picks the species of one stem by its share of the weights
        if (r < P[1]) {
            c[1] += 1;
            continue;
        }
        for (int sp = 2; sp <= nspec; ++sp) {
            if (P[sp - 1] <= r && r < P[sp]) {
                c[sp] += 1;
                break;
            }
        }
        // A draw at or above the last share (rounding) gives no stem.
    }

    f.stage = RegenerationFacts::Stage::drawn;

    // The cell side count m of the square grid, and the room for stems: the plot's nmax and
    // never past the end of the tree table.
    const int m = SaturatingInt(std::sqrt(static_cast<double>(ncells)));
    const int room = nmax < kMaxTrees ? nmax : kMaxTrees;
    int last = ntrees;  // last filled entry of the tree list
    // Basal area of entries 1..last, m2, summed in index order as the list grows.
    double basal = 0;
    for (int it = 1; it <= last; ++it) basal = basal + BasalArea(dbh[it]);

    // The stems of the species being placed, filed by cells of the plot's square. The grid is
    // kept on the state from call to call, so its cells are set up once, not every year.
    SpacingGrid& placed = PlacedStems;
    placed.Reset(m * cellsize, kMinSpacing);

    for (int sp = 1; sp <= nspec; ++sp) {
        f.lineSpecies = sp;
        if (SeedZone10[sp] == 0) continue;
        const int nj = SaturatingInt(c[sp] * PlotArea * RegenScale[sp] / SeedZone10[sp]);
        if (nj < 1) continue;

        placed.Clear();  // will hold the stems of this species placed in this call
        for (int stem = 1; stem <= nj; ++stem) {
            if (last >= room) break;  // plot full: the remaining stems are dropped, no draws
            const int t = last + 1;
            const double z = rnorm();  // the stem's diameter around 2.5 cm
            dbh[t] = 2.5 + 0.25 * z;
            TreeSpec[t] = sp;
            CrownBase[t] = 0;

            // Cell (ix, iy), counted from 1; kept as reals, they only locate the cell.
            double ix = 0, iy = 0;
            if (ngaps >= 1) {
                // The most recently freed position chooses the cell, not the point.
                ix = std::floor(GapX[ngaps] / cellsize + 1);
                iy = std::floor(GapY[ngaps] / cellsize + 1);
                ngaps -= 1;
            } else {
                ix = std::floor(ran2() * m) + 1;  // the cell's column
                iy = std::floor(ran2() * m) + 1;  // the cell's row
            }

            // Position in the cell, drawn again while it is nearer than 0.2 m to a stem of the
            // same species placed earlier in this call; after the last try the stem stays put.
            double X = 0, Y = 0;
            int tries = 0;
            bool crowded = false;
            do {
                stop_request::AbandonYearIfRequested();
                const double rx = ran2();  // offset across the cell
                const double ry = ran2();  // offset along the cell
                X = (ix - 1) * cellsize + rx * cellsize;
                Y = (iy - 1) * cellsize + ry * cellsize;
                X_pos[t] = X;
                Y_pos[t] = Y;
                tries += 1;
                crowded = placed.Crowded(X, Y, X_pos, Y_pos);
            } while (crowded && tries < kMaxPositionTries);

            const double d = dbh[t];
            const double H = TreeHeight(*this, sp, d);
            CrownLength[t] = H;  // the crown reaches the ground
            nogro[t] = 0;
            NatMortFact[t] = 0;  // not yet grown: no natural death in its first test
            nused += 1;          // identifiers issued on the plot are exactly 1..nused
            TreeID[t] = nused;

            // Stand density and basal area per hectare over entries 1..t, this stem included.
            basal = basal + BasalArea(d);
            CrownWidth[t] = CrownWidthOf(sp, d, static_cast<double>(t) * 10000 / SampleArea, basal * 10000 / SampleArea);

            placed.Add(t, X, Y);
            last = t;
        }
    }
    f.first = ntrees + 1;
    f.last = last;
    f.stage = RegenerationFacts::Stage::placed;
    ntrees = last;
}
