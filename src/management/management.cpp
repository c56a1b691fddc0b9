// The management rules of the run, applied after the year's outputs (and at the set-up) in the
// order written. A rule that is due takes its trees as an intervention takes them: each is
// recorded in the year's facts as cut, marked with dbh -3 and dropped from the list; planting
// appends stems as Regeneration does. Only a random order draws from the stream. Each
// application goes to the year's facts.
#include "management/management_step.h"

#include <algorithm>
#include <cmath>

#include "canopy/crown.h"
#include "mathfn/exp_pow.h"
#include "state/model_state.h"
#include "state/tree_measures.h"

namespace {

// Basal area of a tree of diameter d, m2/ha: the stand tables' formula.
double TreeBasalArea(double d, double PlotAreaHa)
{
    return BasalArea(d) / PlotAreaHa;
}

bool Takes(const ManagementRule& r, int sp, double d)
{
    if (!r.species.empty() && std::find(r.species.begin(), r.species.end(), sp) == r.species.end()) return false;
    return !r.window || (r.window->first <= d && d <= r.window->second);
}

// Trees on the plot for a count given per ha, rounded to the nearest whole tree.
int TreesForPerHa(double perHa, double PlotArea) { return static_cast<int>(std::floor(perHa * PlotArea / 10000 + 0.5)); }

struct Pick {
    int it;
    double d;
};

void Order(ModelState& st, std::vector<Pick>& list, CutOrder order)
{
    switch (order) {
    case CutOrder::from_below:
        std::stable_sort(list.begin(), list.end(), [](const Pick& a, const Pick& b) { return a.d < b.d; });
        break;
    case CutOrder::from_above:
        std::stable_sort(list.begin(), list.end(), [](const Pick& a, const Pick& b) { return a.d > b.d; });
        break;
    case CutOrder::random:
        for (size_t k = list.size(); k-- > 1;) {
            const size_t j = static_cast<size_t>(std::floor(st.ran2() * static_cast<double>(k + 1)));  // the tree taken k-th from the end
            std::swap(list[k], list[j < k ? j : k]);
        }
        break;
    case CutOrder::as_listed: break;
    case CutOrder::proportional: {
        // Ascending within 5-cm classes, then interleaved: every prefix of the list holds about
        // the same share of each class.
        std::stable_sort(list.begin(), list.end(), [](const Pick& a, const Pick& b) { return a.d < b.d; });
        std::vector<std::pair<double, size_t>> keys(list.size());
        size_t first = 0;
        while (first < list.size()) {
            const double cls = std::floor(list[first].d / 5);
            size_t last = first;
            while (last < list.size() && std::floor(list[last].d / 5) == cls) ++last;
            for (size_t k = first; k < last; ++k) {
                keys[k] = {(static_cast<double>(k - first) + 0.5) / static_cast<double>(last - first), k};
            }
            first = last;
        }
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Pick> out;
        for (const auto& k : keys) out.push_back(list[k.second]);
        list = std::move(out);
        break;
    }
    }
}

// The first trees of the ordered list that make up the amount.
size_t TakenCount(const std::vector<Pick>& list, CutAmount amount, double value, const ModelState& st)
{
    double total = 0;
    for (const Pick& p : list) total += TreeBasalArea(p.d, st.PlotAreaHa);
    const size_t n = list.size();
    switch (amount) {
    case CutAmount::all: return n;
    case CutAmount::species_basal_area_percent: return 0;  // taken by InterventionShare
    case CutAmount::stems_share: return std::min(n, static_cast<size_t>(std::floor(value * static_cast<double>(n) + 0.5)));
    case CutAmount::residual_stems: {
        const size_t keep = static_cast<size_t>(TreesForPerHa(value, st.PlotArea));
        return n > keep ? n - keep : 0;
    }
    case CutAmount::basal_area_share:
    case CutAmount::residual_basal_area: {
        if (amount == CutAmount::basal_area_share && value >= 1) return n;
        // Trees go until the removed basal area reaches the share, or the remaining falls to
        // the residual: the last tree taken is the one that gets there.
        double left = total;
        size_t k = 0;
        const double target = amount == CutAmount::basal_area_share ? total - value * total : value;
        while (k < n && left > target) {
            left -= TreeBasalArea(list[k].d, st.PlotAreaHa);
            ++k;
        }
        return k;
    }
    }
    return 0;
}

// The trees a rule with a species_basal_area_percent takes, exactly as an intervention record
// of its species, order and window takes them: single-precision diameters and sums, the share
// of the species' whole basal area, the first tree past the share (with its margin) ending it.
std::vector<int> InterventionShare(const ModelState& st, const ManagementRule& r)
{
    const int sp = r.species.front();
    std::vector<std::pair<int, float>> cands;
    for (int it = 1; it <= st.ntrees; ++it) {
        if (st.TreeSpec[it] == sp) cands.emplace_back(it, static_cast<float>(st.dbh[it]));
    }
    if (r.order == CutOrder::from_below || r.order == CutOrder::from_above) {
        const bool descending = r.order == CutOrder::from_above;
        std::stable_sort(cands.begin(), cands.end(),
                         [descending](const auto& a, const auto& b) { return descending ? a.second > b.second : a.second < b.second; });
    }
    const auto ba = [&](float d) { return CutBasalArea(d, st.PlotArea); };
    float total = 0;
    for (const auto& c : cands) total = static_cast<float>(ba(c.second) + total);
    std::vector<std::pair<int, float>> sel;
    for (const auto& c : cands) {
        if (!r.window || (static_cast<float>(r.window->first) <= c.second && c.second <= static_cast<float>(r.window->second))) {
            sel.push_back(c);
        }
    }
    std::vector<int> taken;
    if (sel.empty() || r.amountValue <= 0) return taken;
    const double fraction = static_cast<int>(r.amountValue) / 100.0;
    const double target = total * fraction;
    float cum = static_cast<float>(ba(sel[0].second));
    size_t j = 0;
    while (j < sel.size() && target + 0.001 > cum) {
        taken.push_back(sel[j].first);
        ++j;
        if (j < sel.size()) cum = static_cast<float>(ba(sel[j].second) + cum);
    }
    return taken;
}

}  // namespace

