/*
 * Computes the units of an ensemble on worker threads, and under MPI on other ranks too, while one
 * stream passes their output on by list position. Each unit runs in its worker's session; its rows
 * and then its finished output go to the stream, whose callbacks feed the database and the report
 * sink. Once the pool returns, the stream is closed first, then the database, then the sink, and
 * the status is settled from what they report.
 */
#include "ensemble/ensemble.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "driver/run_session.h"
#include "driver/stop_signals.h"
#include "ensemble/mpi_pool.h"
#include "ensemble/sweep_units.h"
#include "ensemble/worker_pool.h"
#include "state/input_error.h"
#include "state/model_state.h"
#include "state/stop_request.h"

EnsembleOutcome RunEnsemble(const EnsembleConfig& config, std::ostream* console, std::ostream& errors)
{
    EnsembleOutcome outcome;
    const UnitSetup& setup = config.setup;
    const size_t designRows = setup.sweep != nullptr ? setup.sweep->rows : 1;  // a sweep runs every record per design row
    // Three design rows, four records and five replicates make 3 * 4 * 5 = 60 units; the shard
    // index and count then choose this run's part of them.
    outcome.list = {designRows * setup.records->records.size() * static_cast<size_t>(setup.replicates), config.shardIndex,
                    config.shardCount};
    const UnitList& list = outcome.list;
    // Clamped to the list, so that the unsigned count of units still to run cannot wrap below zero
    // when the start lies past the end.
    const size_t first = std::min(config.firstPosition, list.Count());
    outcome.written = first;

    std::optional<StopSignals> signals;
    if (config.catchSignals) signals.emplace();

    ReportSink sink(config.layout, config.outputDir, setup.names, setup.lang, setup.replicates, console, errors);
    sink.SetResumed(first > 0, config.consoleBytesBefore);
    if (setup.sweep != nullptr) sink.SetSweepRecords(setup.records->records.size());
    // Must come in ascending order: the later insertions and the final cut search this vector by
    // bisection.
    outcome.failed = config.failedBefore;
    const std::string openFailure = sink.Open();
    if (!openFailure.empty()) {
        errors << openFailure;
        outcome.status = 1;
        return outcome;
    }

    EnsembleDatabase* database = config.database;
    if (database != nullptr && setup.sweep != nullptr) database->SetSweepRecords(setup.records->records.size());
    UnitStream::Writer writer;
    writer.start = [&](size_t at) {
        if (database != nullptr) database->Start(list.UnitAt(at));
    };
    writer.rows = [&](size_t, RowChunk& rows) {
        if (database != nullptr) database->Rows(rows);
    };
    writer.finish = [&](size_t at, UnitOutput& out) {
        const size_t unit = list.UnitAt(at);
        if (database != nullptr) {
            for (const RowChunk& rows : out.chunks) database->Rows(rows);
        }
        // The report goes out before the database's End, so byte counts taken at a commit made
        // there include this unit's text. A sink failure throws here, before the unit is ended in
        // the database.
        sink.Write(unit, out);
        if (!sink.Failure().empty()) throw RunFailure{sink.Failure()};
        if (setup.sweep != nullptr && setup.sweep->written) setup.sweep->written(unit, out);
        const size_t record = SweepRecordOf(UnitPlace(unit, setup.replicates).first,
                                            setup.sweep != nullptr ? setup.records->records.size() : 0).record;
        outcome.notes.Add(record, out.seriesMonthsUsed, out.emptyThinnings);
        outcome.ruleNotes.Add(record, out.ruleLines);
        if (database != nullptr) {
            if (out.status != 0) database->Failed(unit, out.errors);
            database->End(unit, out.status == 0);
        }
    };
    writer.abandon = [&](size_t) {
        if (database != nullptr) database->Abandon();
    };
    // A stop leaves the units waiting for the writer unwritten: it ends within moments
    // whatever waits, also once every unit is computed.
    writer.stop = [] { return stop_request::Requested(); };
    // The concatenated reports as they were at the database's last commit: what a resumed run
    // keeps of them.
    std::map<std::string, size_t> textBytes = sink.KeptBytes();
    size_t consoleBytes = sink.KeptConsoleBytes();
    if (database != nullptr) {
        // Until the first commit the two counts stay as they were right after opening, so the text
        // of uncommitted units is not counted as kept.
        database->OnCommit([&] {
            textBytes = sink.KeptBytes();
            consoleBytes = sink.KeptConsoleBytes();
        });
    }
    UnitStream stream(first, list.Count(), writer, config.memoryBound);

    std::mutex resultMutex;
    // Under MPI every rank runs config.jobs threads, so that rank 0 knows how many ask for units.
    const size_t toRun = list.Count() - first;
    // Local threads are capped at the units left: 8 jobs for 3 units give 3, and for no units
    // still 1, whose session the run without records uses below.
    const int jobs = config.mpi == nullptr && static_cast<size_t>(config.jobs) > toRun
                         ? static_cast<int>(std::max<size_t>(toRun, 1))
                         : config.jobs;
    std::vector<std::unique_ptr<RunSession>> sessions;
    for (int w = 0; w < (jobs < 1 ? 1 : jobs); ++w) sessions.push_back(MakeWorkerSession());
    const std::function<void(const ModelState&)> onYear = [&](const ModelState&) {
        if (config.onYear) config.onYear();
    };
    const auto noteFailed = [&](size_t unit, const UnitOutput& out) {
        // Status 128 and up marks an interrupted unit, not a failed one. The insertion keeps the
        // vector sorted: 5 put into {2, 7} gives {2, 5, 7}.
        if (out.status == 0 || out.status >= 128) return;
        std::lock_guard lock(resultMutex);
        outcome.failed.insert(std::upper_bound(outcome.failed.begin(), outcome.failed.end(), unit), unit);
    };
    // A unit computed here streams its rows to the writer as its years finish.
    const ComputeUnit compute = [&](size_t unit, int worker) {
        const size_t at = list.PositionOf(unit);
        UnitOutput out = RunUnit(setup, unit, *sessions[static_cast<size_t>(worker)], onYear,
                                 [&](RowChunk&& rows) { stream.Rows(at, std::move(rows)); });
        if (out.status >= 128) stream.Dropped(at);  // an interrupted unit is left out
        return out;
    };
    const DeliverUnit deliver = [&](size_t unit, UnitOutput&& out, bool remote) {
        // Must read the status before the output is moved away. A remote unit arrives with its
        // rows still inside, since the serving rank computes without a row callback.
        noteFailed(unit, out);
        stream.Finished(list.PositionOf(unit), std::move(out), !remote);
        if (config.onUnit) config.onUnit();
    };
    // A stop leaves the units waiting for the writer unwritten: it ends within moments
    // whatever waits.
    const auto stop = [&] {
        if (!stop_request::Requested()) return stream.Halted();
        stream.Stop();
        return true;
    };
    if (config.mpi != nullptr) {
        RunMpiPool(*config.mpi, list, first, jobs, compute, deliver, stop, [&] { return stream.HasRoom(); });
    } else {
        RunPool(
            toRun, jobs,
            [&](size_t i, int worker) {
                const size_t unit = list.UnitAt(first + i);
                UnitOutput out = compute(unit, worker);
                // The stream was already told that an interrupted unit is dropped, so it must not
                // be reported as finished too.
                if (out.status < 128) deliver(unit, std::move(out), false);
            },
            stop);
    }
    outcome.written = stream.Close();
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
    std::string writeFailure = stream.Failure();
    if (database != nullptr) {
        try {
            database->Close();
        } catch (const RunFailure& e) {
            // Only the units committed before are in the files.
            if (writeFailure.empty()) writeFailure = e.message;
            // Resumed at 10 with 5 more units written gives 15; if only 3 of those were committed,
            // this falls back to 13.
            outcome.written = std::min(outcome.written, first + database->CommittedUnits());
        }
    } else {
        textBytes = sink.KeptBytes();
        consoleBytes = sink.KeptConsoleBytes();
    }

    // Failures of units never written are not the run's.
    const size_t firstUnwritten = outcome.written < list.Count() ? list.UnitAt(outcome.written) : list.units;
    // Failures are unit numbers while written is a position, hence the conversion above. With
    // failures {2, 5, 9} and 5 the first unwritten unit, only 2 stays.
    outcome.failed.erase(std::lower_bound(outcome.failed.begin(), outcome.failed.end(), firstUnwritten),
                         outcome.failed.end());
    if (!writeFailure.empty()) {
        errors << writeFailure;
        if (writeFailure.back() != '\n') errors << '\n';
    }
    const std::string closeFailure = sink.Close();
    if (!closeFailure.empty() && closeFailure != writeFailure) errors << closeFailure;
    outcome.peakHeldBytes = stream.PeakHeldBytes();
    if (config.layout == ReportLayout::Concatenated) {
        outcome.textBytes = textBytes;
        outcome.consoleBytes = consoleBytes;
    }
    // Output failures outrank a stop, which outranks failed units: a stop by signal 2 gives 130
    // even when units failed. The last case is 0 unless the run had no records.
    if (!writeFailure.empty() || !closeFailure.empty()) {
        outcome.status = 1;
    } else if (stop_request::Requested()) {
        outcome.status = 128 + stop_request::signal.load();
    } else if (!outcome.failed.empty()) {
        outcome.status = 1;
    } else {
        outcome.status = emptyRunStatus;
    }
    return outcome;
}

// Computes units for the rank that runs the ensemble and writes no output itself. One session per
// thread keeps concurrent units apart, and the year callback does nothing here.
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
