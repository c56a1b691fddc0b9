// `quarn convert`: a run file to a scenario (with its tree files and, when asked, a species
// library) and a scenario to a run file; `quarn new`: a commented scenario to start from.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

struct ConvertOptions {
    std::string input;
    std::string output;
    std::string library;  ///< species library to write beside the scenario ("" for the species inline)
    std::string lang = "en";
    bool force = false;   ///< replace existing files
};
CLI::App* AddConvertCommand(CLI::App& app, ConvertOptions& options);
int ConvertCommand(const ConvertOptions& options, std::ostream& out, std::ostream& err);

struct NewOptions {
    std::string output = "scenario.toml";
    bool force = false;
};
CLI::App* AddNewCommand(CLI::App& app, NewOptions& options);
int NewCommand(const NewOptions& options, std::ostream& out, std::ostream& err);
