// A scenario file (TOML): one or more plots described by named keys, with the species from a
// library file or given inline, the initial trees from a CSV file, and the options of a run.
// It is read into the tokens of run-file records (scenario/run_tokens.h) and the options, so a
// run of a scenario is the run of the equivalent run file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scenario/run_tokens.h"

// Reads a file named in a scenario (its path already resolved); nothing, with the system's
// reason in `reason`, when it cannot be read.
using ScenarioFileLoader = std::function<std::optional<std::string>(const std::string& path, std::string& reason)>;

// An option of `quarn run` that the scenario gives, e.g. {"--warming", {"2.5"}}; a flag has no value.
struct ScenarioOption {
    std::string name;
    std::vector<std::string> values;
    bool forCheck = false;  ///< `quarn check` takes it too ([climate] and [management])
};

// Where a line of the scenario's run text comes from: the file and line that gave it, and what
// it is ("plot 'North' (number 2), species 'sugar maple'").
struct TextOrigin {
    std::string file;
    int line = 0;
    std::string what;
};

struct Scenario {
    RunTokens run;
    std::vector<ScenarioOption> options;
    std::vector<std::string> errors;    ///< whole message lines; the scenario cannot run when any
    std::vector<std::string> warnings;  ///< whole message lines
    // For `quarn check`, one line per plot whose species come from a library: how many it takes
    // as they stand there, and the species it changes.
    std::vector<std::string> libraryUse;
    std::vector<TextOrigin> origins;    ///< by line of RunTextOf(run), 1-based (slot 0 unused)
};

// Reads a scenario from its bytes; `path` names it in messages and is the folder that relative
// file names in it start from. Every error is collected (the reading goes on after one where it can).
Scenario ReadScenario(const std::string& text, const std::string& path, const ScenarioFileLoader& load);

// True when `path` ends in ".toml" or `text` reads as TOML rather than run-file records: its
// first line that is neither blank nor a comment is a table header or a key = value line.
bool LooksLikeScenario(const std::string& path, const std::string& text);

// A whole message about the scenario's run text: "Error in run file, line N: ..." of the run's
// reader said of the scenario line the text came from. Messages without a line stay as they are.
std::string ScenarioRunMessage(const Scenario& s, const std::string& path, const std::string& message);
