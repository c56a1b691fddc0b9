// An ensemble run: every (record, replicate) unit of a run file simulated on a pool of worker
// threads, each unit from a fresh model state, the reports written in unit order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/empty_thinnings.h"
#include "management/rule_checks.h"
#include "ensemble/ensemble_database.h"
#include "ensemble/ordered_writer.h"
#include "ensemble/report_sink.h"
#include "ensemble/run_records.h"
#include "ensemble/unit_run.h"

class MpiSession;

struct EnsembleConfig {
    UnitSetup setup;                 ///< records, replicates, stream, seed, language and names
    int jobs = 1;
    ReportLayout layout = ReportLayout::Concatenated;
    std::string outputDir;
    size_t memoryBound = OrderedWriter::kDefaultBound;
    bool catchSignals = true;        ///< holds the stop signals (driver/stop_signals.h) while the units run
    // A shard of the run: only the units whose index is shardIndex modulo shardCount.
    size_t shardIndex = 0;
    size_t shardCount = 1;
    // An MPI run (null: this process alone): this is rank 0, which hands out the units, computes
    // its share and writes everything; the other ranks call ServeEnsemble instead.
    const MpiSession* mpi = nullptr;
    EnsembleDatabase* database = nullptr;  ///< the database and CSV files (null: none)
    // Called from the workers after every simulated year and every finished unit.
    std::function<void()> onYear;
    std::function<void()> onUnit;
};

struct EnsembleOutcome {
    int status = 0;                  ///< 0 done, 1 a unit failed, 128 + signal when interrupted
    size_t units = 0;
    std::vector<size_t> unfinished;  ///< units left out (interrupted or never started)
    std::vector<size_t> failed;      ///< units whose run failed (written as far as they went)
    size_t peakHeldBytes = 0;        ///< most bytes of finished units waiting in memory at once
    size_t spooled = 0;              ///< finished units that waited in a temporary file
    EnsembleNotes notes;             ///< what the written units noted
    RuleNotes ruleNotes;             ///< what their management rules did not do
};

// Runs every unit; `console` (null: quiet) gets the console lines, `errors` the failures.
EnsembleOutcome RunEnsemble(const EnsembleConfig& config, std::ostream* console, std::ostream& errors);

// The units of the run (all of them, or the shard's), in unit order.
std::vector<size_t> UnitsOfRun(size_t units, size_t shardIndex, size_t shardCount);

// An MPI rank other than 0: computes the units rank 0 hands out until it says stop.
void ServeEnsemble(const EnsembleConfig& config, const MpiSession& mpi);
