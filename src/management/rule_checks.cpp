// The lines about rules that cannot apply or did nothing.
#include "management/rule_checks.h"

#include <algorithm>
#include <cmath>

#include "management/management_file.h"
#include "state/catalogue.h"
#include "state/input_error.h"
#include "state/model_state.h"

namespace {

// The species a rule works on; empty for every species.
std::vector<int> RuleSpecies(const ManagementRule& r)
{
    // A planting rule names its one species apart from the `species` list, so that list is not
    // consulted here.
    if (r.form == RuleForm::plant) return {r.plantSpecies};
    // The species of a target_dbh rule are the first halves of its (species, limit) pairs; the
    // limits do not matter to the callers here.
    if (r.form == RuleForm::target_dbh) {
        std::vector<int> sp;
        for (const auto& [s, limit] : r.targetDbh) sp.push_back(s);
        return sp;
    }
    return r.species;
}

std::string Names(const std::vector<int>& species)
{
    std::string out;
    for (size_t k = 0; k < species.size(); ++k) out += (k == 0 ? "" : ", ") + SpeciesDisplayName(species[k]);
    return out;
}

// The arithmetic of Management() (management.cpp) that the checks before the run repeat: the
// trees a rule may take, counts per ha rounded to trees, and a tree's basal area.
bool RuleTakes(const ManagementRule& r, int sp, double d)
{
    // An empty list passes every species.
    if (!r.species.empty() && std::find(r.species.begin(), r.species.end(), sp) == r.species.end()) return false;
    // Both ends of the window count as inside: with a window of 10 to 20 cm, trees of exactly 10
    // and 20 cm are taken.
    return !r.window || (r.window->first <= d && d <= r.window->second);
}

// Rounds to the nearest whole tree, halves upward. On a 400 m2 plot, 60 per ha gives 2.4 and so 2
// trees, while 63 per ha gives 2.52 and so 3.
int TreesForPerHa(double perHa, double PlotArea) { return static_cast<int>(std::floor(perHa * PlotArea / 10000 + 0.5)); }

// Takes a diameter in cm and the plot area in hectares, not m2. A 20 cm tree has a radius of 0.1 m
// and a section of 0.0314 m2, which on 0.04 ha counts as 0.785 m2/ha.
double TreeBasalArea(double d, double PlotAreaHa)
{
    const double r = d / 100 * 0.5;
    return 3.14159 * (r * r) / PlotAreaHa;
}

// Whether the schedule includes year 0. A repeating schedule takes precedence over listed years,
// and a rule with only a condition gives false, since nothing fixes its year.
bool DueAtSetUp(const ManagementRule& r)
{
    if (r.when.every > 0) return r.when.from == 0;
    return std::find(r.when.years.begin(), r.when.years.end(), 0) != r.when.years.end();
}

bool OfPlot(const ManagementRule& r, int plot)
{
    return r.plots.empty() || std::find(r.plots.begin(), r.plots.end(), plot) != r.plots.end();
}

std::string Record(const RecordScope& rec)
{
    return "plot " + rec.plotname + " (number " + std::to_string(rec.plot) + ")";
}

}  // namespace

// Fills the plot name, area, capacity, diameters and initial trees of `scope` from the model
// state. The record's plot number, years and species flags are left as they are, although the
// checks below read them too, so the caller has to set them.
void StandLimits(const ModelState& st, RecordScope& scope)
{
    scope.plotname = st.plotname;
    scope.plotArea = st.PlotArea;
    scope.capacity = std::min(st.nmax, kMaxTrees);
    // Indexed by catalogue number from 1, with slot 0 unused. Refilling with zeros also clears
    // what an earlier call left.
    scope.largestDbh.assign(kCatalogueSpecies + 1, 0.0);
    for (int k = 1; k <= st.nspec && k <= kCatalogueSpecies; ++k) scope.largestDbh[k] = st.DbhMax[k];
    scope.setUp = st.initmode != 0;
    scope.initialTrees.clear();
    // Without a set-up there are no initial trees to list, and the largest diameters stay at the
    // species' DbhMax.
    if (!scope.setUp) return;
    for (int i = 1; i <= st.ntrees; ++i) {
        const int sp = st.TreeSpec[i];
        if (sp < 1 || sp > kCatalogueSpecies) continue;
        // An initial tree may already be thicker than its species' DbhMax; the limit must then
        // rise to it, or the highest possible basal area would come out too low.
        scope.largestDbh[sp] = std::max(scope.largestDbh[sp], st.dbh[i]);
        scope.initialTrees.emplace_back(sp, st.dbh[i]);
    }
}

