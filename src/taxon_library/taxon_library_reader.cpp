// Reads a species library: the header, then one row per species, every cell checked as the run
// file's reader checks its token; all errors and warnings are collected, in the file's order.
#include <algorithm>
#include <cstdio>

#include "driver/token_reader.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "state/catalogue.h"
#include "state/input_error.h"

namespace {

// Turns the bytes of a CSV file into species rows and a list of messages, going on after most
// errors so that one reading reports as many as possible. ReadSpeciesLibrary cuts the text into
// lines and SplitCsvCells cuts a line into cells; ReadHeader maps each column to a parameter
// index, which later rows use to place their cells, so columns may come in any order. A faulty
// header ends the reading, since no row could be placed. Accepted rows are sorted by number at the
// end and searched for gaps. The value -1 lets p + 1 index an array with the species column in
// slot 0.
constexpr int kSpeciesCell = -1;  // the header's position of the species column

// Carriage return counts as a blank, which is how the CR of a CR LF line end is dropped. Line feed
// is left out because lines are already cut there.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string> ColumnNames()
{
    std::vector<std::string> names{"species"};
    for (const SpeciesParameter& p : kSpeciesParameters) names.push_back(p.name);
    return names;
}

// Reads the header's cells into `columns` (kSpeciesCell or a parameter's index); false after
// an error, which leaves the rows unreadable.
bool ReadHeader(const std::vector<std::string>& cells, int line, std::vector<int>& columns, SpeciesLibrary& lib)
{
    bool ok = true;
    bool seen[kSpeciesParameterCount + 1] = {};
    // Goes through all cells even after an error. A misspelt column is thus reported twice over,
    // once as unknown and once, further down, among the missing ones.
    for (const std::string& cell : cells) {
        const int p = cell == "species" ? kSpeciesCell : SpeciesParameterIndex(cell);
        if (cell != "species" && p < 0) {
            lib.messages.push_back({true, line, "",
                                    "the header names an unknown column '" + ShownToken(cell) + "'" +
                                        DidYouMean(NearestNames(cell, ColumnNames(), 1))});
            ok = false;
            continue;
        }
        if (seen[p + 1]) {
            lib.messages.push_back({true, line, cell, "the header names the column " + cell + " twice"});
            ok = false;
        }
        seen[p + 1] = true;
        columns.push_back(p);
    }
    std::string missing;
    for (int p = kSpeciesCell; p < kSpeciesParameterCount; ++p) {
        if (seen[p + 1]) continue;
        missing += (missing.empty() ? "" : ", ") + std::string(p == kSpeciesCell ? "species" : kSpeciesParameters[p].name);
    }
    if (!missing.empty()) {
        lib.messages.push_back({true, line, "", "the header lacks the column(s) " + missing});
        ok = false;
    }
    return ok;
}

}  // namespace

// Each pass of the outer loop reads one cell and the comma after it. The line `a , "b ""c""",`
// gives three cells: a, then b "c", then an empty one, because a comma at the end opens another
// cell. A quote that is not the first character of a cell is ordinary text. After an error,
// `cells` holds only those read before it.
std::string SplitCsvCells(const std::string& line, std::vector<std::string>& cells)
{
    cells.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && IsBlank(line[i])) ++i;
        std::string cell;
        if (i < n && line[i] == '"') {
            ++i;
            while (true) {
                if (i == n) return "a quoted cell must be closed on its own line";
                if (line[i] == '"') {
                    // The doubled quote must be tested before the closing one, or "" would end the
                    // cell early.
                    if (i + 1 < n && line[i + 1] == '"') {
                        cell.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell.push_back(line[i++]);
            }
            while (i < n && IsBlank(line[i])) ++i;
            if (i < n && line[i] != ',') return "a quoted cell must be followed by a comma or the end of the line";
        } else {
            while (i < n && line[i] != ',') cell.push_back(line[i++]);
            while (!cell.empty() && IsBlank(cell.back())) cell.pop_back();
        }
        cells.push_back(cell);
        if (i == n) return "";
        ++i;  // the comma
    }
}

bool SpeciesLibrary::HasErrors() const
{
    return std::any_of(messages.begin(), messages.end(), [](const LibraryMessage& m) { return m.error; });
}

// Compares catalogue numbers, not spellings, so a row written in one language is found by its name
// in the other. Number 0 means an unknown name and matches nothing. The pointer refers into
// `species` and is lost when that vector is changed.
const LibrarySpecies* SpeciesLibrary::Find(const std::string& name) const
{
    const int number = LibrarySpeciesNumber(name);
    for (const LibrarySpecies& sp : species) {
        if (number != 0 && sp.number == number) return &sp;
    }
    return nullptr;
}

