// The lines about rules that cannot apply or did nothing.
#include "management/rule_checks.h"

#include <algorithm>

#include "management/management_file.h"

namespace {

// The species a rule works on; empty for every species.
std::vector<int> RuleSpecies(const ManagementRule& r)
{
    if (r.form == RuleForm::plant) return {r.plantSpecies};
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

}  // namespace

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
        int lastYear = -1;
        for (const RecordScope& rec : mine) lastYear = std::max(lastYear, rec.years);
        const std::vector<int> species = RuleSpecies(r);
        bool held = species.empty() && !mine.empty();
        for (const RecordScope& rec : mine) {
            for (int sp : species) held = held || (static_cast<size_t>(sp) < rec.species.size() && rec.species[sp]);
        }
        if (!held) {
            out += head + "no record of the run file holds " +
                   (species.empty() ? std::string("a tree") : Names(species)) + "\n";
            continue;
        }
        int first = 0;
        if (!r.when.years.empty()) first = *std::min_element(r.when.years.begin(), r.when.years.end());
        if (r.when.every > 0) first = r.when.from;
        if (!r.when.condition && first > lastYear) {
            out += head + "its first year " + std::to_string(first) + " comes after the last year simulated (" +
                   std::to_string(lastYear) + ")\n";
        }
    }
    return out;
}

void RuleNotes::Add(size_t record, const std::string& lines)
{
    size_t from = 0;
    while (from < lines.size()) {
        const size_t end = lines.find('\n', from);
        const std::string line = lines.substr(from, end == std::string::npos ? std::string::npos : end - from);
        from = end == std::string::npos ? lines.size() : end + 1;
        const auto at = std::find_if(seen_.begin(), seen_.end(),
                                     [&](const Seen& s) { return s.record == record && s.line == line; });
        if (at != seen_.end()) {
            at->units += 1;
        } else {
            seen_.push_back({record, line, 1});
        }
    }
}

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

std::string RuleOutcomeLines(const ManagementPlan& plan, const std::vector<RecordRules>& outcomes,
                             const std::vector<EmptyRule>& empty)
{
    std::string out;
    for (const RecordRules& rec : outcomes) {
        for (size_t k = 0; k < plan.rules.size(); ++k) {
            std::string years;
            int count = 0;
            for (const EmptyRule& e : empty) {
                if (e.plot != rec.plot || e.rule != static_cast<int>(k)) continue;
                years += (count++ == 0 ? "" : ", ") + std::to_string(e.year);
            }
            if (count > 0) {
                out += "Management rule '" + plan.rules[k].name + "' removed nothing in plot " + rec.plotname +
                       " (number " + std::to_string(rec.plot) + "), " + (count == 1 ? "year " : "years ") + years + "\n";
            }
        }
    }
    for (size_t k = 0; k < plan.rules.size(); ++k) {
        // Only the records of its plots count for a rule that names plots.
        const std::vector<int>& plots = plan.rules[k].plots;
        bool applied = false, seen = false, any = false;
        for (const RecordRules& rec : outcomes) {
            if (k >= rec.rules.size()) continue;
            if (!plots.empty() && std::find(plots.begin(), plots.end(), rec.plot) == plots.end()) continue;
            any = true;
            applied = applied || rec.rules[k].applications > 0;
            seen = seen || rec.rules[k].treeSeen;
        }
        if (!any) continue;
        if (!seen) {
            out += "Management rule '" + plan.rules[k].name +
                   "' could never apply: no tree within its species and diameter window in any year\n";
        } else if (!applied) {
            out += "Management rule '" + plan.rules[k].name + "' never came due\n";
        }
    }
    return out;
}
