// Wording of the intervention records that removed nothing.
#include "cli/empty_thinnings.h"

#include "state/input_error.h"

namespace {

// The order in which the record takes its trees.
std::string OrderWords(const EmptyThinning& e)
{
    // Modes 0 and 1 are themselves the order; mode 2 reads it from the separate field, so mode 2
    // with order 1 gives "from the largest".
    const int order = e.mode == 2 ? e.order : e.mode;
    if (order == 0) return "from the smallest";
    if (order == 1) return "from the largest";
    return "in list order";
}

std::string Window(const EmptyThinning& e)
{
    // %g drops needless zeros: 20 and 80 print as "20-80 cm".
    return FormatText("%g-%g cm", static_cast<double>(e.lower), static_cast<double>(e.upper));
}

std::string Cause(const EmptyThinning& e)
{
    switch (e.cause) {
    case EmptyThinning::Cause::kNoTreeOfSpecies:
        return "no tree of the species on the plot";
    case EmptyThinning::Cause::kNoTreeInWindow:
        return "no tree in " + Window(e);
    case EmptyThinning::Cause::kNoShare:
        return "a share of " + std::to_string(e.percent) + " % takes no tree";
    case EmptyThinning::Cause::kFirstTreeTooLarge:
        // Mode 2 also names the window: "its first tree in 20-80 cm (35 cm) holds more than 30 %
        // of the species' basal area". The doubled percent sign prints as one.
        return "its first tree" + (e.mode == 2 ? " in " + Window(e) : std::string()) +
               FormatText(" (%g cm) holds more than %d %% of the species' basal area",
                          static_cast<double>(e.firstDbh), e.percent);
    }
    // Reached only with a value outside the four causes.
    return "";
}

}  // namespace

// An empty list gives an empty text, so there is nothing to print.
std::string EmptyThinningLines(const std::vector<EmptyThinning>& records)
{
    std::string text;
    for (const EmptyThinning& e : records) {
        text += "Thinning of plot " + std::to_string(e.plot) + ", year " + std::to_string(e.year) + ": " + e.name +
                " " + std::to_string(e.percent) + " % " + OrderWords(e) +
                " removed nothing: " + Cause(e) + "\n";
    }
    return text;
}
