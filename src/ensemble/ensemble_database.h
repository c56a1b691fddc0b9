// The database and CSV files of an ensemble: one export for the whole run, the rows of every
// unit passed on in unit order (replicate column filled), and after the last replicate of each
// record the ensemble_stand rows summarising its stand over the replicates.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ensemble/buffered_rows.h"
#include "ensemble/ensemble_stand_rows.h"
#include "export/run_export.h"

class EnsembleDatabase {
public:
    // `whole`: the run's export, opened and finished by the caller.
    EnsembleDatabase(RunExport& whole, int replicates);

    // A unit's rows, in unit order; `complete`: the unit ran to its end (only complete units
    // enter the summaries).
    void Write(size_t unit, const std::vector<BufferedRow>& rows, bool complete);
    // A unit whose run failed, with its failure lines: named in the run row.
    void Failed(size_t unit, const std::string& message);
    // Summarises the last record and commits; the caller then finishes the export.
    void Close();

private:
    void SummariseRecord();

    RunExport* whole_;
    int replicates_;
    std::int64_t record_ = 0;                                  ///< record being gathered (from 1)
    std::vector<ReplicateStand> gathered_;                     ///< one stand per complete replicate
    std::vector<std::pair<size_t, std::string>> failed_;       ///< failed units and their messages
};
