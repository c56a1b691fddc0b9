// Writes a species library as CSV, and the console line of a message about one.
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"

// Builds the whole file as one string, from the comment lines through the header to the species
// rows. Cells are written from the stored tokens, not the parsed values, so a number keeps the
// spelling it was read with. Header and cells both follow the order of kSpeciesParameters, which
// keeps them aligned. The name comes from the species number, so the language may differ from the
// one read.
std::string WriteSpeciesLibrary(const std::vector<LibrarySpecies>& species, int lang, const std::string& comment)
{
    std::string out;
    size_t start = 0;
    while (start < comment.size()) {
        size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        out += "# " + comment.substr(start, end - start) + "\n";
        start = end + 1;
    }
    out += "species";
    for (const SpeciesParameter& p : kSpeciesParameters) out += std::string(",") + p.name;
    out += "\n";
    for (const LibrarySpecies& sp : species) {
        out += LibraryCsvField(LibrarySpeciesName(sp.number, lang));
        for (const std::string& token : sp.tokens) {
            out += ',';
            out += LibraryCsvField(token);
        }
        out += "\n";
    }
    return out;
}

std::string LibraryMessageLine(const std::string& file, const LibraryMessage& m)
{
    std::string line = std::string(m.error ? "Error" : "Warning") + " in species library " + file;
    if (m.line > 0) line += ", line " + std::to_string(m.line);
    if (!m.column.empty()) line += ", column " + m.column;
    return line + ": " + m.text;
}

std::string LibraryCsvField(const std::string& s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (const char c : s) {
        // Quotes inside are doubled, as SplitCsvCells expects: a"b,c becomes "a""b,c".
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}
