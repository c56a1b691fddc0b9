// Death of trees for one year: a tree slow-growing for two years or more may die of stress
// (its species' StressMortProb), any tree may die by chance (its NatMortFact from last year's
// Growth). Dead trees leave their positions on the freed-position stack for Regeneration and
// are removed from the list. The deaths and the tallies by 10-cm classes go to the year's facts.
#include <array>

#include "state/model_state.h"
#include "state/tree_measures.h"

namespace {
constexpr int kClasses = MortalityFacts::kClasses;
}  // namespace

void ModelState::Mortality()
{
    MortalityFacts& f = facts.mortality;
    f.Reset();
    if (ntrees == 0) return;
    f.tallied = true;
    MortalityFacts::ClassCounts& Alive = f.alive;
    MortalityFacts::ClassCounts& Ndead = f.ndead;
    MortalityFacts::ClassCounts& Sdead = f.sdead;
    int deaths = 0;
    for (int it = 1; it <= ntrees; ++it) {
        const int cls = TenCmClass(dbh[it], kClasses);
        Alive[cls] += 1;
        const double u1 = ran2();  // decides a stress death; drawn for every tree
        bool died = false;
        if (nogro[it] < -1 && u1 < StressMortProb[TreeSpec[it]]) {
            f.deaths.push_back({TreeID[it], TreeSpec[it], dbh[it], TreeDeath::stress});
            dbh[it] = -2.0;  // marker: stress death
            Sdead[cls] += 1;
            died = true;
        } else {
            const double u2 = ran2();  // decides a natural death
            if (u2 < NatMortFact[it]) {
                f.deaths.push_back({TreeID[it], TreeSpec[it], dbh[it], TreeDeath::chance});
                dbh[it] = -1.0;  // marker: natural death
                Ndead[cls] += 1;
                died = true;
            }
        }
        if (died) {
            deaths += 1;
            // A full stack forgets its oldest freed position to make room for the newest.
            if (ngaps == kMaxGaps) {
                for (int k = 1; k < kMaxGaps; ++k) {
                    GapX[k] = GapX[k + 1];
                    GapY[k] = GapY[k + 1];
                }
                ngaps = kMaxGaps - 1;
            }
            ngaps += 1;
            GapX[ngaps] = X_pos[it];
            GapY[ngaps] = Y_pos[it];
        }
    }

    if (deaths == 0) return;
    CompactTrees();
}

// Removes every tree marked by a negative diameter, keeping the survivors in their order. A
// diameter of exactly 0 is an empty slot and ends the list. The slots freed at the end are
// cleared of diameter, species, crown base and slow-growth counter.
void ModelState::CompactTrees()
{
    int w = 0;
    for (int j = 1; j <= ntrees; ++j) {
        if (dbh[j] == 0) break;
        if (dbh[j] < 0) continue;
        w += 1;
        dbh[w] = dbh[j];
        CrownBase[w] = CrownBase[j];
        CrownLength[w] = CrownLength[j];
        CrownWidth[w] = CrownWidth[j];
        X_pos[w] = X_pos[j];
        nogro[w] = nogro[j];
        TreeSpec[w] = TreeSpec[j];
        TreeID[w] = TreeID[j];
        Y_pos[w] = Y_pos[j];
        NatMortFact[w] = NatMortFact[j];
    }
    ntrees = w;
    const int last = nmax < kMaxTrees ? nmax : kMaxTrees;
    for (int k = ntrees + 1; k <= last; ++k) {
        CrownBase[k] = 0;
        TreeSpec[k] = 0;
        nogro[k] = 0;
        dbh[k] = 0;
    }
}
