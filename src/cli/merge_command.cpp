/*
 * Registers the merge subcommand and, once its options are parsed, hands them to MergeShards,
 * which does the work and returns a message and a status.
 */
#include "cli/merge_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "ensemble/merge_shards.h"

CLI::App* AddMergeCommand(CLI::App& app, MergeOptions& options)
{
    CLI::App* cmd = app.add_subcommand("merge", "Merge the shard databases of one ensemble run into one database.");
    cmd->footer(
        "Each SHARD is the --sqlite database of one `quarn run ... --shard K/N`. The shards must all\n"
        "come from the same inputs and options and be completed; every shard 0..N-1 once. OUT then\n"
        "holds the rows a run of every unit on one machine writes, ensemble_stand summarised over all\n"
        "the replicates; OUT is never replaced. When shards are missing, the merge names them and\n"
        "prints the commands that run just those. Exit status 0 when merged, 1 otherwise.");
    // CLI11 fills positionals in the order they are added, so OUT has to come first: it takes one
    // word and SHARD collects the rest.
    cmd->add_option("OUT", options.out, "Merged database to create")->required()->type_name("");
    cmd->add_option("SHARD", options.shards, "Shard databases")->required()->type_name("");
    return cmd;
}

// Success is reported on `out` and failure on `err`, and the status goes back unchanged as the
// result.
int MergeCommand(const MergeOptions& options, const std::string& commandLine, std::ostream& out, std::ostream& err)
{
    const MergeOutcome outcome = MergeShards(options.out, options.shards, commandLine);
    (outcome.status == 0 ? out : err) << outcome.message << '\n';
    return outcome.status;
}
