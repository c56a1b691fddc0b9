// An input file read once, whole, at the start of a command: the run works from this copy, so a
// pipe or a process substitution is read only once and a file changed later changes nothing.
#pragma once

#include <optional>
#include <string>

// The file's bytes, or nothing with the system's reason in `reason` (e.g. "Is a directory").
std::optional<std::string> ReadInputText(const std::string& path, std::string* reason = nullptr);
