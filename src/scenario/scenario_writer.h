// Writes run-file records as a scenario: the TOML text and the files it names (the species
// library when one is asked for, and one CSV of initial trees per plot that has trees).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scenario/run_tokens.h"

struct WrittenScenario {
    std::string toml;
    std::vector<std::pair<std::string, std::string>> files;  ///< name (as the scenario names it), bytes
    std::string problem;  ///< "" when the records could be written; otherwise why not
};

// `stem`: the start of the names of the tree files ("<stem>_trees_<k>.csv", k the record's
// position); `library`: the name of the species library to write ("" for the species inline),
// holding the species of the first record, the others differing from it as overrides; `lang`:
// the language of the species names (1 English, 2 French).
WrittenScenario WriteScenario(const RunTokens& run, const std::string& stem, const std::string& library, int lang,
                              const std::string& comment);
