// An intervention file written as management rules: one rule per record of each block, for
// the block's plot and year, taking the same trees in the same way.
#pragma once

#include <string>

// The management file (TOML) equivalent to the intervention file's bytes `text`, named
// `name` in messages, for runs in `lang` (1 English, 2 French): a record naming no species in
// that language removes nothing and becomes a comment. Throws a RunFailure, as the run's
// check does, when the file is malformed.
std::string ManagementFromInterventions(const std::string& name, const std::string& text, int lang);
