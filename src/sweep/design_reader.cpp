// Reads a design: DESIGN.csv, or a problem file and a sample matrix; then checks every column
// name and every cell, collecting all errors and warnings with their line and column.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "driver/token_reader.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "state/input_error.h"
#include "sweep/design.h"
#include "sweep/sweep_parameters.h"

namespace {

// The lines of a text with their numbers, without blank and comment lines; a UTF-8 byte-order
// mark at the start skipped.
struct TextLine {
    int number;
    std::string text;
};

std::vector<TextLine> ContentLines(const std::string& text)
{
    std::vector<TextLine> lines;
    // Searching backwards from position 0 can only match at the very start. Left in, the three
    // bytes would become part of the first column's name, which would then match no parameter.
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string whole = text.substr(start, end - start);
        start = end + 1;
        // The first character that is not blank decides, so an indented # also starts a comment
        // line.
        const size_t first = whole.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || whole[first] == '#') continue;
        lines.push_back({line, std::move(whole)});
    }
    return lines;
}

std::vector<std::string> SpeciesParameterNames()
{
    std::vector<std::string> names;
    for (const SpeciesParameter& p : kSpeciesParameters) names.push_back(p.name);
    return names;
}

// The names come without their prefix; ResolveColumn puts "site." or "climate." before those it
// suggests.
std::vector<std::string> RecordParameterNames(bool site)
{
    std::vector<std::string> names;
    if (site) {
        for (const RecordParameter& p : kSiteParameters) names.push_back(p.name);
    } else {
        for (const RecordParameter& p : kClimateParameters) names.push_back(p.name);
    }
    return names;
}

// Resolves `c.name` into its target: "" when it names a parameter, otherwise the error sentence.
std::string ResolveColumn(DesignColumn& c)
{
    const std::string& name = c.name;
    // The first dot divides the name: a.b.c has the prefix a and the parameter b.c.
    const size_t dot = name.find('.');
    if (dot == std::string::npos) {
        std::string hint;
        if (SpeciesParameterIndex(name) >= 0) {
            hint = "; a species parameter is named after its species, as in Sugar_maple." + name;
        } else {
            std::vector<std::string> near;
            for (const bool site : {true, false}) {
                for (const std::string& n : NearestNames(name, RecordParameterNames(site), 2)) {
                    near.push_back((site ? "site." : "climate.") + n);
                }
            }
            hint = DidYouMean(near);
        }
        return "the column '" + ShownToken(name) +
               "' must be named Species.Parameter, site.Parameter or climate.Parameter" + hint;
    }
    const std::string prefix = name.substr(0, dot);
    const std::string param = name.substr(dot + 1);
    // These two prefixes are taken before the species library is asked, so neither is ever looked
    // up as a species.
    if (prefix == "site" || prefix == "climate") {
        const bool site = prefix == "site";
        const int p = site ? SiteParameterIndex(param) : ClimateParameterIndex(param);
        if (p < 0) {
            std::vector<std::string> near;
            for (const std::string& n : NearestNames(param, RecordParameterNames(site), 3)) near.push_back(prefix + "." + n);
            return "unknown " + prefix + " parameter '" + ShownToken(param) + "' in column '" + ShownToken(name) + "'" +
                   DidYouMean(near);
        }
        c.target = site ? DesignTarget::site : DesignTarget::climate;
        c.parameter = p;
        return "";
    }
    // The target and the species are written before they are judged, so after an error the column
    // may be half filled. A caller must go by the returned sentence, not by these fields. When
    // both species and parameter are unknown, only the species is reported.
    c.target = DesignTarget::species;
    c.species = LibrarySpeciesNumber(prefix);
    const int p = SpeciesParameterIndex(param);
    if (c.species == 0) {
        std::vector<std::string> near;
        for (const std::string& n : NearestSpeciesNames(prefix)) near.push_back(n + "." + param);
        // A misspelt site or climate ends up here too, because every other prefix is taken for a
        // species; hence the two words are compared along with the species names.
        for (const std::string& n : NearestNames(prefix, {"site", "climate"}, 1)) near.push_back(n + "." + param);
        return "unknown species '" + ShownToken(prefix) + "' in column '" + ShownToken(name) + "'" + DidYouMean(near);
    }
    if (p < 0) {
        std::vector<std::string> near;
        for (const std::string& n : NearestNames(param, SpeciesParameterNames(), 3)) near.push_back(prefix + "." + n);
        return "unknown species parameter '" + ShownToken(param) + "' in column '" + ShownToken(name) + "'" +
               DidYouMean(near);
    }
    if (p == kSpecCode) return "SpecCode, the species' code, is not a number a design can vary";
    c.parameter = p;
    return "";
}