SpeciesLibrary ReadSpeciesLibrary(const std::string& text)
{
    SpeciesLibrary lib;
    std::vector<int> columns;
    bool haveHeader = false;
    std::vector<std::string> cells;
    bool unread = false;  // a row unread or naming no species: it may be the one a gap lacks
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The line number advances on skipped lines as well, so messages give the line an editor
    // shows. A final line feed adds no extra line, and a last line without one is still read.
    for (int line = 1; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string whole = text.substr(start, end - start);
        start = end + 1;

        const size_t first = whole.find_first_not_of(" \t\r\v\f");
        if (first == std::string::npos || whole[first] == '#') continue;
        if (const std::string problem = SplitCsvCells(whole, cells); !problem.empty()) {
            lib.messages.push_back({true, line, "", problem});
            // Without a readable header the cells of the rows have no meaning, so the reading
            // stops here; a faulty row is only passed over.
            if (!haveHeader) return lib;
            continue;
        }
        if (!haveHeader) {
            haveHeader = true;
            if (!ReadHeader(cells, line, columns, lib)) return lib;
            continue;
        }
        if (cells.size() != columns.size()) {
            lib.messages.push_back({true, line, "",
                                    FormatText("the row must have a cell for each of the %zu columns of the header, "
                                               "found %zu cells",
                                               columns.size(), cells.size())});
            unread = true;
            continue;
        }

        LibrarySpecies sp;
        sp.line = line;
        bool named = true;
        for (size_t c = 0; c < cells.size(); ++c) {
            const int p = columns[c];
            if (p == kSpeciesCell) {
                sp.name = cells[c];
                sp.number = LibrarySpeciesNumber(cells[c]);
                // The other cells of a row with an unknown name are still read, so their type
                // errors are reported in the same run, but the row is not kept or range-checked.
                if (sp.number == 0) {
                    named = false;
                    lib.messages.push_back(
                        {true, line, "species",
                         FieldSentence("species", "a name of the species catalogue", cells[c]) +
                             DidYouMean(NearestSpeciesNames(cells[c]))});
                }
                continue;
            }
            // A refused cell stays empty in the row, and CheckLibrarySpecies then skips it, so it
            // gets one message and not two.
            if (const std::string problem = SetLibraryCell(sp, p, cells[c]); !problem.empty()) {
                lib.messages.push_back({true, line, kSpeciesParameters[p].name, problem});
            }
        }
        if (!named) {
            unread = true;
            continue;
        }
        // The first row of a species is kept and a later one is dropped before its range checks.
        // This keeps the numbers unique, which the search for gaps relies on.
        const auto same = std::find_if(lib.species.begin(), lib.species.end(),
                                       [&](const LibrarySpecies& o) { return o.number == sp.number; });
        if (same != lib.species.end()) {
            lib.messages.push_back({true, line, "species",
                                    "species " + ShownSpeciesName(sp.name) + " is given twice, on line " +
                                        std::to_string(same->line) + " and on this line"});
            continue;
        }
        const std::vector<LibraryMessage> checks = CheckLibrarySpecies(sp);
        lib.messages.insert(lib.messages.end(), checks.begin(), checks.end());
        lib.species.push_back(std::move(sp));
    }
    if (!haveHeader) {
        lib.messages.push_back({true, 0, "", "the file must begin with a header line naming the columns (species, " +
                                                 std::string(kSpeciesParameters[0].name) + ", ...), found none"});
        return lib;
    }

    // The search below compares each row only with the one before it, so it needs the rows in
    // ascending order, whatever their order in the file.
    std::sort(lib.species.begin(), lib.species.end(),
              [](const LibrarySpecies& a, const LibrarySpecies& b) { return a.number < b.number; });
    // A record describes catalogue species 1, 2, 3, ... in this order, so a library must too.
    // The missing numbers are listed by runs: "2 (White_birch) to 4 (Red_spruce)".
    const auto named = [](int n) {
        return std::to_string(n) + (n <= kCatalogueSpecies ? " (" + LibrarySpeciesName(n, 1) + ")" : "");
    };
    std::string missing;
    int expected = 1;
    for (const LibrarySpecies& sp : lib.species) {
        // With species 1, 3 and 7 the list becomes "2, 4 to 6", each number followed by its name;
        // with 6 in place of 7 it ends in "4, 5", as two neighbours are joined by a comma. Species
        // after the last row are not counted as missing, so a library may stop at any number.
        if (sp.number > expected) {
            missing += (missing.empty() ? "" : ", ") + named(expected);
            if (sp.number - 1 > expected) missing += (sp.number - 2 > expected ? " to " : ", ") + named(sp.number - 1);
        }
        expected = sp.number + 1;
    }
    // After a row with a wrong cell count or an unknown name, the gap may be only a result of that
    // error, so it is not reported as well.
    if (!missing.empty() && !unread) {
        lib.messages.push_back({true, 0, "species",
                                "the species must be catalogue species 1 to " + std::to_string(lib.species.back().number) +
                                    " without a gap (the species lines of a record follow the catalogue), missing " +
                                    missing});
    }
    return lib;
}
