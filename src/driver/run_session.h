// One run of the simulator over one run file: the record, where the file names come from and
// where the reports go. The seven-line protocol and the command line both fill one in.
#pragma once

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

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
    // Reads and sets up every record without simulating a year (the check command).
    bool readOnly = false;
    // Where the failure lines go (the command line: standard error); null: the console, like
    // every other line.
    std::ostream* errors = nullptr;

    // Ensemble units: the handlers of SIGINT and SIGTERM are installed once for the whole
    // ensemble, so a session of a unit neither installs them nor clears the stop request.
    bool catchSignals = true;
    // Opens a report for writing by its path (default: std::fopen "w"); a unit of an ensemble
    // writes its reports into memory.
    std::function<std::FILE*(const std::string& path)> openReport;

    // Opens the run file and the reports, simulates every record and returns the exit status:
    // 0 done, 1 failure, 128 + signal when interrupted. The console needs state->console and
    // state->lang set beforehand.
    int Run();
};

// The line that names a plot too large for the tree table, where the run stopped.
std::string TooLargeMessage(const ModelState& st);
