// Reading a management file: TOML, one [[management]] table per rule. Every key, value,
// species name and condition is checked as it is read; the first fault stops the reading with
// a RunFailure whose message names the file, the line and the key, and for an unknown key,
// species or variable the nearest valid ones.
#pragma once

#include <string>
#include <vector>

#include "management/management_rules.h"

// The rules of the management file `fileName` whose bytes are `text`, in the order written.
ManagementPlan ReadManagementText(const std::string& fileName, const std::string& text);

// The choices nearest to `word` in edit distance (letter case ignored), at most three, when
// they are near enough to be a likely slip; none otherwise.
std::vector<std::string> NearestWords(const std::string& word, const std::vector<std::string>& choices);

// The catalogue species of an English or French name (UTF-8 or ISO 8859-1 accents), 0 for none.
int SpeciesOfEitherName(const std::string& name);

// The English name of catalogue species sp, for messages and written files.
std::string SpeciesDisplayName(int sp);
