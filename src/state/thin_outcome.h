// What an intervention record that applied to the plot and year and was written in the run's
// language did when it removed no tree, kept for the command line to report after the run.
#pragma once

#include <string>

struct EmptyThinning {
    // Why the record removed nothing.
    enum class Cause {
        kNoTreeOfSpecies,  ///< no tree of its species on the plot
        kNoTreeInWindow,   ///< mode 2: no tree of its species within lower..upper
        kNoShare,          ///< a percent of 0 or less
        kFirstTreeTooLarge ///< the first tree in its order already holds more than the share
    };
    int plot = 0;
    int year = 0;
    std::string name;  ///< species name as the file gives it
    int percent = 0;
    int mode = 0;
    int order = 0;
    float lower = 0;
    float upper = 0;
    Cause cause = Cause::kNoTreeOfSpecies;
    float firstDbh = 0;  ///< kFirstTreeTooLarge: diameter of that first tree, cm
};