// Only for a resolved column whose target is not species: whatever is not site is looked up in the
// climate table.
const RecordParameter& RecordParameterOf(const DesignColumn& c)
{
    return c.target == DesignTarget::site ? kSiteParameters[c.parameter] : kClimateParameters[c.parameter];
}

ParameterType TypeOf(const DesignColumn& c)
{
    return c.target == DesignTarget::species ? kSpeciesParameters[c.parameter].type : RecordParameterOf(c).type;
}

// Two columns name the same parameter when they have the same target, species and parameter.
bool SameParameter(const DesignColumn& a, const DesignColumn& b)
{
    // The target is compared as well because the parameter numbers index separate tables, so that
    // number 2 of site and number 2 of climate are different parameters. The species counts only
    // for species columns, since ResolveColumn leaves it alone for the others.
    return a.target == b.target && a.parameter == b.parameter && (a.target != DesignTarget::species || a.species == b.species);
}

}  // namespace

// Warnings do not count, so a design that has only warnings passes.
bool Design::HasErrors() const
{
    return std::any_of(messages.begin(), messages.end(), [](const DesignMessage& m) { return m.error; });
}

// Resolves the columns in place, then turns the tokens into values. Each row of tokens must hold
// one token per column, and rowLines one number per row, as both are indexed without a check.
// Messages are added to those already there, and checking goes on after a fault. WriteDesignCsv
// calls this with a header alone, just to learn the columns' targets and parameters.
void CheckDesignValues(Design& d)
{
    // A column is usable when its name resolves and repeats no earlier one. The cells of the
    // others are passed over, so that a bad header gives one message instead of one for each row.
    std::vector<bool> usable(d.columns.size(), false);
    for (size_t c = 0; c < d.columns.size(); ++c) {
        DesignColumn& col = d.columns[c];
        if (const std::string problem = ResolveColumn(col); !problem.empty()) {
            // A fault in a name belongs to the file that names the column, which for a sample
            // matrix is the problem file; hence col.file. Faults in cells leave the file out, and
            // DesignMessageLine then uses the one it is given.
            d.messages.push_back({true, col.line, col.name, problem, col.file});
            continue;
        }
        usable[c] = true;
        // A repeated column loses its mark, so later ones are compared with the first only: if
        // columns 0, 1 and 2 are the same parameter, 1 and 2 are both reported against 0.
        for (size_t e = 0; e < c; ++e) {
            if (usable[e] && SameParameter(d.columns[e], col)) {
                d.messages.push_back({true, col.line, col.name,
                                      "the column " + ShownToken(col.name) + " names the same parameter as the column " +
                                          ShownToken(d.columns[e].name),
                                      col.file});
                usable[c] = false;
                break;
            }
        }
    }
    if (d.columns.empty()) d.messages.push_back({true, 0, "", "the design names no parameter"});
    if (d.tokens.empty()) d.messages.push_back({true, 0, "", "the design holds no row"});

    // A cell that is skipped or refused keeps 0.0, which looks like a real value. The values can
    // be relied on only when HasErrors() is false.
    d.values.assign(d.tokens.size(), std::vector<double>(d.columns.size(), 0.0));
    for (size_t r = 0; r < d.tokens.size(); ++r) {
        const int line = d.rowLines[r];
        // The species cells of the row, one library row per species, checked together so that
        // the rules joining two parameters apply (DegdMax above DegdMin, the height curve).
        std::vector<LibrarySpecies> species;
        // Runs parallel to species: entry k lists the columns whose cells were accepted for
        // species[k], and is used below to name the column in a message.
        std::vector<std::vector<size_t>> speciesColumns;
        for (size_t c = 0; c < d.columns.size(); ++c) {
            if (!usable[c]) continue;
            const DesignColumn& col = d.columns[c];
            const std::string& token = d.tokens[r][c];
            if (col.target == DesignTarget::species) {
                // The first cell of a species in this row creates its library row, and later cells
                // find it again by number, so the columns of a species need not stand side by
                // side.
                auto it = std::find_if(species.begin(), species.end(),
                                       [&](const LibrarySpecies& s) { return s.number == col.species; });
                if (it == species.end()) {
                    LibrarySpecies sp;
                    sp.number = col.species;
                    sp.name = LibrarySpeciesName(col.species, 1);
                    sp.line = line;
                    species.push_back(sp);
                    speciesColumns.emplace_back();
                    // push_back may move the whole vector, which leaves the old iterator invalid,
                    // so it is taken anew.
                    it = species.end() - 1;
                }
                const size_t k = static_cast<size_t>(it - species.begin());
                if (const std::string problem = SetLibraryCell(*it, col.parameter, token); !problem.empty()) {
                    d.messages.push_back({true, line, col.name, problem});
                    continue;
                }
                speciesColumns[k].push_back(c);
                // The value is read back from the library row, so the design holds the number that
                // SetLibraryCell stored and need not parse the token a second time.
                d.values[r][c] = it->values[col.parameter];
                continue;
            }
            const RecordParameter& p = RecordParameterOf(col);
            double v = 0;
            if (p.type == ParameterType::integer) {
                const auto i = ParseInt(token);
                if (!i) {
                    d.messages.push_back({true, line, col.name, FieldSentence(p.name, "a whole number", token)});
                    continue;
                }
                v = *i;
            } else {
                const auto x = ParseReal(token);
                if (!x) {
                    d.messages.push_back({true, line, col.name, FieldSentence(p.name, "a decimal number", token)});
                    continue;
                }
                v = *x;
            }
            // Both kinds of number come together here as a double, so one check of the limits
            // serves integers and reals.
            if (!WithinRecordLimits(p, v)) {
                d.messages.push_back({true, line, col.name, FieldSentence(p.name, p.rule, token)});
                continue;
            }
            d.values[r][c] = v;
        }
        // This waits until the whole row is read, because the two cells that a rule joins may
        // stand in any order. A species is still checked when one of its cells was refused.
        for (size_t k = 0; k < species.size(); ++k) {
            for (const LibraryMessage& m : CheckLibrarySpecies(species[k])) {
                // The library names a bare parameter, the design a full column: DegdMax becomes
                // Sugar_maple.DegdMax if this row set it through that column. A parameter that no
                // accepted cell set keeps its bare name.
                std::string column = m.column;
                for (const size_t c : speciesColumns[k]) {
                    if (kSpeciesParameters[d.columns[c].parameter].name == m.column) column = d.columns[c].name;
                }
                d.messages.push_back({m.error, line, column, m.text});
            }
        }
    }
}

