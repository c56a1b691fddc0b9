// Thinning interventions: the run control reads the intervention file and hands over each block
// naming the current plot and year, record by record. A record removes trees of one species, taken
// by size or within a diameter window, until a share of the species' basal area is reached;
// the removed trees are marked with dbh -3 and dropped from the list at the end of the block.
// Diameters and basal-area sums are single precision here. The blocks, the candidates, the trees
// taken and the removals go to the year's facts, in the order of their lines. A record in the
// run's language that removes no tree is noted with its cause.
#include <string>
#include <vector>

#include "management/intervention_records.h"
#include "state/model_state.h"
#include "state/tree_measures.h"

namespace {
struct Candidate {
    int it;   ///< tree index
    float d;  ///< diameter rounded to single precision, cm
};


// Stable insertion sort on the diameters: trees of equal diameter keep their list order.
void SortByDiameter(std::vector<Candidate>& list, bool descending)
{
    for (size_t j = 1; j < list.size(); ++j) {
        const Candidate key = list[j];
        size_t k = j;
        while (k > 0 && (descending ? list[k - 1].d < key.d : list[k - 1].d > key.d)) {
            list[k] = list[k - 1];
            --k;
        }
        list[k] = key;
    }
}

// The trees one record of species `sp` takes, appended in removal order to the block's
// removals (tree indices). Works on the list as it stood at the start of the block.
void SelectRemovals(ModelState& st, const ThinHeader& head, const ThinRecord& rec, int sp, std::vector<int>& removals)
{
    ThinningFacts& f = st.facts.thinning;
    using Event = ThinningFacts::Event;
    const int record = static_cast<int>(f.records.size());
    f.records.push_back({sp, rec.mode, rec.order, rec.percent, static_cast<double>(rec.lower),
                         static_cast<double>(rec.upper), {}, {}});
    EmptyThinning none{head.plot, head.year, rec.name, rec.percent, rec.mode, rec.order, rec.lower, rec.upper};
    std::vector<Candidate> cands;
    if (sp != 0) {  // an unknown name matches no tree, not even those without a species
        for (int it = 1; it <= st.ntrees; ++it) {
            if (st.TreeSpec[it] != sp) continue;
            const float d = static_cast<float>(st.dbh[it]);
            cands.push_back({it, d});
            f.events.push_back({Event::Kind::candidate, record, it, 0, 0, static_cast<double>(d), 0, 0, 0, {}});
        }
    }

    bool sorted = true, descending = false;
    if (rec.mode == 1) {
        descending = true;
    } else if (rec.mode == 2) {
        sorted = rec.order == 0 || rec.order == 1;
        descending = rec.order == 1;
    } else if (rec.mode != 0) {
        sorted = false;
    }
    if (sorted) SortByDiameter(cands, descending);

    // The species' basal area, summed in the sorted order and rounded to single precision
    // after each addition, exactly as the removed share is summed below.
    float total = 0;
    for (const Candidate& c : cands) total = static_cast<float>(CutBasalArea(c.d, st.PlotArea) + total);

    std::vector<Candidate> sel;
    for (const Candidate& c : cands) {
        if (rec.mode != 2 || (rec.lower <= c.d && c.d <= rec.upper)) sel.push_back(c);
    }
    const size_t s = sel.size();
    if (s == 0 || rec.percent <= 0) {
        if (sp == 0) return;  // a name of the other language, or of no species: not this run's record
        none.cause = cands.empty()       ? EmptyThinning::Cause::kNoTreeOfSpecies
                     : s == 0            ? EmptyThinning::Cause::kNoTreeInWindow
                                         : EmptyThinning::Cause::kNoShare;
        st.emptyThinnings.push_back(none);
        return;
    }

    const double fraction = rec.percent / 100.0;
    const double target = total * fraction;
    // Trees go in order while the removed basal area, counting the tree about to go, stays
    // below the target plus a small margin; the first tree past it ends the record.
    float cum = static_cast<float>(CutBasalArea(sel[0].d, st.PlotArea));
    size_t j = 0;
    while (j < s && target + 0.001 > cum) {
        f.events.push_back({Event::Kind::take, record, 0, 0, 0, static_cast<double>(cum), target, fraction,
                            static_cast<double>(total), {}});
        removals.push_back(sel[j].it);
        f.records[static_cast<size_t>(record)].ids.push_back(st.TreeID[sel[j].it]);
        f.records[static_cast<size_t>(record)].dbh.push_back(st.dbh[sel[j].it]);
        ++j;
        if (j < s) cum = static_cast<float>(CutBasalArea(sel[j].d, st.PlotArea) + cum);
    }
    if (j == 0) {
        none.cause = EmptyThinning::Cause::kFirstTreeTooLarge;
        none.firstDbh = sel[0].d;
        st.emptyThinnings.push_back(none);
    }
}

}  // namespace

void ModelState::ThinningStart() { facts.thinning.Reset(); }

void ModelState::ThinningBlock(const ThinHeader& head)
{
    using Event = ThinningFacts::Event;
    facts.thinning.events.push_back({Event::Kind::block, -1, head.plot, head.year, 0, 0, 0, 0, 0, head.label});
    facts.thinning.blockTaken.clear();
}

void ModelState::ThinningRecord(const ThinHeader& head, const ThinRecord& rec, int sp)
{
    SelectRemovals(*this, head, rec, sp, facts.thinning.blockTaken);
}

void ModelState::ThinningBlockEnd()
{
    using Event = ThinningFacts::Event;
    ThinningFacts& f = facts.thinning;
    // dbh -3 marks a tree removed by an intervention; a tree taken by two records is listed
    // twice and removed once.
    for (size_t j = 0; j < f.blockTaken.size(); ++j) {
        const int it = f.blockTaken[j];
        f.events.push_back({Event::Kind::removal, -1, static_cast<int>(j + 1), TreeID[it], it, 0, 0, 0, 0, {}});
        dbh[it] = -3.0;
    }
    f.blockTaken.clear();
    CompactTrees();
}
