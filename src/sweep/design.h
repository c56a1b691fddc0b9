// A design of runs: one row per parameter set, one column per parameter. Read from a CSV file
// or from a problem file and a sample matrix, every name and value checked before any run;
// made by the Morris, Saltelli (Sobol) and Latin-hypercube makers; applied to a record's text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "climate/climate_series.h"

enum class DesignTarget { species, site, climate };

// What a column varies.
struct DesignColumn {
    std::string name;                          ///< the header cell as written
    DesignTarget target = DesignTarget::site;
    int species = 0;                           ///< catalogue number (species columns)
    int parameter = 0;                         ///< index into kSpeciesParameters, kSiteParameters or kClimateParameters
    int line = 0;                              ///< line naming the column (header, or problem file's line)
    std::string file;                          ///< the file naming it when not the design's (a problem file)
};

// One finding about a design.
struct DesignMessage {
    bool error = true;   ///< false: a warning (the design is usable)
    int line = 0;        ///< 1-based line of the file; 0: the file as a whole
    std::string column;  ///< the column concerned, "" when none
    std::string text;
    std::string file;    ///< the file concerned when not the design's own (a problem file's names)

    DesignMessage() = default;
    DesignMessage(bool isError, int atLine, std::string inColumn, std::string says, std::string inFile = "")
        : error(isError), line(atLine), column(std::move(inColumn)), text(std::move(says)), file(std::move(inFile))
    {
    }
};

struct Design {
    std::string file;                              ///< the file the rows come from, for messages
    std::vector<DesignColumn> columns;
    std::vector<std::string> rowNames;             ///< the `row` cells, else "1", "2", ...
    std::vector<int> rowLines;                     ///< the file's line of each row
    std::vector<std::vector<std::string>> tokens;  ///< [row][column], the cells as written
    std::vector<std::vector<double>> values;       ///< [row][column]
    std::vector<DesignMessage> messages;           ///< errors and warnings, in the file's order

    bool HasErrors() const;
};

// Reads DESIGN.csv: comment lines (#) and blank lines skipped, a header naming an optional `row`
// column and the parameters (`Species.Parameter`, `site.Parameter`, `climate.Parameter`), one row
// per parameter set. Every name and value checked (CheckDesignValues).
Design ReadDesignCsv(const std::string& file, const std::string& text);

// The names and bounds of a design's factors.
struct DesignBounds {
    std::string file;
    std::vector<std::string> names;
    std::vector<double> lower;
    std::vector<double> upper;
    std::vector<int> lines;                ///< the line of each factor in the file
    std::vector<DesignMessage> messages;   ///< only errors
};

// A problem file as the SALib library reads and writes it: either text, one factor a line
// (`name lower upper`, blanks or commas between, `#` comments), or a JSON or Python-literal
// object {"num_vars": k, "names": [...], "bounds": [[lower, upper], ...]} (other keys ignored).
DesignBounds ReadProblemFile(const std::string& file, const std::string& text);

// A sample matrix (whitespace-separated numbers, one row per sample, one column per factor of
// `bounds`, `#` comments) as a design, checked as ReadDesignCsv checks one.
Design DesignFromMatrix(const DesignBounds& bounds, const std::string& file, const std::string& text);

// Checks the names of the columns (already in design.columns[].name) and the cells of the rows
// (design.tokens), filling in the columns' targets and the values and adding the messages.
void CheckDesignValues(Design& design);

// "Error in design FILE, line N, column C: TEXT" (or "Warning in ..."); the message's own file
// instead of FILE when it has one.
std::string DesignMessageLine(const std::string& file, const DesignMessage& m);

// ----- Makers (unit-cube points first, then scaled to the bounds) -----

// Morris (1991) trajectories on a grid of `levels` levels (even, 2 or more) in [0, 1]: each of
// `trajectories` trajectories holds k + 1 points, from a random base point each next point moves
// one factor, in a random order, by Delta = levels / (2 (levels - 1)) up or down (Campolongo
// et al. 2007). Rows: trajectories x (k + 1).
std::vector<std::vector<double>> MorrisPoints(int factors, int trajectories, int levels, std::uint64_t seed);

// Points 1..n (the origin, point 0, skipped) of the Sobol sequence in `dimensions` dimensions
// (1 to kSobolDimensions), Gray-code order, with the direction numbers of Joe and Kuo (2008).
inline constexpr int kSobolDimensions = 31;
std::vector<std::vector<double>> SobolPoints(int dimensions, int n);

// The Saltelli (2002, 2010) design of `samples` base samples: for sample j, A_j (factors 1..k of
// Sobol point j) and B_j (factors k+1..2k), then AB_j^i (A_j with factor i from B_j) for
// i = 1..k, BA_j^i (B_j with factor i from A_j) for i = 1..k, then B_j. Rows: samples x (2k + 2).
// With a non-zero seed the points are shifted by a random vector modulo 1 (one per dimension).
std::vector<std::vector<double>> SaltelliPoints(int factors, int samples, std::uint64_t seed);

// A Latin hypercube of `samples` points: for each factor the points fall one in each of the
// `samples` strata [s/n, (s+1)/n), at a uniform place within it, the strata shuffled.
std::vector<std::vector<double>> LatinHypercubePoints(int factors, int samples, std::uint64_t seed);

// The names of the rows of a maker: Morris "t3.0" .. "t3.k" (trajectory 3, its points), Saltelli
// "s2.A", "s2.AB1", ..., "s2.BA1", ..., "s2.B", Latin hypercube "1", "2", ...
std::vector<std::string> MakerRowNames(const std::string& design, int factors, int samples);

// Unit-cube points scaled to the bounds (lower + x (upper - lower)), whole numbers for the
// integer parameters (rounded to the nearest), written as a design CSV (values in their shortest
// exact decimal form). `comment` goes in `#` lines first.
std::string WriteDesignCsv(const DesignBounds& bounds, const std::vector<std::vector<double>>& points,
                           const std::vector<std::string>& rowNames, const std::string& comment);

// The shortest decimal form that reads back as `v` ("0.1", "170", "1e-07").
std::string ShortestDecimal(double v);

// ----- Application -----

struct AppliedRow {
    std::string text;     ///< the run file's text with the row's values in record `record`
    ClimateTrend trend;   ///< the run's trends with the row's climate values
    std::string problem;  ///< why the row cannot apply ("" when it applies)
};

// Row `row` of `design` applied to record `record` (1 = the first) of a run file's text (one
// the run's reader accepts): each site and control value and each species parameter replaces its
// token in place, every other byte kept; a value equal to the record's own keeps the record's
// token. Refused: a species the record has no line for, and a value that together with the
// record's others cannot run (DegdMax not above DegdMin, a height curve below 0 m, a plot too
// large for the tables).
AppliedRow ApplyDesignRow(const std::string& runText, int record, const Design& design, size_t row,
                          const ClimateTrend& base);