// The first content line is the header and the others are rows. A fault in the header ends the
// reading at once, since no cell could be assigned to a column; a malformed row is reported and
// left out, and the reading goes on. Names and values are judged at the end by CheckDesignValues.
Design ReadDesignCsv(const std::string& file, const std::string& text)
{
    Design d;
    d.file = file;
    const std::vector<TextLine> lines = ContentLines(text);
    if (lines.empty()) {
        d.messages.push_back({true, 0, "", "the design must begin with a header line naming its columns, found none"});
        return d;
    }
    std::vector<std::string> cells;
    if (const std::string problem = SplitCsvCells(lines[0].text, cells); !problem.empty()) {
        d.messages.push_back({true, lines[0].number, "", problem});
        return d;
    }
    int rowColumn = -1;
    std::vector<int> columnOf;  // header cell -> index into d.columns, -1 for `row`
    for (size_t k = 0; k < cells.size(); ++k) {
        // The column row is optional and may stand anywhere. The header a,row,b gives columnOf the
        // entries 0, -1, 1 and d.columns only a and b.
        if (cells[k] == "row") {
            if (rowColumn >= 0) {
                d.messages.push_back({true, lines[0].number, "row", "the header names the column row twice"});
                return d;
            }
            rowColumn = static_cast<int>(k);
            columnOf.push_back(-1);
            continue;
        }
        DesignColumn col;
        col.name = cells[k];
        col.line = lines[0].number;
        columnOf.push_back(static_cast<int>(d.columns.size()));
        d.columns.push_back(col);
    }
    for (size_t l = 1; l < lines.size(); ++l) {
        const int number = lines[l].number;
        // The header's cells are overwritten here; from now on columnOf and d.columns stand for
        // them.
        if (const std::string problem = SplitCsvCells(lines[l].text, cells); !problem.empty()) {
            d.messages.push_back({true, number, "", problem});
            continue;
        }
        // Dropping a row of the wrong length keeps the promise of one token per column that
        // CheckDesignValues builds on.
        if (cells.size() != columnOf.size()) {
            d.messages.push_back({true, number, "",
                                  FormatText("the row must have a cell for each of the %zu columns of the header, found "
                                             "%zu cells",
                                             columnOf.size(), cells.size())});
            continue;
        }
        std::vector<std::string> tokens(d.columns.size());
        // Without a column row, the name is the row's place among the rows kept: if the second of
        // three rows is left out, the third is named 2.
        std::string name = std::to_string(d.tokens.size() + 1);
        for (size_t k = 0; k < cells.size(); ++k) {
            if (columnOf[k] < 0) {
                name = cells[k];
            } else {
                tokens[static_cast<size_t>(columnOf[k])] = cells[k];
            }
        }
        // Numbers given by the reader cannot repeat, so only names from the file are checked.
        if (rowColumn >= 0) {
            const auto same = std::find(d.rowNames.begin(), d.rowNames.end(), name);
            if (name.empty()) {
                d.messages.push_back({true, number, "row", "the row's name must not be empty"});
            } else if (same != d.rowNames.end()) {
                d.messages.push_back({true, number, "row",
                                      "the row name " + ShownToken(name) + " is given twice, on line " +
                                          std::to_string(d.rowLines[same - d.rowNames.begin()]) + " and on this line"});
            }
        }
        // The three vectors grow together, even after a fault in the name, so that one index means
        // the same row in all of them; the line looked up above for a repeated name depends on it.
        d.rowNames.push_back(name);
        d.rowLines.push_back(number);
        d.tokens.push_back(std::move(tokens));
    }
    CheckDesignValues(d);
    return d;
}

