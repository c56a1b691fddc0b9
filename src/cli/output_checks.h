// What a `quarn run` writes, and the two checks made on it before anything is written: no
// output is an input or another output (in the output directory, the database, the CSV
// directory and every unit's folder), and no earlier run's results are replaced unless asked.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "driver/output_guard.h"
#include "ensemble/report_sink.h"

// How a run lays out its outputs.
struct OutputPlan {
    ReportLayout layout = ReportLayout::Concatenated;  ///< a single run writes as Concatenated
    size_t records = 0;      ///< the run's records (the per-unit layout's folders)
    int replicates = 1;      ///< replicates of every record
    bool ensemble = false;   ///< the database and CSV files hold the ensemble's own tables
    bool shard = false;      ///< a shard of an ensemble (--shard K/N)
};

// The run file, the intervention file and the climate file that are given.
std::vector<RunFile> RunInputs(const RunOptions& run);

// The files the run writes outside the units' folders: the text outputs and console.txt (but
// in the per-unit and no-report layouts), run.json, the database with its journal, log and
// shared-memory file, and the CSV directory with the file of every table it will hold.
std::vector<RunFile> TopOutputs(const RunOptions& run, const OutputPlan& plan);

// The files of one unit's folder in the per-unit layout (record and replicate from 1): the
// text outputs and console.txt.
std::vector<RunFile> UnitOutputs(const RunOptions& run, size_t record, int replicate);

// The line refusing the run when an output is the same file as an input or as another output,
// or when an input or an output is one of the units' folders or the folder of a record's units;
// "" when every file is distinct. Every unit's folder holds the same names, so the first unit's
// files stand for all, with those of any unit whose folder an input or an output lies in.
std::string OutputClash(const std::string& prefix, const RunOptions& run, const OutputPlan& plan);

// The line refusing the run when it would write over what an earlier run left: a database or
// CSV file of the names it will create (never replaced) or, unless `force`, a text output,
// console.txt, run.json or a record's folder of units that exists already (a symbolic link
// too; devices and pipes are not results). "" when nothing is in the way, or when `resume`
// (a resumed run carries on with its own earlier files).
std::string EarlierResults(const std::string& prefix, const RunOptions& run, const OutputPlan& plan, bool force,
                           bool resume);
