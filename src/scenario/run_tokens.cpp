// Splits a run file into the tokens of its records and joins them back into run-file text.
#include "scenario/run_tokens.h"

#include <cctype>

#include "driver/token_reader.h"

namespace {

// A cursor over the split tokens. Take checks no bounds, so ask Left for at least as many tokens
// before each call; that also keeps `next` from passing the end, so the unsigned subtraction in
// Left cannot wrap.
struct TokenWalk {
    std::vector<std::string> all;
    size_t next = 0;

    bool Left(size_t n) const { return all.size() - next >= n; }
    template <size_t N>
    void Take(std::array<std::string, N>& into)
    {
        for (std::string& t : into) t = all[next++];
    }
};

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        // isspace is undefined for negative values, which bytes above 127 become where char is
        // signed; hence the cast.
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        out.push_back(text.substr(start, i - start));
    }
    // A byte-order mark sticks to the first token. When white space follows the mark, the token is
    // left empty and has to go, or every later token would be taken one place too late.
    if (!out.empty()) {
        SkipByteOrderMark(out[0]);
        if (out[0].empty()) out.erase(out.begin());
    }
    return out;
}

// Text that is no whole number counts as 0, so as a plot number it ends the run and as initmode or
// notemode it means no such lines.
int IntOf(const std::string& t) { return ParseInt(t).value_or(0); }

template <size_t N>
void AddLine(std::string& out, const std::array<std::string, N>& tokens, size_t from = 0, size_t to = N)
{
    for (size_t i = from; i < to; ++i) {
        if (i > from) out += ' ';
        out += tokens[i];
    }
    out += '\n';
}

}  // namespace

RunTokens TokensOfRun(const std::string& text, std::string& problem)
{
    RunTokens run;
    problem.clear();
    TokenWalk t{Split(text)};
    while (t.Left(1)) {
        if (!t.Left(2)) {
            problem = "the run file ends inside the header of record " + std::to_string(run.records.size() + 1);
            return run;
        }
        // Only peeks at the plot number: the end record needs just two tokens, so it must be
        // recognised before a full record is asked for.
        if (IntOf(t.all[t.next + 1]) < 1) {
            run.endRecord = {t.all[t.next], t.all[t.next + 1]};
            return run;
        }
        RecordTokens r;
        const auto cut = [&] {
            problem = "the run file ends inside record " + std::to_string(run.records.size() + 1);
        };
        // The six fixed groups make 74 tokens; this one test covers the six unchecked takes below.
        // On a cut, `r` is dropped and `run` keeps the whole records before it.
        if (!t.Left(5 + 7 + 4 + 5 + 4 + 49)) return cut(), run;
        t.Take(r.header);
        t.Take(r.control);
        t.Take(r.location);
        t.Take(r.light);
        t.Take(r.soil);
        t.Take(r.climate);
        bool closed = false;
        while (t.Left(18)) {
            std::array<std::string, 18> line;
            t.Take(line);
            if (IntOf(line[1]) == -999) {
                r.speciesEnd = line;
                closed = true;
                break;
            }
            r.species.push_back(line);
        }
        if (!closed) return cut(), run;
        r.treesRead = IntOf(r.control[2]) != 0;
        if (r.treesRead) {
            closed = false;
            while (t.Left(4)) {
                std::array<std::string, 4> line;
                t.Take(line);
                // Only a dbh below 0 closes the list; 0 or an unreadable dbh stays a tree line.
                if (ParseReal(line[3]).value_or(0) < 0) {
                    r.treesEnd = line;
                    closed = true;
                    break;
                }
                r.trees.push_back(line);
            }
            if (!closed) return cut(), run;
            // notemode counts only once trees are read, since a record with initmode 0 has no note
            // either.
            r.noteRead = IntOf(r.control[6]) != 0;
            if (r.noteRead) {
                if (!t.Left(2)) return cut(), run;
                t.Take(r.note);
            }
        }
        run.records.push_back(std::move(r));
    }
    return run;
}

std::string RunTextOf(const RunTokens& run)
{
    std::string out;
    for (const RecordTokens& r : run.records) {
        AddLine(out, r.header);
        AddLine(out, r.control);
        AddLine(out, r.location);
        AddLine(out, r.light);
        AddLine(out, r.soil);
        out += r.climate[0] + '\n';
        // Index 0 is the lineid, so row 0 writes tokens 1 to 12 and row 3 writes 37 to 48.
        for (size_t row = 0; row < 4; ++row) AddLine(out, r.climate, 1 + 12 * row, 13 + 12 * row);
        for (const auto& line : r.species) AddLine(out, line);
        AddLine(out, r.speciesEnd);
        if (r.treesRead) {
            for (const auto& line : r.trees) AddLine(out, line);
            AddLine(out, r.treesEnd);
            if (r.noteRead) AddLine(out, r.note);
        }
    }
    if (run.endRecord.size() == 2) out += run.endRecord[0] + ' ' + run.endRecord[1] + '\n';
    return out;
}

std::vector<RecordLines> LinesOfRunText(const RunTokens& run)
{
    std::vector<RecordLines> out;
    int line = 1;
    for (const RecordTokens& r : run.records) {
        RecordLines l;
        l.header = line++;
        l.control = line++;
        l.location = line++;
        l.light = line++;
        l.soil = line++;
        l.climate = line;
        // One line for the lineid and four of monthly values.
        line += 5;
        l.firstSpecies = line;
        line += static_cast<int>(r.species.size());
        l.speciesEnd = line++;
        if (r.treesRead) {
            l.firstTree = line;
            line += static_cast<int>(r.trees.size());
            l.treesEnd = line++;
            if (r.noteRead) l.note = line++;
        }
        out.push_back(l);
    }
    return out;
}
