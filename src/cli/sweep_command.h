// `quarn sweep SOURCE DESIGN`: every record of a run file run under every row of a design, on
// the ensemble's units and workers. `quarn sweep design check` and `quarn sweep design make`: a
// sweep's design read and checked against a run file's records, or made by the Morris, Saltelli
// (Sobol) or Latin-hypercube maker.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/command_line.h"
#include "cli/ensemble_options.h"

namespace CLI {
class App;
}  // namespace CLI

struct SweepOptions {
    // run: SOURCE and DESIGN (or --problem and --matrix) as for check, and the options of an
    // ensemble run
    RunOptions run;
    EnsembleOptions ensemble;
    std::string lang;            ///< en, fr or "" (the protocol's language file)
    bool progressOn = false;
    bool progressOff = false;
    bool independentStreams = false;  ///< each design row its own random streams
    std::string summary;         ///< --summary METRICS ("" for none)
    // check
    std::string source;        ///< the run file
    std::string design;        ///< DESIGN.csv ("" with --problem and --matrix)
    std::string problem;       ///< a problem file (names and bounds) ...
    std::string matrix;        ///< ... and its sample matrix
    // make
    std::string maker;         ///< morris, sobol or lhs
    int samples = 0;           ///< trajectories (morris), base samples (sobol), points (lhs)
    std::string bounds;        ///< the problem file of the factors' bounds
    int levels = 4;            ///< morris: levels of the grid
    std::uint64_t seed = 0;
    std::string output;        ///< the design to write ("" for standard output)
};

// Adds `sweep` with its subcommand `design` (`check`, `make`) to the program's command line;
// `argc` and `argv` are the program's, for the run table.
CLI::App* AddSweepCommand(CLI::App& app, SweepOptions& options, int argc, char** argv);

// Runs the parsed `sweep` command: 0 done (warnings at most), 1 on an error (a sweep's run: the
// ensemble's exit statuses).
int SweepCommand(const CLI::App& sweep, SweepOptions& options, std::ostream& out, std::ostream& err);
