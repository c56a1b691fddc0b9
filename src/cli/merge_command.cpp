/*
 * Declares the `merge` subcommand and runs it: parsing fills MergeOptions, and the handler passes
 * these to MergeShards, which does the merging, then turns the outcome into one message and an
 * exit status.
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
        "come from the same inputs, options and program version and have run every unit (units that\n"
        "failed are merged as a run on one machine keeps them, and named); every shard 0..N-1 once.\n"
        "OUT then holds the rows a run of every unit on one machine writes, ensemble_stand summarised\n"
        "over all the replicates. OUT is written under a temporary name beside it and is never\n"
        "replaced. A read error or a damaged row of a shard stops the merge, naming the shard. When\n"
        "shards are missing or did not end, the merge names them and prints the commands that run\n"
        "them again. Exit status 0 when merged, 1 otherwise, 130 or 143 when stopped by a signal.");
    // Positionals are filled in the order they are added, so OUT must come before SHARD: `merge
    // all.db s0.db s1.db` gives `out` all.db and `shards` the other two.
    cmd->add_option("OUT", options.out, "Merged database to create")->required()->type_name("");
    cmd->add_option("SHARD", options.shards, "Shard databases")->required()->type_name("");
    return cmd;
}

int MergeCommand(const MergeOptions& options, const std::string& commandLine, std::ostream& out, std::ostream& err)
{
    // Status 0 sends the message to `out`, any other status to `err`.
    const MergeOutcome outcome = MergeShards(options.out, options.shards, commandLine);
    (outcome.status == 0 ? out : err) << outcome.message << '\n';
    return outcome.status;
}
