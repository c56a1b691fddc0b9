// What the command line says about management rules: before a run (and in `quarn check`),
// the rules that can never apply to the records of the run file; after it, the rules that
// removed nothing in a year and those that never found a tree to take.
#pragma once

#include <string>
#include <vector>

#include "management/management_rules.h"

// What a record of the run file can offer a rule: its plot, its last year and, by catalogue
// number, whether it can hold a tree of the species.
struct RecordScope {
    int plot = 0;
    int years = 0;
    std::vector<bool> species;
};

// One line per rule of `plan` that can apply to none of `records`: its species (or the
// species it plants) absent from every record, or every year it names past the last year
// simulated. "" when every rule can apply.
std::string NeverApplyingRuleLines(const ManagementPlan& plan, const std::vector<RecordScope>& records);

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
