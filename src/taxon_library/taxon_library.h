// A species library: a CSV file with one row per species of the catalogue, the species' name
// in the first column and every parameter of a species line under its name. Read into plain
// values, each cell kept as written (the run file's token), with every error and warning found;
// written back from the same values.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "taxon_library/taxon_parameters.h"

// One finding of the reader or the checks.
struct LibraryMessage {
    bool error = true;     ///< false: a warning (the library is usable)
    int line = 0;          ///< 1-based line of the file; 0: the file as a whole
    std::string column;    ///< the column concerned, "" when none
    std::string text;      ///< a sentence naming what is wrong and the token found
};

struct LibrarySpecies {
    int number = 0;        ///< catalogue number 1..49, the SpecNum of its species line
    std::string name;      ///< the species cell as written
    int line = 0;          ///< line of the file holding the row (0: not read from a file)
    std::array<std::string, kSpeciesParameterCount> tokens;  ///< cells as written, without blanks
    std::array<double, kSpeciesParameterCount> values{};     ///< the numbers (SpecCode: 0)
};

struct SpeciesLibrary {
    std::vector<LibrarySpecies> species;   ///< by catalogue number: species 1..n, without a gap
    std::vector<LibraryMessage> messages;  ///< errors and warnings, in the order of the file

    bool HasErrors() const;
    // The species named `name` (English or French, in UTF-8 or ISO 8859-1, or its number for a
    // species beyond the catalogue); null when the library holds none of that name.
    const LibrarySpecies* Find(const std::string& name) const;
};

// Reads a library from its bytes. A UTF-8 byte-order mark at the start is skipped, lines may end
// in CR LF, blank lines and lines whose first character other than a blank is '#' are skipped.
// The first other line is the header: `species` and the sixteen parameter names, in any order.
// Cells may be quoted ("..."), blanks around a cell are dropped. Every cell is checked as the
// run file's reader checks the token, then against the plausible range (a warning).
SpeciesLibrary ReadSpeciesLibrary(const std::string& text);

// Checks one row's values against the limits (errors) and the plausible ranges (warnings),
// including the rules that join two parameters (DegdMax above DegdMin, a height curve above 0
// up to DbhMax, a negative Seeds only for species 1). Cells that did not parse are skipped.
std::vector<LibraryMessage> CheckLibrarySpecies(const LibrarySpecies& sp);

// Sets parameter `p` of `sp` from `token`: "" when the token is a valid value of its type
// (not yet range-checked), otherwise the error sentence ("DbhMax must be a decimal number, found 'x'").
std::string SetLibraryCell(LibrarySpecies& sp, int p, const std::string& token);

// The library as CSV: comment lines (each line of `comment` after "# "), the header, and one
// row per species, named in `lang` (1 English, 2 French; the French names in UTF-8). Lines end
// in a line feed; a cell is quoted only when it must be.
std::string WriteSpeciesLibrary(const std::vector<LibrarySpecies>& species, int lang, const std::string& comment);
// The cells of one CSV line as libraries and designs are read: blanks around a cell dropped, a
// quoted cell ("..." with "" for a quote) taken as it stands. "" when the line is well formed,
// otherwise what is wrong.
std::string SplitCsvCells(const std::string& line, std::vector<std::string>& cells);

// A CSV cell as the library and the definitions table write it: quoted when it holds a comma, a
// quote or a line end.
std::string LibraryCsvField(const std::string& s);

// "Error in species library FILE, line N, column C: TEXT" (or "Warning in ...").
std::string LibraryMessageLine(const std::string& file, const LibraryMessage& m);
