// The checks of a library row: each cell as the run file's reader checks its token, the rules
// that join two parameters, and the plausible ranges of the definitions (warnings).
#include <cmath>
#include <cstdio>

#include "driver/token_reader.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "state/input_error.h"
#include "state/tree_measures.h"

namespace {

// Turns tokens into the values of a species row and then judges the row as a whole. SetLibraryCell
// fills one cell and checks only its type; CheckLibrarySpecies runs after all cells are set,
// because some rules compare two or three of them. It tests limits first, then the height curve,
// then plausible ranges, and a value that failed an earlier step gets no warning later. Number
// prints range ends with up to 15 significant digits, so 0.1 shows as 0.1 without rounding noise.
std::string Number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// SetLibraryCell stores a token only on success, so an empty token marks a cell that is missing or
// was refused, whose value must not be used.
bool Set(const LibrarySpecies& sp, int p) { return !sp.tokens[p].empty(); }

bool WithinLimits(const LibrarySpecies& sp, int p)
{
    const SpeciesParameter& d = kSpeciesParameters[p];
    const double v = sp.values[p];
    if (p == kSeeds && sp.number == 1 && v < 0) return true;  // every species available
    // DegdMax must exceed DegdMin by at least 1: with a DegdMin of 500, 500.5 is refused and 501
    // goes on to the ordinary limits. Without a DegdMin there is nothing to compare.
    if (p == kDegdMax && Set(sp, kDegdMin) && v < sp.values[kDegdMin] + 1) return false;
    if (d.lowestOpen ? !(v > d.lowest) : !(v >= d.lowest)) return false;
    return v <= d.highest;
}

}  // namespace

std::string SetLibraryCell(LibrarySpecies& sp, int p, const std::string& token)
{
    const SpeciesParameter& d = kSpeciesParameters[p];
    switch (d.type) {
    case ParameterType::integer: {
        const auto v = ParseInt(token);
        if (!v) return FieldSentence(d.name, "a whole number", token);
        sp.values[p] = *v;
        break;
    }
    case ParameterType::real: {
        const auto v = ParseReal(token);
        if (!v) return FieldSentence(d.name, "a decimal number", token);
        sp.values[p] = *v;
        break;
    }
    case ParameterType::code:
        // A code is 1 to 4 bytes, not characters, so an accented letter in UTF-8 uses two. A blank
        // inside would split it into two tokens on a species line.
        if (token.empty() || token.size() > 4 || token.find_first_of(" \t\r\n\v\f") != std::string::npos) {
            return FieldSentence(d.name, d.rule, token);
        }
        sp.values[p] = 0;
        break;
    }
    sp.tokens[p] = token;
    return "";
}

std::vector<LibraryMessage> CheckLibrarySpecies(const LibrarySpecies& sp)
{
    std::vector<LibraryMessage> found;
    // Stays false for codes and unset cells too, so the later steps skip them without testing
    // again.
    bool limitsKept[kSpeciesParameterCount] = {};
    for (int p = 0; p < kSpeciesParameterCount; ++p) {
        const SpeciesParameter& d = kSpeciesParameters[p];
        if (!Set(sp, p) || d.type == ParameterType::code) continue;
        limitsKept[p] = WithinLimits(sp, p);
        if (!limitsKept[p]) {
            found.push_back({true, sp.line, d.name, ShownSpeciesName(sp.name) + ": " + FieldSentence(d.name, d.rule, sp.tokens[p])});
        }
    }

    // The height curve is a parabola worth 137 cm at no diameter: above 0 at DbhMax, it is above 0
    // at every diameter up to DbhMax.
    if (limitsKept[kDbhMax] && limitsKept[kHtMax] && limitsKept[kHtShape]) {
        const double D = sp.values[kDbhMax];
        // These coefficients make 137 + HtB2 * d - HtB3 * d * d peak at HtMax when d is DbhMax.
        // For HtMax 2137 and DbhMax 100 they are 40 and 0.2, giving 137 + 4000 - 2000 = 2137.
        const double HtB2 = 2 * (sp.values[kHtMax] - 137) / D;
        const double HtB3 = (sp.values[kHtMax] - 137) / (D * D);
        const double top = TreeHeight(HtB2, HtB3, sp.values[kHtShape], D);
        if (!(top > 0)) {
            // Withdrawn so that the same HtShape does not also draw a plausibility warning below.
            limitsKept[kHtShape] = false;
            found.push_back({true, sp.line, "HtShape",
                             FormatText("%s: the height curve must stay above 0 m up to DbhMax, found a height of %g m "
                                        "at %g cm (HtMax %g, HtShape %g): give a smaller HtShape or a larger HtMax",
                                        ShownSpeciesName(sp.name).c_str(), top, D, sp.values[kHtMax], sp.values[kHtShape])});
        }
    }

    for (int p = 0; p < kSpeciesParameterCount; ++p) {
        const SpeciesParameter& d = kSpeciesParameters[p];
        // A NaN minimum marks a parameter that has no plausible range.
        if (!limitsKept[p] || std::isnan(d.minimum)) continue;
        const double v = sp.values[p];
        if (p == kSeeds && sp.number == 1 && v < 0) continue;
        if (v >= d.minimum && v <= d.maximum) continue;
        const std::string unit = *d.unit != '\0' ? std::string(" ") + d.unit : "";
        found.push_back({false, sp.line, d.name,
                         ShownSpeciesName(sp.name) + ": " + d.name + " " + ShownToken(sp.tokens[p]) + unit +
                             " is outside the plausible range " + Number(d.minimum) + " to " + Number(d.maximum) +
                             unit + " (" + d.source + ")"});
    }
    return found;
}