// Tests each residual against what a plot could hold at the very most, then, for a rule due in
// year 0, against the trees present at the set-up. Each rule gives at most one message, for the
// first record that fails; an empty result means no fault was found.
std::string ResidualAboveStandLines(const ManagementPlan& plan, const std::vector<RecordScope>& records)
{
    std::string out;
    for (size_t k = 0; k < plan.rules.size(); ++k) {
        const ManagementRule& r = plan.rules[k];
        if (r.residualKey.empty()) continue;
        // Decides the unit of the whole comparison: trees per hectare when true, basal area in
        // m2/ha otherwise.
        const bool stems = r.amount == CutAmount::residual_stems || r.form == RuleForm::seed_trees;
        const double value = r.form == RuleForm::seed_trees ? r.seedTreesPerHa : r.amountValue;
        const std::string head = "\n Error in management file " + plan.fileName + ": line " +
                                 std::to_string(r.residualLine) + ": rule '" + r.name + "': key " + r.residualKey +
                                 " is " + FormatText("%g", value) + ", ";
        for (const RecordScope& rec : records) {
            // The area is a divisor below, so a record without a positive one is passed over.
            if (!OfPlot(r, rec.plot) || rec.plotArea <= 0) continue;
            const double areaHa = rec.plotArea / 10000;
            // The largest tree of a species the rule may take: its DbhMax, an initial tree or a
            // planted stem, within the window.
            double largest = 0;
            for (int sp = 1; sp < static_cast<int>(rec.largestDbh.size()); ++sp) {
                if (!r.species.empty() && std::find(r.species.begin(), r.species.end(), sp) == r.species.end()) continue;
                // The size test guards the index, as `species` may be shorter than `largestDbh`.
                const bool held = static_cast<size_t>(sp) < rec.species.size() && rec.species[sp];
                double d = held ? rec.largestDbh[sp] : 0;
                // Planting can bring in a species the record does not hold, or stems thicker than
                // its limit, so every planting rule for this plot counts here, whatever its place
                // in the file.
                for (const ManagementRule& p : plan.rules) {
                    if (p.form == RuleForm::plant && p.plantSpecies == sp && OfPlot(p, rec.plot)) d = std::max(d, p.plantDbh);
                }
                if (r.window) d = std::min(d, r.window->second);
                largest = std::max(largest, d);
            }
            if (largest <= 0) continue;  // none of its species here: a rule that can never apply
            std::string fault;
            if (stems) {
                const int keep = TreesForPerHa(value, rec.plotArea);
                // Equality is a fault too: if 50 trees are to stay on a plot that holds 50 at
                // most, none is ever left over to cut.
                if (keep >= rec.capacity) {
                    fault = FormatText("which keeps %d trees%s on the plot of %g m2: at or above the %d trees (%g "
                                       "per ha) that ",
                                       keep, r.form == RuleForm::seed_trees ? " of each species" : "", rec.plotArea,
                                       rec.capacity, rec.capacity / areaHa) +
                            Record(rec) + " can hold at once; the rule could never remove a tree there";
                }
            } else {
                // An upper bound: every place on the plot filled with a tree of the largest size.
                // With 50 places on 0.04 ha and 40 cm trees, each counts 3.14 m2/ha, so a residual
                // of 157.08 m2/ha or more is refused.
                const double most = rec.capacity * TreeBasalArea(largest, areaHa);
                if (value >= most) {
                    fault = FormatText("at or above the %.2f m2/ha of %d trees of %g cm: as many trees as ", most,
                                       rec.capacity, largest) +
                            Record(rec) + " holds at once, as large as the species the rule may take grow there; the "
                                          "rule could never remove a tree there";
                }
            }
            // Reached only when the capacity test found nothing, so the more general fault is the
            // one reported.
            if (fault.empty() && rec.setUp && DueAtSetUp(r)) {
                // At the set-up: the initial trees it may take, and the stems planted before it that
                // year; seed trees are kept per species, so the most numerous species counts.
                std::vector<int> count(kCatalogueSpecies + 1, 0);
                double ba = 0;
                const auto add = [&](int sp, double d, int n) {
                    if (!RuleTakes(r, sp, d)) return;
                    count[static_cast<size_t>(sp)] += n;
                    ba += n * TreeBasalArea(d, areaHa);
                };
                for (const auto& [sp, d] : rec.initialTrees) add(sp, d, 1);
                // Only rules written above this one are counted, so moving a planting rule in the
                // file can change the result.
                for (size_t j = 0; j < k; ++j) {
                    const ManagementRule& p = plan.rules[j];
                    // The catalogue limit keeps the species number within `count`, which `add`
                    // indexes without a check of its own.
                    if (p.form == RuleForm::plant && DueAtSetUp(p) && OfPlot(p, rec.plot) && p.plantSpecies <= kCatalogueSpecies) {
                        add(p.plantSpecies, p.plantDbh, TreesForPerHa(p.plantPerHa, rec.plotArea));
                    }
                }
                int n = 0;
                // With 8 trees of one species and 5 of another, a seed-tree rule compares with 8,
                // any other rule with 13.
                for (int c : count) n = r.form == RuleForm::seed_trees ? std::max(n, c) : n + c;
                // Stems are compared as whole trees after rounding, as the cut counts them, and
                // basal area as it stands. A residual equal to the stock leaves nothing to remove
                // and so counts as a fault.
                if (stems ? TreesForPerHa(value, rec.plotArea) >= n : value >= ba) {
                    fault = (stems ? FormatText("at or above the %g stems per ha", n / areaHa)
                                   : FormatText("at or above the %.2f m2/ha", ba)) +
                            (r.form == RuleForm::seed_trees ? " of the most numerous species" : "") +
                            " that the trees it may take hold at the set-up (year 0) of " + Record(rec) +
                            "; the rule would remove nothing there";
                }
            }
            if (!fault.empty()) {
                out += head + fault;
                break;  // one record is enough to tell
            }
        }
    }
    // Each message starts with its own line break, so only the last needs one after it.
    return out.empty() ? out : out + "\n";
}

