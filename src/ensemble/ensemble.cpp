#include "ensemble/ensemble.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "driver/run_session.h"
#include "driver/stop_signals.h"
#include "ensemble/mpi_pool.h"
#include "ensemble/worker_pool.h"
#include "state/model_state.h"
#include "state/stop_request.h"

EnsembleOutcome RunEnsemble(const EnsembleConfig& config, std::ostream* console, std::ostream& errors)
{
    EnsembleOutcome outcome;
    const UnitSetup& setup = config.setup;
    outcome.units = setup.records->records.size() * static_cast<size_t>(setup.replicates);

    std::optional<StopSignals> signals;
    if (config.catchSignals) signals.emplace();

    ReportSink sink(config.layout, config.outputDir, setup.names, setup.lang, setup.replicates, console, errors);
    const std::string openFailure = sink.Open();
    if (!openFailure.empty()) {
        errors << openFailure;
        outcome.status = 1;
        return outcome;
    }

    // The writer counts positions in the list of the run's units; `done` and `failed` name units.
    const std::vector<size_t> units = UnitsOfRun(outcome.units, config.shardIndex, config.shardCount);
    const auto position = [&](size_t unit) {
        return static_cast<size_t>(std::lower_bound(units.begin(), units.end(), unit) - units.begin());
    };
    std::mutex resultMutex;
    std::vector<char> done(outcome.units, 0);
    OrderedWriter writer(units.size(), [&](size_t at, UnitOutput& out) {
                             sink.Write(units[at], out);
                             outcome.notes.Add(UnitPlace(units[at], setup.replicates).first,
                                               out.seriesMonthsUsed, out.emptyThinnings);
                             outcome.ruleNotes.Add(UnitPlace(units[at], setup.replicates).first, out.ruleLines);
                             if (config.database != nullptr) {
                                 config.database->Write(units[at], out.rows, out.status == 0);
                                 if (out.status != 0) config.database->Failed(units[at], out.errors);
                             }
                         },
                         config.memoryBound);

    // Under MPI every rank runs config.jobs threads, so that rank 0 knows how many ask for units.
    const int jobs = config.mpi == nullptr && static_cast<size_t>(config.jobs) > units.size()
                         ? static_cast<int>(units.size())
                         : config.jobs;
    std::vector<std::unique_ptr<RunSession>> sessions;
    for (int w = 0; w < (jobs < 1 ? 1 : jobs); ++w) sessions.push_back(MakeWorkerSession());
    const std::function<void(const ModelState&)> onYear = [&](const ModelState&) {
        if (config.onYear) config.onYear();
    };
    const ComputeUnit compute = [&](size_t unit, int worker) {
        return RunUnit(setup, unit, *sessions[static_cast<size_t>(worker)], onYear);
    };
    const DeliverUnit deliver = [&](size_t unit, UnitOutput&& out) {
        {
            std::lock_guard lock(resultMutex);
            done[unit] = 1;
            if (out.status != 0) outcome.failed.push_back(unit);
        }
        writer.Finished(position(unit), std::move(out));
        if (config.onUnit) config.onUnit();
    };
    const auto stop = [] { return stop_request::Requested(); };
    if (config.mpi != nullptr) {
        RunMpiPool(*config.mpi, units, jobs, compute, deliver, stop);
    } else {
        RunPool(
            units.size(), jobs,
            [&](size_t at, int worker) {
                UnitOutput out = compute(units[at], worker);
                if (out.status < 128) deliver(units[at], std::move(out));  // an interrupted unit is left out
            },
            stop);
    }
    writer.Drain();
    // No record: the file's end record (or nothing) is read as the sequential run reads it, so
    // that the result files get their header lines and the console its lines, or the failure.
    int emptyRunStatus = 0;
    if (setup.records->records.empty() && !stop_request::Requested()) {
        UnitOutput out = RunUnit(setup, 0, *sessions.front(), onYear);
        emptyRunStatus = out.status;
        if (!out.errors.empty() && out.errors.back() != '\n') out.errors += '\n';
        sink.Write(0, out);
    }
    sessions.clear();

    for (size_t u : units) {
        if (!done[u]) outcome.unfinished.push_back(u);
    }
    std::sort(outcome.failed.begin(), outcome.failed.end());
    const std::string closeFailure = sink.Close();
    if (!closeFailure.empty()) errors << closeFailure;
    outcome.peakHeldBytes = writer.PeakHeldBytes();
    outcome.spooled = writer.Spooled();
    if (stop_request::Requested()) {
        outcome.status = 128 + stop_request::signal.load();
    } else if (!outcome.failed.empty() || !closeFailure.empty()) {
        outcome.status = 1;
    } else {
        outcome.status = emptyRunStatus;
    }
    return outcome;
}

std::vector<size_t> UnitsOfRun(size_t units, size_t shardIndex, size_t shardCount)
{
    std::vector<size_t> list;
    for (size_t u = shardIndex; u < units; u += shardCount) list.push_back(u);
    return list;
}

void ServeEnsemble(const EnsembleConfig& config, const MpiSession& mpi)
{
    std::optional<StopSignals> signals;
    if (config.catchSignals) signals.emplace();
    const int jobs = config.jobs < 1 ? 1 : config.jobs;
    std::vector<std::unique_ptr<RunSession>> sessions;
    for (int w = 0; w < jobs; ++w) sessions.push_back(MakeWorkerSession());
    const std::function<void(const ModelState&)> onYear = [](const ModelState&) {};
    ServeMpiUnits(mpi, jobs, [&](size_t unit, int worker) {
        return RunUnit(config.setup, unit, *sessions[static_cast<size_t>(worker)], onYear);
    });
}
