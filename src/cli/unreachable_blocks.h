// The intervention blocks that can never apply in a run: a block for a plot number no record
// has, or for a year past the end of every record of its plot, and a record of a block naming a
// species that no record of its plot can hold. Both pass the file's own check and would remove
// nothing without a word.
#pragma once

#include "management/rule_checks.h"

#include <string>
#include <vector>

class ModelState;

// What a record offers an intervention block.
struct RecordReach {
    int plot = 0;
    int firstYear = 0;           ///< 0 (its set-up), or 1 for a record from bare ground (no set-up thinning)
    int years = 0;               ///< its last simulated year
    std::vector<bool> species;   ///< by catalogue number: the record can hold a tree of it
    RecordScope stand;           ///< the same and the most its stand can hold, for the management rules
};

// The reach of the record `st` has read: a species can hold a tree when the record has a line
// for it and it either seeds in (Seeds above 0) or an initial tree belongs to it.
RecordReach ReachOf(const ModelState& st);

// The same reach as the management rules' checks take it.
std::vector<RecordScope> ScopesOf(const std::vector<RecordReach>& records);

// One line for every block of the intervention file's bytes `text` (named `name`) that can
// never apply to `records`, and for every record of a block that applies whose species none of
// them can hold, each ended by a line feed: "" when every block can apply. `lang` is the run's
// language for the species names (0: either language).
std::string UnreachableBlockLines(const std::string& name, const std::string& text,
                                  const std::vector<RecordReach>& records, int lang);
