// The plot records of a run file, each as its own bytes, so that every unit of an ensemble can
// be simulated as if its record were the only one of its run file.
#pragma once

#include <string>
#include <vector>

#include "cli/unreachable_blocks.h"

struct RunRecords {
    // Bytes of record k (from the first byte after the previous record through the character
    // the run drops after it), in run-file order.
    std::vector<std::string> records;
    std::vector<int> firstLines;   ///< line of the run file where each record's bytes begin
    std::vector<int> years;        ///< years each record simulates
    std::vector<double> plotAreas; ///< plot area of each record, m2
    std::vector<RecordReach> reach;  ///< what each record offers the intervention blocks
    // What follows the last record: the end record and anything after it ("" at the end of
    // the file).
    std::string tail;
    // The console line of the first record that cannot be read ("" when every one can).
    std::string failure;
    bool interrupted = false;      ///< a stop was asked for while the records were read

    // The run-file text of record k (0-based) alone: its bytes, then the tail. Line feeds in
    // front keep the record on its lines of the whole file, so messages name the same lines.
    std::string TextOf(size_t k) const;
};

// Reads every record of `text` with the run file's reader (nothing is written or set up);
// `runFileName` is used in messages only.
RunRecords SplitRecords(const std::string& text, const std::string& runFileName);
