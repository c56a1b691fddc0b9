// An ensemble run: every (record, replicate) unit of a run file simulated on a pool of worker
// threads, each unit from a fresh model state, the reports and rows written in unit order by
// one writing thread while the workers go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "cli/empty_thinnings.h"
#include "management/rule_checks.h"
#include "ensemble/ensemble_database.h"
#include "ensemble/report_sink.h"
#include "ensemble/run_records.h"
#include "ensemble/unit_list.h"
#include "ensemble/unit_run.h"
#include "ensemble/unit_stream.h"

class MpiSession;

struct EnsembleConfig {
    UnitSetup setup;                 ///< records, replicates, stream, seed, language and names
    int jobs = 1;
    ReportLayout layout = ReportLayout::Concatenated;
    std::string outputDir;
    size_t memoryBound = UnitStream::kDefaultBound;
    bool catchSignals = true;        ///< holds the stop signals (driver/stop_signals.h) while the units run
    // A shard of the run: only the units whose index is shardIndex modulo shardCount.
    size_t shardIndex = 0;
    size_t shardCount = 1;
    // The positions (in the shard's list of units) already written by an earlier run that
    // this one resumes: it starts at this position.
    size_t firstPosition = 0;
    std::vector<size_t> failedBefore;  ///< units before it that failed
    size_t consoleBytesBefore = 0;     ///< bytes of the console file's units before it
    // An MPI run (null: this process alone): this is rank 0, which hands out the units, computes
    // its share and writes everything; the other ranks call ServeEnsemble instead.
    const MpiSession* mpi = nullptr;
    EnsembleDatabase* database = nullptr;  ///< the database and CSV files (null: none)
    // Called from the workers after every simulated year and every finished unit.
    std::function<void()> onYear;
    std::function<void()> onUnit;
};

struct EnsembleOutcome {
    int status = 0;                  ///< 0 done, 1 a unit or a write failed, 128 + signal when interrupted
    UnitList list;                   ///< the run's units
    size_t written = 0;              ///< positions written: every unit before it, none after
    std::vector<size_t> failed;      ///< units whose run failed (written as far as they went), in order
    size_t peakHeldBytes = 0;        ///< most bytes of units waiting for the writer at once
    // The concatenated reports after the last unit written (ReportSink::KeptBytes).
    std::map<std::string, size_t> textBytes;
    size_t consoleBytes = 0;
    EnsembleNotes notes;             ///< what the written units noted
    RuleNotes ruleNotes;             ///< what their management rules did not do

    size_t Planned() const { return list.Count(); }
    size_t Unfinished() const { return list.Count() - written; }
};

// Runs every unit; `console` (null: quiet) gets the console lines, `errors` the failures.
EnsembleOutcome RunEnsemble(const EnsembleConfig& config, std::ostream* console, std::ostream& errors);

// An MPI rank other than 0: computes the units rank 0 hands out until it says stop.
void ServeEnsemble(const EnsembleConfig& config, const MpiSession& mpi);
