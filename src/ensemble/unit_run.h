// One unit of an ensemble: a (record, replicate) pair simulated from a fresh model state over
// the run-file text of its record alone, every report written into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ensemble/unit_rows.h"
#include "ensemble/run_records.h"
#include "export/export_options.h"
#include "state/thin_outcome.h"

class ModelState;
struct RunSession;
struct SweepUnits;

// What every unit of a run shares.
struct UnitSetup {
    const RunRecords* records = nullptr;
    int replicates = 1;
    bool useMt = false;          ///< uniforms from std::mt19937_64 instead of ran2
    std::uint64_t seed = 1;
    int lang = 1;
    bool keepReports = true;     ///< false: every report is written to /dev/null
    // The seven names of the run, in the protocol's order (run file, tree list, basal area, size
    // classes, plot list, plot notes, intervention file or "######").
    std::vector<std::string> names;
    // The run's output directory: the reports are named as if written there (a unit writes
    // them into memory), so that a report over an input is refused as in a sequential run.
    std::string outputDir;
    // The intervention file's copy, read once for the run (none: the file is read).
    std::optional<std::string> thinText;
    // Sets up what every record of the run shares on a unit's fresh state (weather series and
    // trends, the management rules), before its run.
    std::function<void(ModelState&)> prepare;
    // The database and CSV tables asked for (null: none) and the forms their rows are made in.
    const ExportOptions* exports = nullptr;
    RowForms forms;
    std::string csvRunIdField;  ///< the run's key and a comma ("" under MPI's other ranks)
    const SweepUnits* sweep = nullptr;  ///< a sweep's design rows (ensemble/sweep_units.h; null: none)
};

// Record (0-based) and replicate (0-based) of unit `unit`: replicates inner.
inline std::pair<size_t, int> UnitPlace(size_t unit, int replicates)
{
    return {unit / static_cast<size_t>(replicates), static_cast<int>(unit % static_cast<size_t>(replicates))};
}

struct UnitOutput {
    // Every report by the path it was opened with, in the order the run creates them.
    std::vector<std::pair<std::string, std::string>> files;
    std::string console;         ///< console lines, as a run alone would show them
    std::string errors;          ///< failure lines
    std::vector<RowChunk> chunks;  ///< its database and CSV rows not handed on yet, in order
    int status = 0;              ///< the run's exit status (128 + signal when interrupted)
    long long seriesMonthsUsed = 0;             ///< months of the weather series the unit used
    std::vector<EmptyThinning> emptyThinnings;  ///< its intervention records that removed nothing
    std::string ruleLines;       ///< what its management rules did not do (RuleOutcomeLines)
    std::string summary;         ///< a sweep's --summary cells, each after a comma ("" without)

    size_t Bytes() const;
};

// A worker's run session, kept from one unit to the next so that its model state's memory is
// reused (a fresh allocation of tens of megabytes costs more than zeroing it in place).
std::unique_ptr<RunSession> MakeWorkerSession();

// Simulates unit `unit` on the worker's session, whose state is first reset to a fresh one.
// `onYear` is called after every simulated year; `onRows` (null: every row stays in the
// output) takes the rows of whole years as they come.
UnitOutput RunUnit(const UnitSetup& setup, size_t unit, RunSession& session,
                   const std::function<void(const ModelState&)>& onYear,
                   const std::function<void(RowChunk&&)>& onRows = nullptr);