// Tests plot numbers, then species, then the first year, and stops at the first that fails, so a
// rule gives one line at most.
std::string NeverApplyingRuleLines(const ManagementPlan& plan, const std::vector<RecordScope>& records)
{
    std::string out;
    for (const ManagementRule& r : plan.rules) {
        const std::string head = plan.fileName + ": rule '" + r.name + "' can never apply: ";
        // The records of its plots.
        std::vector<RecordScope> mine;
        for (const RecordScope& rec : records) {
            if (r.plots.empty() || std::find(r.plots.begin(), r.plots.end(), rec.plot) != r.plots.end()) {
                mine.push_back(rec);
            }
        }
        if (mine.empty() && !r.plots.empty()) {
            out += head + "no record of the run file has its plot numbers\n";
            continue;
        }
        // Stays at -1 when no record matches; such a rule is reported by the species test below
        // before the year is compared.
        int lastYear = -1;
        for (const RecordScope& rec : mine) lastYear = std::max(lastYear, rec.years);
        const std::vector<int> species = RuleSpecies(r);
        // A rule for every species needs only one matching record; otherwise one of its species
        // must be held by at least one of them.
        bool held = species.empty() && !mine.empty();
        for (const RecordScope& rec : mine) {
            for (int sp : species) held = held || (static_cast<size_t>(sp) < rec.species.size() && rec.species[sp]);
        }
        if (!held) {
            out += head + "no record of the run file holds " +
                   (species.empty() ? std::string("a tree") : Names(species)) + "\n";
            continue;
        }
        // The earliest year the schedule allows; `from` replaces the listed years when the rule
        // repeats.
        int first = 0;
        if (!r.when.years.empty()) first = *std::min_element(r.when.years.begin(), r.when.years.end());
        if (r.when.every > 0) first = r.when.from;
        // A conditional rule is left out, since its condition and not a fixed year decides when it
        // applies. A first year equal to the last simulated year is still in time.
        if (!r.when.condition && first > lastYear) {
            out += head + "its first year " + std::to_string(first) + " comes after the last year simulated (" +
                   std::to_string(lastYear) + ")\n";
        }
    }
    return out;
}

