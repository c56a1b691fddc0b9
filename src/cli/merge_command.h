// `quarn merge OUT SHARD...`: the shard databases of one ensemble merged into one.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}  // namespace CLI

struct MergeOptions {
    std::string out;
    std::vector<std::string> shards;
};

// Adds the merge subcommand to the program's command line.
CLI::App* AddMergeCommand(CLI::App& app, MergeOptions& options);

int MergeCommand(const MergeOptions& options, const std::string& commandLine, std::ostream& out, std::ostream& err);
