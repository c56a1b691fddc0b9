// The database and CSV files of an ensemble: one export for the whole run, the rows of every
// unit passed on in unit order as they come (replicate column filled), and after the last
// replicate of each record the ensemble_stand rows summarising its stand over the replicates.
// A unit's rows are taken back when it does not end; the rows are committed at the end of a
// unit, about once a second, so that the files always hold whole units.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ensemble/ensemble_stand_rows.h"
#include "ensemble/unit_rows.h"
#include "export/run_export.h"

class EnsembleDatabase {
public:
    // `whole`: the run's export, opened and finished by the caller.
    EnsembleDatabase(RunExport& whole, int replicates);

    // A unit's rows, in unit order: Start, its chunks, then End (`complete`: the unit ran to its
    // end, only complete units enter the summaries) or Abandon.
    void Start(size_t unit);
    void Rows(const RowChunk& rows);
    void End(size_t unit, bool complete);
    void Abandon();
    // A unit whose run failed, with its failure lines: named in the run row.
    void Failed(size_t unit, const std::string& message);
    // The failed units of the run this one resumes (the run row's list), those before
    // `firstUnit`.
    void FailedBefore(const std::string& json, size_t firstUnit);
    // Commits; the caller then finishes the export. The summary of a record whose replicates
    // were not all written is left out.
    void Close();
    // Units whose End is committed (counted from the first Start).
    size_t CommittedUnits() const { return committed_; }
    // A sweep of `records` records per design row: unit u's record (UnitPlace) is
    // row * records + record, and the summaries and failed units name both.
    void SetSweepRecords(size_t records) { sweepRecords_ = records; }
    // Called after every commit.
    void OnCommit(std::function<void()> call) { onCommit_ = std::move(call); }

private:
    void Commit();

    void SummariseRecord();

    RunExport* whole_;
    int replicates_;
    size_t sweepRecords_ = 0;               ///< records per design row of a sweep (0: not a sweep)
    std::int64_t record_ = 0;               ///< record being gathered (from 1)
    // A stand row's values for the summary, held compact: a record's replicates are many.
    struct StandEntry {
        int year;
        int species;
        double basalArea;  ///< m2/ha
        double stems;      ///< stems per ha
    };
    static void GatherStand(std::string_view rows, std::vector<StandEntry>& stand);

    std::vector<std::vector<StandEntry>> gathered_;  ///< by complete replicate, in year order
    std::vector<StandEntry> current_;                ///< the stand of the unit being written
    std::chrono::steady_clock::time_point lastCommit_{};
    std::function<void()> onCommit_;
    size_t ended_ = 0;
    size_t committed_ = 0;
    std::vector<std::pair<size_t, std::string>> failed_;  ///< failed units and their messages
};
