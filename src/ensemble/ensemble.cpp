#include "ensemble/ensemble.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "driver/run_session.h"
#include "ensemble/worker_pool.h"
#include "state/model_state.h"
#include "state/stop_request.h"

namespace {

extern "C" void OnEnsembleStop(int sig) { stop_request::Request(sig); }

// SIGINT and SIGTERM for the whole ensemble: one flag that every worker's year loop reads.
class EnsembleSignals {
public:
    EnsembleSignals()
    {
        stop_request::Clear();
        struct sigaction sa {};
        sa.sa_handler = OnEnsembleStop;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt_);
        sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~EnsembleSignals()
    {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    EnsembleSignals(const EnsembleSignals&) = delete;
    EnsembleSignals& operator=(const EnsembleSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

}  // namespace

EnsembleOutcome RunEnsemble(const EnsembleConfig& config, std::ostream* console, std::ostream& errors)
{
    EnsembleOutcome outcome;
    const UnitSetup& setup = config.setup;
    outcome.units = setup.records->records.size() * static_cast<size_t>(setup.replicates);

    std::optional<EnsembleSignals> signals;
    if (config.catchSignals) signals.emplace();

    ReportSink sink(config.layout, config.outputDir, setup.names, setup.lang, setup.replicates, console, errors);
    const std::string openFailure = sink.Open();
    if (!openFailure.empty()) {
        errors << openFailure;
        outcome.status = 1;
        return outcome;
    }

    std::mutex resultMutex;
    std::vector<char> done(outcome.units, 0);
    OrderedWriter writer(outcome.units, [&](size_t unit, UnitOutput& out) {
                             sink.Write(unit, out);
                             if (config.database != nullptr) config.database->Write(unit, out.rows, out.status == 0);
                         },
                         config.memoryBound);

    const int jobs = static_cast<size_t>(config.jobs) > outcome.units ? static_cast<int>(outcome.units) : config.jobs;
    std::vector<std::unique_ptr<RunSession>> sessions;
    for (int w = 0; w < (jobs < 1 ? 1 : jobs); ++w) sessions.push_back(MakeWorkerSession());
    const std::function<void(const ModelState&)> onYear = [&](const ModelState&) {
        if (config.onYear) config.onYear();
    };
    RunPool(
        outcome.units, jobs,
        [&](size_t unit, int worker) {
            UnitOutput out = RunUnit(setup, unit, *sessions[static_cast<size_t>(worker)], onYear);
            if (out.status >= 128) return;  // interrupted: left out
            {
                std::lock_guard lock(resultMutex);
                done[unit] = 1;
                if (out.status != 0) outcome.failed.push_back(unit);
            }
            writer.Finished(unit, std::move(out));
            if (config.onUnit) config.onUnit();
        },
        [] { return stop_request::Requested(); });
    writer.Drain();
    sessions.clear();

    for (size_t u = 0; u < outcome.units; ++u) {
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
    }
    return outcome;
}
