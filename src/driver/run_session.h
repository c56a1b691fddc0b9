// One run of the simulator over one run file: the record, where the file names come from and
// where the reports go. The seven-line protocol and the command line both fill one in.
#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/output_guard.h"
#include "driver/run_rows.h"
#include "driver/year_run.h"
#include "state/model_state.h"

struct RunSession {
    std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
    // The next file name, in the protocol's order: run file, tree list, basal area, size
    // classes, plot list, plot notes, intervention file ("######" for none).
    std::function<std::string()> nextName;
    // Waits for the user after a run file that cannot be opened (protocol only).
    std::function<void()> waitForReturn;
    bool waitOnMissingRunFile = false;
    // The run file's bytes, read once by the caller; when set, the run reads this copy and the
    // run file's name (still the first from nextName) is only used in messages.
    std::optional<std::string> runFileText;
    // Directory of every report ("" for the working directory); absolute names stay as given.
    std::string outputDir;
    // Called after every simulated year (progress display).
    std::function<void(const ModelState&)> onYear;
    // Called after every record is read and set up, before its first year.
    std::function<void(const ModelState&)> onRecord;
    // Continues a saved state (`quarn run --from-state`): the records before `continueRecord`
    // and that record itself are read and set up with no report line written, then
    // `continueState` puts the saved plot into the state and its years go on after the saved
    // year; the records after it run as usual. 0: a run from the start.
    int continueRecord = 0;
    std::function<void(ModelState&)> continueState;
    // Reads and sets up every record without simulating a year (the check command).
    bool readOnly = false;
    // Called after the last year of every record that ran to its end.
    std::function<void(const ModelState&)> onPlotEnd;
    // Where the failure lines go (the command line: standard error, and the console as well);
    // null: the console, like every other line.
    std::ostream* errors = nullptr;
    // Non-empty (the command line, e.g. "quarn run"): a file that cannot be created or written
    // is named by its role and full path with the system's reason, after this prefix; empty:
    // the protocol's own lines.
    std::string messagePrefix;
    // Run catches SIGINT and SIGTERM itself for its lifetime; off when the caller does (a
    // program running many sessions at once), the stop request being read all the same.
    bool installStopSignals = true;

    // What the run reached, for the caller's record: the last record whose set-up or years
    // were written completely (its position in the run file and its plot number) and its last
    // finished year (0 for the set-up).
    int lastRecord = 0;
    int lastPlot = 0;
    int lastYear = 0;

    // The database and CSV writers of the run (null: none), handed every record's and year's
    // rows by the run control.
    RunRows* rows = nullptr;
    // The console lines (null: none) and the input that answers the prompt for a missing
    // intervention file (null: none).
    std::ostream* console = nullptr;
    std::istream* input = nullptr;
    // The intervention file: its name is the seventh from nextName; its bytes (`text`) may be
    // set beforehand by a caller that read them once.
    InterventionSource interventions;
    // 1 English, 2 French: the language of the reports' texts and of the intervention file's
    // species names.
    int lang = 1;

    // Opens a report for writing by its path (default: std::fopen "w"); a unit of an ensemble
    // writes its reports into memory.
    std::function<std::FILE*(const std::string& path)> openReport;

    // Opens the run file and the reports, simulates every record and returns the exit status:
    // 0 done, 1 failure, 128 + signal when interrupted. The console needs `console` and
    // `lang` set beforehand.
    int Run();
};

// The line that names a plot too large for the tree table, where the run stopped.
struct PlotRecord;
std::string TooLargeMessage(const PlotRecord& rec);

// Every output of a run in the order it is created: the fixed-name reports, then the results
// named by `names` (tree list, basal area, size classes, plot list, plot notes) with
// Ndead_Trees.txt after the tree list, each joined to `outputDir` unless absolute.
std::vector<RunFile> RunOutputs(const std::string& outputDir, const std::array<std::string, 5>& names);
// The line refusing a run whose file `a` is the same file as `b`: the protocol's (empty
// prefix) or the command line's, after the prefix.
std::string SameFileMessage(const std::string& prefix, const RunFile& a, const RunFile& b);
