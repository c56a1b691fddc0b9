/*
 * Runs the command line inside the test process with string streams in place of the console, and
 * loads a run's output directory into a map so that two runs can be compared file by file.
 */
#include "support/cli_support.h"

#include <filesystem>
#include <sstream>

#include "cli/command_line.h"
#include "support/test_support.h"

CliResult Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), "quarn");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The terminating null is not counted in argc; the other pointers refer into args, which must
    // stay unchanged until the call returns.
    argv.push_back(nullptr);
    std::istringstream in;
    std::ostringstream out, err;
    const int status = RunCommandLine(static_cast<int>(args.size()), argv.data(), in, out, err);
    return {status, out.str(), err.str()};
}

std::map<std::string, std::string> SimulatedFiles(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "run.json" || name == "console.txt" || name == ".quarn-lock") continue;
        files[name] = ReadFileText(entry.path().string());
    }
    return files;
}
