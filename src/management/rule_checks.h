// What the command line says about management rules: before a run (and in `quarn check`),
// the rules that can never apply to the records of the run file; after it, the rules that
// removed nothing in a year and those that never found a tree to take.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "management/management_rules.h"

// What a record of the run file can offer a rule: its plot, its last year and, by catalogue
// number, whether it can hold a tree of the species; and the most its stand can hold: the
// trees its plot holds at once, and the largest diameter a tree of each species reaches.
struct RecordScope {
    int plot = 0;
    int years = 0;
    std::vector<bool> species;
    std::string plotname;
    double plotArea = 0;            ///< m2
    int capacity = 0;               ///< most trees on the plot at once: nmax, at most the tables' 10000
    std::vector<double> largestDbh; ///< by catalogue number, cm: DbhMax, or a larger initial tree's
    bool setUp = false;             ///< the rules apply at its set-up (year 0): it starts from a tree list
    std::vector<std::pair<int, double>> initialTrees;  ///< catalogue species and dbh (cm) of each
};

// One line per rule of `plan` that can apply to none of `records`: its species (or the
// species it plants) absent from every record, or every year it names past the last year
// simulated. "" when every rule can apply.
std::string NeverApplyingRuleLines(const ManagementPlan& plan, const std::vector<RecordScope>& records);

class ModelState;

// Fills the limits of `scope` from the record `st` has just read (and set up): its plot, its
// capacity, the largest diameters of its species and its initial trees.
void StandLimits(const ModelState& st, RecordScope& scope);

// The rules whose residual lies at or above what the stand of a record they apply to can hold
// when they apply, so that they could never remove a tree there: a residual of stems (or of
// seed trees per species) at or above the trees the plot holds at once; a residual basal area
// at or above that of as many trees as the plot holds, each of the largest diameter the
// species it may take reach (DbhMax, a larger initial tree or a planted stem); and, at the
// set-up of a record that starts from a tree list (year 0), a residual at or above what its
// initial trees (and the stems rules plant before it that year) hold of the trees the rule
// may take. One error line each, naming the file, line, rule, key, value and record, in the
// form of the reader's; "" when there is none. Whether a residual lies above the stand in a
// later year depends on the growth: such an application removes nothing and is listed after
// the run (RuleOutcomeLines).
std::string ResidualAboveStandLines(const ManagementPlan& plan, const std::vector<RecordScope>& records);

// After a run: one line per rule and record for the applications that removed and planted
// nothing (with their years), and one per rule that never applied or whose species and
// diameter window held no tree in any year of any record.
std::string RuleOutcomeLines(const ManagementPlan& plan, const std::vector<RecordRules>& outcomes,
                             const std::vector<EmptyRule>& empty);

// The RuleOutcomeLines of the units of an ensemble, gathered in unit order: with one replicate,
// the lines as the units gave them; with more, each distinct line of a record once, naming the
// record (from 1) and ending with the replicates that gave it: "Record 2: Management rule 'x'
// removed nothing in plot P (number 2), year 60 (in 12 of 50 replicates)".
class RuleNotes {
public:
    void Add(size_t record, const std::string& lines);
    std::string Lines(int replicates) const;

private:
    struct Seen {
        size_t record;
        std::string line;
        int units;
    };
    std::vector<Seen> seen_;
};