std::vector<double> SelectionTargets(const ManagementRule& r, double PlotArea)
{
    const double lo = r.window ? r.window->first : 0;
    const int classes = static_cast<int>(std::ceil((r.maxDbh - lo) / r.classWidth));
    std::vector<double> target(static_cast<size_t>(classes));
    double weighted = 0;
    for (int i = 0; i < classes; ++i) {
        const double mid = lo + (i + 0.5) * r.classWidth;
        weighted += mathfn::Pow(r.q, classes - 1 - i) * TreeBasalArea(mid, PlotArea / 10000);
    }
    const double largest = weighted > 0 ? r.residualBasalArea / weighted : 0;
    for (int i = 0; i < classes; ++i) target[static_cast<size_t>(i)] = largest * mathfn::Pow(r.q, classes - 1 - i);
    return target;
}

double StandFigure(const ModelState& st, const RuleCondition& c)
{
    double ba = 0, sumd2 = 0;
    int stems = 0;
    SpeciesReals spba{};
    for (int it = 1; it <= st.ntrees; ++it) {
        const double d = st.dbh[it];
        if (d < 0.5) continue;  // the stand tables count stems from 0.5 cm
        const double b = TreeBasalArea(d, st.PlotAreaHa);
        ba += b;
        spba[st.TreeSpec[it]] += b;
        sumd2 += d * d;
        stems += 1;
    }
    switch (c.variable) {
    case StandVariable::basal_area_m2_per_ha: return ba;
    case StandVariable::stems_per_ha: return stems / st.PlotAreaHa;
    case StandVariable::quadratic_mean_dbh_cm: return stems > 0 ? std::sqrt(sumd2 / stems) : 0;
    case StandVariable::share_of_basal_area: return ba > 0 ? spba[c.species] / ba : 0;
    case StandVariable::years_since_cut: return st.kyr - (st.lastCutYear >= 0 ? st.lastCutYear : 0);
    case StandVariable::top_height_m: {
        // Mean height of the 100 largest stems per ha (at least one).
        std::vector<std::pair<double, int>> big;
        for (int it = 1; it <= st.ntrees; ++it) big.emplace_back(st.dbh[it], st.TreeSpec[it]);
        std::stable_sort(big.begin(), big.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const size_t n = std::min(big.size(), static_cast<size_t>(std::max(1, TreesForPerHa(100, st.PlotArea))));
        double h = 0;
        for (size_t k = 0; k < n; ++k) {
            const int sp = big[k].second;
            const double d = big[k].first;
            h += TreeHeight(st, sp, d);
        }
        return n > 0 ? h / static_cast<double>(n) : 0;
    }
    }
    return 0;
}

bool ConditionHolds(const RuleCondition& c, double v)
{
    switch (c.comparison) {
    case Comparison::greater: return v > c.threshold;
    case Comparison::greater_equal: return v >= c.threshold;
    case Comparison::less: return v < c.threshold;
    case Comparison::less_equal: return v <= c.threshold;
    }
    return false;
}

void ModelState::Management()
{
    const std::vector<ManagementRule>& rules = managementPlan.rules;
    facts.management.clear();
    if (rules.empty()) return;
    if (ruleLastYear.size() != rules.size()) {  // a new record (ResetRecord): no rule has applied yet
        ruleLastYear.assign(rules.size(), -1);
        ruleStage.assign(rules.size(), 0);
        ruleStageStart.assign(rules.size(), 0);
        lastCutYear = -1;
        managementOutcomes.push_back({plotnum, plotname, std::vector<RuleOutcome>(rules.size())});
    }
    std::vector<RuleOutcome>& outcome = managementOutcomes.back().rules;

    for (size_t k = 0; k < rules.size(); ++k) {
        const ManagementRule& r = rules[k];
        if (r.form != RuleForm::plant && r.form != RuleForm::target_dbh) {
            for (int it = 1; it <= ntrees && !outcome[k].treeSeen; ++it) outcome[k].treeSeen = Takes(r, TreeSpec[it], dbh[it]);
        } else if (r.form == RuleForm::target_dbh) {
            for (int it = 1; it <= ntrees && !outcome[k].treeSeen; ++it) {
                for (const auto& [sp, limit] : r.targetDbh) outcome[k].treeSeen = outcome[k].treeSeen || TreeSpec[it] == sp;
            }
        } else {
            outcome[k].treeSeen = outcome[k].treeSeen || (r.plantSpecies <= nspec && r.plantSpecies >= 1);
        }

        // Is it due? A shelterwood's later stages come at their interval, whatever `when` says.
        ManagementDone done;
        done.rule = static_cast<int>(k);
        done.year = kyr;
        bool due = false;
        const bool staged = r.form == RuleForm::shelterwood && ruleStage[k] > 0;
        if (staged) {
            due = kyr == ruleStageStart[k] + ruleStage[k] * r.shelterInterval;
        } else if (!r.when.years.empty()) {
            due = std::find(r.when.years.begin(), r.when.years.end(), kyr) != r.when.years.end();
        } else if (r.when.every > 0) {
            due = kyr >= r.when.from && (kyr - r.when.from) % r.when.every == 0;
        } else if (r.when.condition) {
            const double v = StandFigure(*this, *r.when.condition);
            due = ConditionHolds(*r.when.condition, v) && (ruleLastYear[k] < 0 || kyr - ruleLastYear[k] >= r.when.minInterval);
            if (due) done.conditionValue = v;
        }
        if (!r.plots.empty() && std::find(r.plots.begin(), r.plots.end(), plotnum) == r.plots.end()) due = false;
        if (!due) continue;

        std::vector<Pick> cands;
        for (int it = 1; it <= ntrees; ++it) {
            if (r.form == RuleForm::target_dbh || r.form == RuleForm::plant || Takes(r, TreeSpec[it], dbh[it])) {
                cands.push_back({it, dbh[it]});
            }
        }
        done.stemsBefore = ntrees;
        for (int it = 1; it <= ntrees; ++it) done.basalAreaBefore += TreeBasalArea(dbh[it], PlotAreaHa);

        std::vector<int> cut;
        switch (r.form) {
        case RuleForm::cut: {
            if (r.amount == CutAmount::species_basal_area_percent) {
                cut = InterventionShare(*this, r);
                break;
            }
            Order(*this, cands, r.order);
            const size_t n = TakenCount(cands, r.amount, r.amountValue, *this);
            for (size_t j = 0; j < n; ++j) cut.push_back(cands[j].it);
            break;
        }
        case RuleForm::shelterwood: {
            done.stage = ruleStage[k] + 1;
            const double share = r.shelterShares[static_cast<size_t>(ruleStage[k])];
            Order(*this, cands, r.order);
            const size_t n = TakenCount(cands, CutAmount::basal_area_share, share, *this);
            for (size_t j = 0; j < n; ++j) cut.push_back(cands[j].it);
            if (ruleStage[k] == 0) ruleStageStart[k] = kyr;
            ruleStage[k] = ruleStage[k] + 1 == static_cast<int>(r.shelterShares.size()) ? 0 : ruleStage[k] + 1;
            break;
        }
        case RuleForm::target_dbh:
            for (const Pick& p : cands) {
                for (const auto& [sp, limit] : r.targetDbh) {
                    if (TreeSpec[p.it] == sp && p.d >= limit) cut.push_back(p.it);
                }
            }
            break;
        case RuleForm::clearcut:
            for (const Pick& p : cands) {
                if (p.d >= r.keepBelowDbh) cut.push_back(p.it);
            }
            break;
        case RuleForm::seed_trees: {
            // The largest stems of each species stay.
            std::stable_sort(cands.begin(), cands.end(), [](const Pick& a, const Pick& b) { return a.d > b.d; });
            const int keep = TreesForPerHa(r.seedTreesPerHa, PlotArea);
            SpeciesInts kept{};
            for (const Pick& p : cands) {
                if (kept[TreeSpec[p.it]] < keep) {
                    kept[TreeSpec[p.it]] += 1;
                } else {
                    cut.push_back(p.it);
                }
            }
            break;
        }
        case RuleForm::selection: {
            const std::vector<double> target = SelectionTargets(r, PlotArea);
            const double lo = r.window ? r.window->first : 0;
            std::stable_sort(cands.begin(), cands.end(), [](const Pick& a, const Pick& b) { return a.d > b.d; });
            std::vector<int> held(target.size());
            for (const Pick& p : cands) {
                if (p.d >= r.maxDbh) {
                    cut.push_back(p.it);
                    continue;
                }
                const int cls = static_cast<int>(std::floor((p.d - lo) / r.classWidth));
                if (cls < 0) continue;
                // Largest first: the excess over a class's target goes from its large end.
                const size_t c = static_cast<size_t>(cls);
                if (c < target.size() && static_cast<double>(held[c] + 1) > target[c] + 1e-9) {
                    cut.push_back(p.it);
                } else if (c < target.size()) {
                    held[c] += 1;
                }
            }
            break;
        }
        case RuleForm::plant: break;
        }

        RuleFacts& applied = facts.management.emplace_back();
        for (int it : cut) {
            done.basalAreaRemoved += TreeBasalArea(dbh[it], PlotAreaHa);
            applied.cuts.push_back({TreeID[it], TreeSpec[it], dbh[it]});
        }
        // dbh -3 marks a tree removed by an intervention.
        for (int it : cut) dbh[it] = -3.0;
        done.stemsRemoved = static_cast<int>(cut.size());
        if (!cut.empty()) {
            CompactTrees();
            lastCutYear = kyr;
        }
        if (r.form == RuleForm::plant) done.stemsPlanted = Plant(r);
        // Plant appends its stems at the end of the list.
        for (int t = ntrees - done.stemsPlanted + 1; t <= ntrees; ++t) applied.plantedIds.push_back(TreeID[t]);

        ruleLastYear[k] = kyr;
        outcome[k].applications += 1;
        if (done.stemsRemoved == 0 && done.stemsPlanted == 0) {
            outcome[k].removedNothing += 1;
            emptyRules.push_back({plotnum, kyr, static_cast<int>(k)});
        }
        applied.done = done;
        managementDone.push_back(done);
    }
}

int ModelState::Plant(const ManagementRule& r)
{
    const int sp = r.plantSpecies;
    if (sp < 1 || sp > nspec) return 0;  // the record has no line for the species
    const int count = TreesForPerHa(r.plantPerHa, PlotArea);
    const int room = nmax < kMaxTrees ? nmax : kMaxTrees;
    // A square lattice over the plot, one stem at the centre of each of its cells, filled row by
    // row: placing draws nothing from the stream.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const double step = side > 0 ? std::sqrt(PlotArea) / side : 0;
    double basal = 0;
    for (int it = 1; it <= ntrees; ++it) basal = basal + BasalArea(dbh[it]);
    const int first = ntrees + 1;
    int last = ntrees;
    for (int j = 0; j < count && last < room; ++j) {
        const int t = last + 1;
        const double d = r.plantDbh;
        dbh[t] = d;
        TreeSpec[t] = sp;
        CrownBase[t] = 0;
        X_pos[t] = (j % side + 0.5) * step;
        Y_pos[t] = (j / side + 0.5) * step;
        const double H = TreeHeight(*this, sp, d);
        CrownLength[t] = H;  // the crown reaches the ground
        nogro[t] = 0;
        NatMortFact[t] = 0;
        nused += 1;
        TreeID[t] = nused;
        basal = basal + BasalArea(d);
        CrownWidth[t] = CrownWidthOf(sp, d, static_cast<double>(t) * 10000 / SampleArea, basal * 10000 / SampleArea);
        last = t;
    }
    ntrees = last;
    return last - first + 1;
}
