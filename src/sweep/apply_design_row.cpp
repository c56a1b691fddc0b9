// Applies a design row to one plot record of a run file's text: each value the row gives for
// the record replaces the token of its field in place, so that every other byte stays.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "driver/token_reader.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "sweep/design.h"
#include "sweep/sweep_parameters.h"

namespace {

// Splices one design row into a run file's text without reformatting it. The text is cut into byte
// ranges of whitespace-separated tokens, a walk over their fixed layout finds the wanted plot
// record, and the row's site and species values are gathered as edits keyed by token index.
// Climate values go to the returned trend instead. The new text is built only after the combined
// values pass their checks, so a refused row returns a problem and an empty text.
struct Spot {
    size_t start;
    size_t size;
};

std::vector<Spot> TokenSpots(const std::string& text)
{
    std::vector<Spot> spots;
    // A leading UTF-8 byte order mark is skipped so that it does not stick to the first token. It
    // stays in the text, since spots only point into it: "ab  7" gives {0,2} and {4,1}.
    size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        spots.push_back({start, i - start});
    }
    return spots;
}

// Where record `record` stands among the tokens: its first token and the token of each species
// line's SpecNum, by species number. "" when found, otherwise why not.
struct RecordPlace {
    size_t first = 0;
    std::vector<std::pair<int, size_t>> species;  ///< (number, token of the SpecNum)
};

// Records have no fixed length, so reaching record 3 means stepping through records 1 and 2 in
// full. `next` never passes spots.size(), which keeps the unsigned subtractions from wrapping.
// `place` is written only on success.
std::string FindRecord(const std::string& text, const std::vector<Spot>& spots, int record, RecordPlace& place)
{
    const auto tok = [&](size_t k) { return text.substr(spots[k].start, spots[k].size); };
    const auto intAt = [&](size_t k) { return ParseInt(tok(k)).value_or(0); };
    size_t next = 0;
    for (int r = 1;; ++r) {
        // A second token that is below 1 or not an integer ends the list of records, as does
        // running out of tokens. At r = 3 two records were passed, hence r - 1 in the message.
        if (spots.size() - next < 2 || intAt(next + 1) < 1) {
            return "the run file holds " + std::to_string(r - 1) + " plot record" + (r == 2 ? "" : "s") +
                   ", not a record " + std::to_string(record);
        }
        if (spots.size() - next < static_cast<size_t>(kFirstSpeciesToken)) break;
        RecordPlace here;
        here.first = next;
        const int initmode = intAt(next + 7);
        const int notemode = intAt(next + 11);
        next += kFirstSpeciesToken;
        bool closed = false;
        while (spots.size() - next >= 18) {
            const int number = intAt(next + 1);
            // A species line takes 18 tokens with its number second; -999 there marks the closing
            // line, which is just as long and must be skipped whole.
            if (number == -999) {
                closed = true;
                next += 18;
                break;
            }
            here.species.emplace_back(number, next + 1);
            next += 18;
        }
        if (!closed) break;
        // Tested once the species lines are closed, so the wanted record's own tree list is not
        // walked.
        if (r == record) {
            place = std::move(here);
            return "";
        }
        if (initmode != 0) {
            bool treesClosed = false;
            while (spots.size() - next >= 4) {
                next += 4;
                // Trees take four tokens each, and a negative fourth token closes the list.
                if (ParseReal(tok(next - 1)).value_or(0) < 0) {
                    treesClosed = true;
                    break;
                }
            }
            if (!treesClosed) break;
            if (notemode != 0) {
                if (spots.size() - next < 2) break;
                next += 2;
            }
        }
    }
    return "the run file ends before record " + std::to_string(record) + " is complete";
}

}  // namespace