std::string DesignMessageLine(const std::string& file, const DesignMessage& m)
{
    std::string line = std::string(m.error ? "Error" : "Warning") + " in design " + (m.file.empty() ? file : m.file);
    if (m.line > 0) line += ", line " + std::to_string(m.line);
    if (!m.column.empty()) line += ", column " + m.column;
    return line + ": " + m.text;
}

// Builds the same Design as ReadDesignCsv, with the columns taken from the problem and one row
// from each content line of the matrix. The bounds themselves are not compared with the numbers
// here.
Design DesignFromMatrix(const DesignBounds& bounds, const std::string& file, const std::string& text)
{
    Design d;
    d.file = file;
    for (size_t k = 0; k < bounds.names.size(); ++k) {
        DesignColumn col;
        col.name = bounds.names[k];
        col.line = k < bounds.lines.size() ? bounds.lines[k] : 0;
        col.file = bounds.file;
        d.columns.push_back(col);
    }
    for (const TextLine& l : ContentLines(text)) {
        std::vector<std::string> fields;
        std::string field;
        // The added blank closes the last field, which would otherwise be lost at the end of the
        // line. Runs of blanks make no empty fields.
        for (const char c : l.text + " ") {
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!field.empty()) fields.push_back(field);
                field.clear();
            } else {
                field.push_back(c);
            }
        }
        if (fields.size() != d.columns.size()) {
            d.messages.push_back({true, l.number, "",
                                  FormatText("the sample must have a number for each of the %zu factors of the problem, "
                                             "found %zu",
                                             d.columns.size(), fields.size())});
            continue;
        }
        // A whole number written as a real (3.000000e+00) is the whole number of an integer parameter.
        for (size_t k = 0; k < fields.size(); ++k) {
            // Works on a copy, because ResolveColumn writes into its argument. A name that does
            // not resolve is passed over silently here and reported once by CheckDesignValues.
            DesignColumn col = d.columns[k];
            if (!ResolveColumn(col).empty() || TypeOf(col) != ParameterType::integer) continue;
            if (const auto v = ParseReal(fields[k]); v && *v == std::floor(*v) && std::fabs(*v) < 2e9) {
                fields[k] = ShortestDecimal(*v);
            }
        }
        // Matrix rows have no names of their own, so they are numbered in the order kept; a row
        // left out uses up no number.
        d.rowNames.push_back(std::to_string(d.tokens.size() + 1));
        d.rowLines.push_back(l.number);
        d.tokens.push_back(std::move(fields));
    }
    CheckDesignValues(d);
    return d;
}
