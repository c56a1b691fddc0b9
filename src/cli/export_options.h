// The options of `quarn run` that export the results as a database or CSV files, and the
// start and end of that export around the run.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "export/run_export.h"

namespace CLI {
class App;
}

// Registers --sqlite, --csv, --tables and --tree-every on the run command; keeps the command
// line (argc, argv) for the run table.
void AddExportOptions(CLI::App& run, ExportOptions& options, int argc, char** argv);

// Opens the export the options ask for before the run; null, with the reason on `err`, when
// it cannot be opened (an existing database is never replaced).
// The input files' bytes as the run read them, for their digests.
struct InputTexts {
    const std::string& run;
    const std::optional<std::string>& intervention;  ///< none without --thin
    const std::string& climate;                      ///< "" without --climate
};

// `runId` is the run's identifier (run.json's); `streams`, when given, completes the run
// table's facts (an ensemble's generator, seed and replicates).
std::unique_ptr<RunExport> StartRunExport(const RunOptions& options, const std::string& runId, const InputTexts& texts,
                                          std::ostream& err, const std::function<void(RunInfo&)>& streams = nullptr);

// Ends the export (when there is one) after the run returned `status`; returns the exit status.
int FinishRunExport(RunExport* exporter, int status, std::ostream& err);