// Splits `lines` at line breaks and counts each line per record. `Lines` prints these counts as
// replicates, so one call should carry the lines of one replicate, without repeats. A closing line
// break adds no empty line.
void RuleNotes::Add(size_t record, const std::string& lines)
{
    size_t from = 0;
    while (from < lines.size()) {
        const size_t end = lines.find('\n', from);
        const std::string line = lines.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? lines.size() : end + 1;
        // Matching needs both the record and the exact text, so a line that differs in a single
        // figure gets an entry of its own. New entries go at the end, which keeps the order of
        // first appearance.
        const auto at = std::find_if(seen_.begin(), seen_.end(),
                                     [&](const Seen& s) { return s.record == record && s.line == line; });
        if (at != seen_.end()) {
            at->units += 1;
        } else {
            seen_.push_back({record, line, 1});
        }
    }
}

// With a single replicate the lines come out bare. Otherwise each gets its record, counted from 1,
// and its share, as in "(in 3 of 10 replicates)".
std::string RuleNotes::Lines(int replicates) const
{
    std::string out;
    for (const Seen& s : seen_) {
        if (replicates == 1) {
            out += s.line + "\n";
        } else {
            out += "Record " + std::to_string(s.record + 1) + ": " + s.line + " (in " + std::to_string(s.units) +
                   " of " + std::to_string(replicates) + " replicates)\n";
        }
    }
    return out;
}

// Works in two passes: first, per record, the years in which a rule removed nothing; then, over
// all records together, the rules that found no tree or never came due.
std::string RuleOutcomeLines(const ManagementPlan& plan, const std::vector<RecordRules>& outcomes,
                             const std::vector<EmptyRule>& empty)
{
    std::string out;
    for (const RecordRules& rec : outcomes) {
        for (size_t k = 0; k < plan.rules.size(); ++k) {
            std::string years;
            int count = 0;
            for (const EmptyRule& e : empty) {
                // Entries are matched to a record by plot number, not by its position in
                // `outcomes`.
                if (e.plot != rec.plot || e.rule != static_cast<int>(k)) continue;
                years += (count++ == 0 ? "" : ", ") + std::to_string(e.year);
            }
            if (count > 0) {
                // A rule that leaves a residual removes nothing exactly when the trees it may take
                // hold no more than it.
                const ManagementRule& r = plan.rules[k];
                const std::string why =
                    r.residualKey.empty() ? ""
                    : r.amount == CutAmount::residual_basal_area && r.form == RuleForm::cut
                        ? FormatText(": the trees it may take held no more than its residual of %g m2/ha", r.amountValue)
                        : FormatText(": the trees it may take were no more than its residual of %g stems per ha%s",
                                     r.form == RuleForm::seed_trees ? r.seedTreesPerHa : r.amountValue,
                                     r.form == RuleForm::seed_trees ? " of each species" : "");
                out += "Management rule '" + r.name + "' removed nothing in plot " + rec.plotname + " (number " +
                       std::to_string(rec.plot) + "), " + (count == 1 ? "year " : "years ") + years + why + "\n";
            }
        }
    }
    for (size_t k = 0; k < plan.rules.size(); ++k) {
        // Only the records of its plots count for a rule that names plots.
        const std::vector<int>& plots = plan.rules[k].plots;
        // These gather over all the rule's records, so one application or one matching tree in any
        // of them is enough to silence the line.
        bool applied = false, seen = false, any = false;
        for (const RecordRules& rec : outcomes) {
            if (k >= rec.rules.size()) continue;
            if (!plots.empty() && std::find(plots.begin(), plots.end(), rec.plot) == plots.end()) continue;
            any = true;
            applied = applied || rec.rules[k].applications > 0;
            seen = seen || rec.rules[k].treeSeen;
        }
        // When no record counts for the rule, nothing is known of it and no line is written.
        if (!any) continue;
        // Tested before `applied`, because the lack of a fitting tree explains more than the rule
        // not coming due.
        if (!seen) {
            out += "Management rule '" + plan.rules[k].name +
                   "' could never apply: no tree within its species and diameter window in any year\n";
        } else if (!applied) {
            out += "Management rule '" + plan.rules[k].name + "' never came due\n";
        }
    }
    return out;
}
