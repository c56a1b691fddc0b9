#include "cli/cluster_run.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "cli/sha256.h"

namespace {
std::string FileBytes(const std::string& path)
{
    if (path.empty()) return "";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A real as the shortest text that reads back to it.
std::string Exact(double v)
{
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return std::string(text, end);
}

// A field of the digest's text: its name, its length and its bytes, so no two texts run together.
std::string Field(const std::string& name, const std::string& value)
{
    return name + " " + std::to_string(value.size()) + " " + value + "\n";
}
}  // namespace

std::string InputsDigest(const RunOptions& run, const EnsembleOptions& options, const std::string& runText)
{
    std::string tables;
    for (const std::string& t : run.exports.tables) tables += t + ",";
    const std::string text = Field("run-file", runText) + Field("intervention-file", FileBytes(run.thinFile)) +
                             Field("seed", std::to_string(options.seed)) +
                             Field("replicates", std::to_string(options.replicates)) + Field("rng", options.rng) +
                             Field("lang", std::to_string(run.lang)) + Field("tables", tables) +
                             Field("tree-every", std::to_string(run.exports.treeEvery)) +
                             Field("shards", std::to_string(options.shardCount)) +
                             Field("climate-file", FileBytes(run.climate.file)) +
                             Field("climate-first-year", run.climate.firstYear ? std::to_string(*run.climate.firstYear) : "") +
                             Field("warming", Exact(run.climate.warming)) +
                             Field("precipitation-change", Exact(run.climate.precipitationChange)) +
                             Field("trend-from-year", std::to_string(run.climate.trendFromYear));
    return Sha256Hex(text);
}
