// Keeps a run from writing over its own inputs or sending two reports into one file: every
// output is compared with every input and with every other output before any is created.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A file of the run with its role ("run file", "tree list", "report", ...).
struct RunFile {
    std::string role;
    std::string path;
};

// The first output that is the same file as an input (first member the output, second the
// input), else the first two outputs that are the same file; nothing when all are distinct.
// Two files that exist are compared by device and inode, through symbolic links; otherwise by
// their absolute paths with the links of their existing part resolved and `..` removed. Character devices
// (/dev/null, a terminal) never clash.
std::optional<std::pair<RunFile, RunFile>> FirstSameFile(const std::vector<RunFile>& inputs,
                                                         const std::vector<RunFile>& outputs);

// The path made absolute, the symbolic links of its existing part resolved and `..` removed:
// the name by which FirstSameFile compares files that do not exist yet.
std::string ResolvedPath(const std::string& path);

// The path made absolute and normalised, for messages.
std::string ShownPath(const std::string& path);
