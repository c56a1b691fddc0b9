/*
 * Builds the JSON text that describes an ensemble run, first the settings and then, once the units
 * have run, their outcome. Units are held as flat 0-based indexes and turned into record and
 * replicate pairs on the way out.
 */
#include "ensemble/run_summary.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json Units(const std::vector<size_t>& units, int replicates)
{
    nlohmann::json list = nlohmann::json::array();
    for (size_t u : units) {
        const auto [record, replicate] = UnitPlace(u, replicates);
        // With 3 replicates, unit 4 is place (1, 1) and is written as record 2, replicate 2.
        list.push_back({{"record", record + 1}, {"replicate", replicate + 1}});
    }
    return list;
}

nlohmann::json EnsembleObject(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running)
{
    nlohmann::json object = {
        {"run_file", run.runFile},
        {"records", run.records},
        {"replicates", run.replicates},
        {"units", outcome.units},
        {"rng", run.rng},
        {"seed", run.seed},
        {"jobs", run.jobs},
        {"reports", run.reports},
    };
    if (running) return object;
    // Derived by subtraction, so a failed unit counts as finished unless it is also listed as
    // unfinished.
    object["finished"] = outcome.units - outcome.unfinished.size();
    object["unfinished"] = Units(outcome.unfinished, run.replicates);
    object["failed"] = Units(outcome.failed, run.replicates);
    return object;
}

}  // namespace

std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running)
{
    return EnsembleObject(run, outcome, running).dump();
}
