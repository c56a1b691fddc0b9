// The lines a plot record gives at reading: the plot header and species table in Echo.txt and
// Print.txt, the plot-list and plot-note lines and the console lines. Written from the record
// alone, for the parts read: a record that failed part way gets exactly the lines its parts
// give, so that the reports end where the reading stopped.
#pragma once

#include <cstdio>
#include <iosfwd>

#include "run_file/plot_record.h"

struct RecordLineFiles {
    std::FILE* echo = nullptr;      ///< Echo.txt
    std::FILE* print = nullptr;     ///< Print.txt
    std::FILE* plotList = nullptr;  ///< the plot list
    std::FILE* plotNote = nullptr;  ///< the plot notes
    std::ostream* console = nullptr;  ///< console lines, flushed at once; none when null
};

void WriteRecordLines(const RecordLineFiles& files, const PlotRecord& rec);
