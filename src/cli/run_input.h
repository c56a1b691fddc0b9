// What `quarn run` and `quarn check` work from: the run file's text as read, or the run text of
// a scenario file, with the records chosen by --record and the years set by --years.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scenario/scenario.h"

struct RunInput {
    std::optional<std::string> text;  ///< nothing when the file cannot be read (the command says so)
    bool scenario = false;            ///< the file is a scenario; `options` are its options
    std::vector<ScenarioOption> options;
    std::string failure;              ///< the lines of every error, each ended; "" when usable
    std::string warnings;             ///< the lines of every warning, each ended
    std::string libraryUse;           ///< a scenario's use of its species libraries, lines ended
    std::vector<std::pair<std::string, std::string>> files;  ///< the scenario and each file it names, as read
};

// Reads `path` once. A scenario (LooksLikeScenario) is read and checked whole, and its run text
// read with the run's reader, before anything else. `records` (names or plot numbers) keep only
// the records that match one of them, in the order of the file; `years` replaces every kept
// record's years. A record left out gives way to as many line feeds as it spans, so every other
// record keeps its lines and messages name them as in the file.
RunInput PrepareRunInput(const std::string& path, const std::vector<std::string>& records,
                         const std::optional<int>& years);

// The chosen records of a run file's text (as above); "" in `failure` when every selector
// matched a record. `name` is used in messages.
std::string ChooseRecords(const std::string& text, const std::string& name, const std::vector<std::string>& records,
                          const std::optional<int>& years, std::string& failure);
