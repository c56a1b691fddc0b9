/*
 * Condenses the inputs and options of a run into one SHA-256. InputsDigest passes each value
 * through Field, with the real-valued rates first made into exact text, and hashes the joined
 * string. Names and order of the fields are hashed too, so changing either gives unchanged inputs
 * a new digest.
 */
#include "cli/cluster_run.h"

#include <charconv>

#include "cli/sha256.h"

namespace {
// A real as the shortest text that reads back to it.
std::string Exact(double v)
{
    // The shortest form of a double takes at most 24 characters, so it fits; to_chars writes no
    // terminator, hence the explicit end.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return std::string(text, end);
}

// A field of the digest's text: its name, its length and its bytes, so no two texts run together.
std::string Field(const std::string& name, const std::string& value)
{
    // A seed of 12 becomes "seed 2 12" and a line feed.
    return name + " " + std::to_string(value.size()) + " " + value + "\n";
}
}  // namespace

std::string InputsDigest(const RunOptions& run, const EnsembleOptions& options, const InputTexts& texts)
{
    std::string tables;
    // Tables are joined in the order given, so the same tables in another order give another
    // digest.
    for (const std::string& t : run.exports.tables) tables += t + ",";
    const std::string text = Field("run-file", texts.run) +
                             Field("intervention-file", texts.intervention.value_or("")) +
                             Field("seed", std::to_string(options.seed)) +
                             Field("replicates", std::to_string(options.replicates)) + Field("rng", options.rng) +
                             Field("lang", std::to_string(run.lang)) + Field("tables", tables) +
                             Field("tree-every", std::to_string(run.exports.treeEvery)) +
                             Field("shards", std::to_string(options.shardCount)) +
                             Field("climate-file", texts.climate) +
                             Field("climate-first-year", run.climate.firstYear ? std::to_string(*run.climate.firstYear) : "") +
                             Field("warming", Exact(run.climate.warming)) +
                             Field("precipitation-change", Exact(run.climate.precipitationChange)) +
                             Field("trend-from-year", std::to_string(run.climate.trendFromYear));
    return Sha256Hex(text);
}
