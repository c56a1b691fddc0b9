// The species of one plot record of a run file, as a library's rows: the tokens of its species
// lines, exactly as written.
#pragma once

#include <string>
#include <vector>

#include "taxon_library/taxon_library.h"

struct RecordSpecies {
    std::string plotname;
    int plotnum = 0;
    std::vector<LibrarySpecies> species;  ///< species lines 1..nspec; `line`: the run file's line
    std::string problem;                  ///< why nothing was found ("" when found)
};

// The species lines of record `record` (1 = the first of the file) of a run file's bytes. The
// run file is taken to be one the run's reader accepts (check it first): this walks the
// records' tokens only as far as needed. `problem` says when the file holds fewer records.
RecordSpecies SpeciesOfRecord(const std::string& runText, int record);
