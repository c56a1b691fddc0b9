/*
 * Turns the description and outcome of an ensemble run into one JSON object. The description alone
 * fills the object while the run is going; afterwards come the count of written units and the
 * ranges of unfinished and failed ones. Ranges are formed over positions in the outcome's unit
 * list and only then turned into record and replicate, so the stride of a shard does not split
 * them.
 */
#include "ensemble/run_summary.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json Place(size_t unit, int replicates)
{
    const auto [record, replicate] = UnitPlace(unit, replicates);
    return {{"record", record + 1}, {"replicate", replicate + 1}};
}

// `to` is one past the last position and must be greater than `from`, since the last unit is
// looked up at `to - 1`.
nlohmann::json Range(const UnitList& list, size_t from, size_t to, int replicates)
{
    return {{"first", Place(list.UnitAt(from), replicates)},
            {"last", Place(list.UnitAt(to - 1), replicates)},
            {"units", to - from}};
}

// Positions next to each other in the list make one range.
nlohmann::json Ranges(const UnitList& list, const std::vector<size_t>& units, int replicates)
{
    nlohmann::json ranges = nlohmann::json::array();
    // The inner loop moves `i` past the whole range, so the header has no step. Merging relies on
    // ascending units: with shardIndex 1 and shardCount 3, units 4, 7 and 13 sit at positions 1, 2
    // and 4 and give two ranges, 4 to 7 and 13 alone.
    for (size_t i = 0; i < units.size();) {
        const size_t from = list.PositionOf(units[i]);
        size_t to = from + 1;
        for (++i; i < units.size() && list.PositionOf(units[i]) == to; ++i) ++to;
        ranges.push_back(Range(list, from, to, replicates));
    }
    return ranges;
}

nlohmann::json EnsembleObject(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running)
{
    const UnitList& list = outcome.list;
    nlohmann::json object = {
        {"run_file", run.runFile},
        {"records", run.records},
        {"replicates", run.replicates},
        {"units", list.units},
        {"rng", run.rng},
        {"seed", run.seed},
        {"jobs", run.jobs},
        {"reports", run.reports},
        {"inputs_sha256", run.inputsSha256},
        {"outputs_sha256", run.outputsSha256},
    };
    if (list.shardCount > 1) object["shard_units"] = list.Count();
    if (running) return object;
    object["finished"] = outcome.written;
    object["unfinished"] = nlohmann::json::array();
    // `written` counts from the start of the list, so what remains is a single range; when nothing
    // remains the array stays empty, because Range cannot express an empty one.
    if (outcome.written < list.Count()) object["unfinished"].push_back(Range(list, outcome.written, list.Count(), run.replicates));
    object["failed"] = Ranges(list, outcome.failed, run.replicates);
    if (run.reports == "concatenated") {
        object["text_bytes"] = outcome.textBytes;
        object["console_bytes"] = outcome.consoleBytes;
    }
    return object;
}

}  // namespace

std::string EnsembleJson(const EnsembleDescription& run, const EnsembleOutcome& outcome, bool running)
{
    return EnsembleObject(run, outcome, running).dump();
}
