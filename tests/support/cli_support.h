// The command line run in this process, and the files a run leaves in a directory.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs the command line with `args` after the program name, with an empty standard input.
CliResult Cli(std::vector<std::string> args);

// Every file of a directory by name, with its content, but for what `quarn run` notes of the run
// itself (run.json, console.txt and the lock file): the files a simulation writes.
std::map<std::string, std::string> SimulatedFiles(const std::string& dir);
