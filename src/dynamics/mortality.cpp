// Death of trees for one year: a tree slow-growing for two years or more may die of stress
// (its species' StressMortProb), any tree may die by chance (its NatMortFact from last year's
// Growth). Dead trees leave their positions on the freed-position stack for Regeneration and
// are removed from the list. Log years get a table of live and dead trees by 10-cm classes in
// Log.txt and one line of natural deaths in Ndead_Trees.txt.
#include <array>

#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "state/run_observer.h"
#include "state/tree_measures.h"

namespace {
constexpr int kClasses = 15;  // 10-cm diameter classes; the last holds 140 cm and up
}  // namespace

void ModelState::Mortality()
{
    const bool trace = kyr % logint == 0;
    LineWriter logline(LogFile);
    if (trace) {
        logline.Add("\n ");
        logline.Add("\n Mortality by 10-cm size classes in the sample plot: ");
        logline.Write();
    }
    if (ntrees == 0) return;

    std::array<int, kClasses + 1> Alive{}, Ndead{}, Sdead{};
    int deaths = 0;
    for (int it = 1; it <= ntrees; ++it) {
        const int cls = TenCmClass(dbh[it], kClasses);
        Alive[cls] += 1;
        const double u1 = ran2();  // decides a stress death; drawn for every tree
        bool died = false;
        if (nogro[it] < -1 && u1 < StressMortProb[TreeSpec[it]]) {
            if (observer) observer->TreeDied(*this, it, TreeDeath::stress);
            dbh[it] = -2.0;  // marker: stress death
            Sdead[cls] += 1;
            died = true;
        } else {
            const double u2 = ran2();  // decides a natural death
            if (u2 < NatMortFact[it]) {
                if (observer) observer->TreeDied(*this, it, TreeDeath::chance);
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

    if (trace) {
        LineWriter ndeadline(NdeadFile);
        logline.Add("\n");
        logline.Add("\n      Dbh class: %4d", 5);
        for (int mid = 15; mid <= 145; mid += 10) logline.Add("%4d", mid);
        logline.Add("\n                  ---+");
        for (int k = 1; k <= 14; ++k) logline.Add("---+");
        logline.Add("\n          Alive: ");
        for (int cls = 1; cls <= kClasses; ++cls) logline.Add("%4d", Alive[cls]);
        logline.Add("\n          Ndead: ");
        for (int cls = 1; cls <= kClasses; ++cls) {
            logline.Add("%4d", Ndead[cls]);
            ndeadline.Add("\t");
            ndeadline.Add("%4d", Ndead[cls]);
        }
        ndeadline.Add("\n");
        ndeadline.Write();
        logline.Add("\n          Sdead: ");
        for (int cls = 1; cls <= kClasses; ++cls) logline.Add("%4d", Sdead[cls]);
        logline.Write();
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
