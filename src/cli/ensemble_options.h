// The ensemble options of `quarn run`: --replicates, --seed, --rng, --jobs, --reports, --shard,
// --mpi and --resume.
// Giving --replicates or --jobs, whatever its value, makes the run an ensemble.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

#include "cli/command_line.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI
struct SweepUnits;

// The most units (records times replicates) an ensemble runs: 10^8 units of the smallest records
// are about a day of a cluster's work, and every count and index of the run (unit folders,
// run.json's ranges, the database's record and replicate columns) holds them with room to spare.
// A larger ensemble is better run as several, each with its own --seed.
inline constexpr long long kMaxEnsembleUnits = 100000000;

struct EnsembleOptions {
    int replicates = 1;
    std::uint64_t seed = 1;
    std::string seedText;        ///< --seed as given
    std::string rng;             ///< ran2 or mt19937_64; "" until resolved
    int jobs = 0;                ///< 0: the cores this process may use
    std::string reports = "text";
    std::string shardText;       ///< --shard K/N as given
    std::size_t shardIndex = 0;  ///< K
    std::size_t shardCount = 1;  ///< N
    bool mpi = false;            ///< share the units out over the processes of an MPI run
    bool resume = false;         ///< continue the interrupted or failed run in the output directory
    const SweepUnits* sweep = nullptr;  ///< `quarn sweep`: every unit once per design row, per-unit reports
    CLI::Option* replicatesOption = nullptr;
    CLI::Option* seedOption = nullptr;
    CLI::Option* rngOption = nullptr;
    CLI::Option* jobsOption = nullptr;
    CLI::Option* reportsOption = nullptr;
    CLI::Option* shardOption = nullptr;
    CLI::Option* mpiOption = nullptr;
    CLI::Option* resumeOption = nullptr;

    bool Given(const CLI::Option* option) const;
    bool Active() const
    {
        return Given(replicatesOption) || Given(jobsOption) || Given(shardOption) || Given(mpiOption);
    }
    bool Sharded() const { return Given(shardOption); }
};

// A seed in decimal digits, 0 to 2^64-1; nothing for any other text.
std::optional<std::uint64_t> ParseSeed(const std::string& text);

// A shard "K/N" with 0 <= K < N: {K, N}; nothing for any other text.
std::optional<std::pair<std::size_t, std::size_t>> ParseShard(const std::string& text);

// Adds the options to the run command.
void AddEnsembleOptions(CLI::App& run, EnsembleOptions& options);
// Fills in the defaults after parsing: "" when the options go together, otherwise the refusal.
std::string ResolveEnsembleOptions(EnsembleOptions& options);

// "" when `records` records of `replicates` replicates make at most kMaxEnsembleUnits units,
// otherwise the refusal.
std::string UnitCountRefusal(size_t records, int replicates);

// `quarn run` as an ensemble.
int RunEnsembleCommand(const RunOptions& run, const EnsembleOptions& options, std::istream& in, std::ostream& out,
                       std::ostream& err);