AppliedRow ApplyDesignRow(const std::string& runText, int record, const Design& design, size_t row,
                          const ClimateTrend& base)
{
    AppliedRow out;
    out.trend = base;
    const std::vector<Spot> spots = TokenSpots(runText);
    RecordPlace place;
    if (std::string problem = FindRecord(runText, spots, record, place); !problem.empty()) {
        out.problem = std::move(problem);
        return out;
    }
    const auto tokenAt = [&](size_t k) { return runText.substr(spots[k].start, spots[k].size); };
    const std::string plot = tokenAt(place.first);
    const std::string where = "record " + std::to_string(record) + " (" + plot + ")";

    std::vector<std::pair<size_t, std::string>> edits;  // token index, new text
    // A value equal to the record's own keeps the record's token.
    const auto replace = [&](size_t k, const std::string& token, double value) {
        const std::string old = tokenAt(k);
        const auto was = ParseReal(old);
        // Compared as numbers, so a record's "0.50" survives a design value of 0.5. A token that
        // does not parse is always replaced.
        if (!(was && *was == value)) edits.emplace_back(k, token);
    };

    std::vector<LibrarySpecies> changed;  // the species lines the row changes, for their checks
    const std::vector<double>& values = design.values[row];
    for (size_t c = 0; c < design.columns.size(); ++c) {
        const DesignColumn& col = design.columns[c];
        const std::string& token = design.tokens[row][c];
        switch (col.target) {
        case DesignTarget::climate:
            if (col.parameter == 0) out.trend.warming = values[c];
            if (col.parameter == 1) out.trend.precipitationChange = values[c];
            if (col.parameter == 2) out.trend.fromYear = static_cast<int>(values[c]);
            break;
        case DesignTarget::site:
            replace(place.first + static_cast<size_t>(kSiteParameters[col.parameter].token), token, values[c]);
            break;
        case DesignTarget::species: {
            const auto line = std::find_if(place.species.begin(), place.species.end(),
                                           [&](const auto& s) { return s.first == col.species; });
            if (line == place.species.end()) {
                out.problem = where + " has no line for species " + LibrarySpeciesName(col.species, 1) +
                              " (column " + col.name + "): it holds " + std::to_string(place.species.size()) +
                              " species";
                return out;
            }
            auto sp = std::find_if(changed.begin(), changed.end(),
                                   [&](const LibrarySpecies& s) { return s.number == col.species; });
            if (sp == changed.end()) {
                LibrarySpecies fresh;
                fresh.number = col.species;
                fresh.name = LibrarySpeciesName(col.species, 1);
                // The entry starts from all the record's own parameters, which follow the SpecNum
                // token, so that the later check sees new and kept values together.
                for (int p = 0; p < kSpeciesParameterCount; ++p) {
                    SetLibraryCell(fresh, p, tokenAt(line->second + 1 + static_cast<size_t>(p)));
                }
                changed.push_back(fresh);
                // push_back may move the elements, so the iterator is taken afresh.
                sp = changed.end() - 1;
            }
            SetLibraryCell(*sp, col.parameter, token);
            replace(line->second + 1 + static_cast<size_t>(col.parameter), token, values[c]);
            break;
        }
        }
    }
    for (const LibrarySpecies& sp : changed) {
        // Runs after every column is applied, because a value may be valid only together with
        // another column's. Messages that are not errors are passed over.
        for (const LibraryMessage& m : CheckLibrarySpecies(sp)) {
            if (m.error) {
                out.problem = where + ": " + m.text;
                return out;
            }
        }
    }
    // In independent-plot mode the shading neighbours' area must fit the tables: 100 (ShadowHt /
    // tan(SolarAngle) / 10 + 1.5) square metres below 10001, as the run's reader requires.
    const auto valueAt = [&](int token) {
        size_t k = place.first + static_cast<size_t>(token);
        // A pending edit takes precedence over the record's token, which runText still holds
        // unchanged.
        for (const auto& [e, text] : edits) {
            if (e == k) return ParseReal(text).value_or(0);
        }
        return ParseReal(tokenAt(k)).value_or(0);
    };
    if (ParseInt(tokenAt(place.first + 6)).value_or(0) == 0) {
        const double shadow = valueAt(20);
        const double angle = valueAt(17);
        // The angle is in radians. With a shadow of 20 m and a tangent of 1 the area is 100 * (2 +
        // 1.5) = 350.
        const double area = 100 * (shadow / std::tan(angle) / 10 + 0.5 + 1);
        // Negated so that a NaN area, as from 0 / tan(0), is refused too.
        if (!(area < 10001)) {
            out.problem = where + ": ShadowHt " + ShortestDecimal(shadow) + " m at SolarAngle " + ShortestDecimal(angle) +
                          " makes the plot's shading area too large for the tables (10001 square metres or more)";
            return out;
        }
    }

    // Edits arrive in column order, but the splice below walks the text once from front to back
    // and needs ascending tokens, each edited at most once.
    std::sort(edits.begin(), edits.end());
    std::string text;
    size_t from = 0;
    for (const auto& [k, token] : edits) {
        // Offsets refer to the unchanged runText, so a replacement of another length does not
        // shift later spots.
        text.append(runText, from, spots[k].start - from);
        text += token;
        from = spots[k].start + spots[k].size;
    }
    text.append(runText, from, std::string::npos);
    out.text = std::move(text);
    return out;
}
