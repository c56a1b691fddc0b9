// The shapes of the lines of a run file, record after record, as the reader reads them.
#include "cli/line_shape_hint.h"

#include <sstream>
#include <vector>

#include "driver/token_reader.h"

namespace {

struct LineKind {
    int values;
    const char* name;  // "each climate line has", "the control line has"
};

// The values of each line of `text`, blank lines left out, with their line numbers.
struct TextLine {
    int number;
    std::vector<std::string> values;
};

std::vector<TextLine> ValuesByLine(const std::string& text)
{
    std::vector<TextLine> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (number == 1) SkipByteOrderMark(line);
        std::istringstream words(line);
        TextLine l{number, {}};
        for (std::string w; words >> w;) l.values.push_back(w);
        if (!l.values.empty()) lines.push_back(std::move(l));
    }
    return lines;
}

// The value at `index` (0-based) of a line as an integer; `fallback` when there is none.
int IntAt(const TextLine& l, size_t index, int fallback)
{
    if (index >= l.values.size()) return fallback;
    const auto v = ParseInt(l.values[index]);
    return v ? *v : fallback;
}

}  // namespace

std::string LineShapeHint(const std::string& runText, int stopLine)
{
    const std::vector<TextLine> lines = ValuesByLine(runText);
    const LineKind kHeader{5, "the header line of a record has"}, kControl{7, "the control line has"},
        kLocation{4, "the location line has"}, kLight{5, "the light line has"}, kSoil{4, "the soil line has"},
        kClimateId{1, "the line before the climate lines has"}, kClimate{12, "each climate line has"},
        kSpecies{18, "each species line has"}, kTree{4, "each tree line has"}, kNote{2, "the note line has"};
    size_t i = 0;
    // Checks the next line against `kind`; false (with the hint set) when its shape is off.
    std::string hint;
    const auto expect = [&](const LineKind& kind) {
        if (i >= lines.size() || (stopLine > 0 && lines[i].number > stopLine)) return false;
        const TextLine& l = lines[i++];
        if (static_cast<int>(l.values.size()) == kind.values) return true;
        hint = "hint: line " + std::to_string(l.number) + " has " + std::to_string(l.values.size()) +
               (l.values.size() == 1 ? " value; " : " values; ") + kind.name + " " + std::to_string(kind.values);
        return false;
    };
    while (i < lines.size()) {
        // A plot number below 1 ends the run: the end record is its name and number alone.
        if (lines[i].values.size() == 2 && IntAt(lines[i], 1, 1) < 1) break;
        if (!expect(kHeader)) break;
        if (i >= lines.size()) break;
        const int initmode = IntAt(lines[i], 2, 0);
        const int notemode = IntAt(lines[i], 6, 0);
        if (!expect(kControl) || !expect(kLocation) || !expect(kLight) || !expect(kSoil) || !expect(kClimateId)) break;
        bool ok = true;
        for (int m = 0; ok && m < 4; ++m) ok = expect(kClimate);
        // Species lines up to the one numbered -999.
        while (ok) {
            const bool closing = i < lines.size() && IntAt(lines[i], 1, 0) == -999;
            ok = expect(kSpecies);
            if (closing) break;
        }
        if (ok && initmode != 0) {
            // Tree lines up to the one of a negative dbh, then the note line.
            while (ok) {
                const bool closing = i < lines.size() && lines[i].values.size() >= 4 &&
                                     ParseReal(lines[i].values[3]).value_or(0) < 0;
                ok = expect(kTree);
                if (closing) break;
            }
            if (ok && notemode != 0) ok = expect(kNote);
        }
        if (!ok) break;
    }
    return hint;
}
