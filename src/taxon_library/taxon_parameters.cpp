// The table of species parameters: one row per field of a species line, in its order.
#include "taxon_library/taxon_parameters.h"

#include <cmath>
#include <cstdio>

#include "taxon_library/taxon_library.h"

namespace {

// Marks a row without a plausible range. NaN is unequal even to itself, so it has to be found with
// std::isnan, as the two table writers do.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kExamples = "the values of the 37 species of examples/southern_quebec.run";

}  // namespace

// The position of a row is its meaning: it must agree with the enum SpeciesColumn, so a row that
// is added or moved needs the same change there and in kSpeciesParameterCount. Each row has two
// ranges. For HtMax, 250 cm is within the limits (above 137, at most 20000) but outside the
// plausible 300 to 4000. Two conditions do not show in the numeric bounds and are told by the
// texts alone: DegdMax lies at least 1 above DegdMin, and Seeds may be negative for species 1.
const std::array<SpeciesParameter, kSpeciesParameterCount> kSpeciesParameters = {{
    {"AgeMax", ParameterType::real, "years", "maximum age", 30, 600, kExamples, 0, true, kNoBound,
     "a number of years greater than 0"},
    {"DbhMax", ParameterType::real, "cm", "maximum diameter at breast height", 4, 120, kExamples, 3, false, 1000,
     "a diameter from 3 to 1000 cm"},
    {"HtMax", ParameterType::real, "cm", "maximum height", 300, 4000, kExamples, 137, true, 20000,
     "a height greater than 137 cm (breast height) and at most 20000 cm"},
    {"HtShape", ParameterType::real, "", "multiplier of the squared term of the height curve", 0, 2,
     "the height curve: with 1 it reaches HtMax at DbhMax, its top (every example species uses 1); with 0 it is "
     "a straight line reaching 2 HtMax - 137 cm at DbhMax; with 2 a tree of DbhMax is back at breast height",
     0, false, 10, "a number from 0 to 10"},
    {"GrowthRate", ParameterType::real, "cm/year",
     "growth-rate parameter: the scale of the potential diameter increment", 80, 220, kExamples, 0, false, 500,
     "a number from 0 to 500"},
    {"DegdMin", ParameterType::real, "degree-days", "lower end of the degree-day range: no growth at or below it",
     250, 1600, kExamples, 0, false, 100000, "a number of degree-days from 0 to 100000"},
    {"DegdMax", ParameterType::real, "degree-days",
     "upper end of the degree-day range: no growth at or above it (best growth midway)", 2100, 5500, kExamples, 1,
     false, 100000, "a number of degree-days at least 1 above DegdMin and at most 100000"},
    {"LightClass", ParameterType::integer, "class", "shade-tolerance class: 1 most tolerant, 5 least", 1, 5,
     "the model's light-response table, which has a row for classes 1 to 5 only", 1, false, 5,
     "a whole number from 1 to 5"},
    {"DroughtTol", ParameterType::integer, "tenths",
     "drought tolerance: growth stops when the dry days reach DroughtTol tenths of the growing season", 1, 10,
     "the drought factor: it divides by DroughtTol, and above 10 even a growing season of dry days only leaves "
     "some growth (the examples use 1 to 5)",
     1, false, kNoBound, "a whole number of 1 or more"},
    {"NutriClass", ParameterType::integer, "class", "nutrient class: which of the three fertility responses applies",
     1, 3, "the model's three fertility factors", 1, false, 3, "a whole number from 1 to 3"},
    {"CrownForm", ParameterType::integer, "class", "crown shape of the leaf-area profile", 1, 4,
     "the model's four crown shapes", 1, false, 4, "a whole number from 1 to 4"},
    {"Seeds", ParameterType::real, "",
     "seed availability: a weight relative to the other species (only the ratios count; 0: not locally "
     "available); a negative value for species 1 makes every species available with weight 1",
     0, 1, kExamples, 0, false, 1e6,
     "a number from 0 to 1000000 (only species 1 may be negative)"},
    {"RegenScale", ParameterType::real, "",
     "scale of the new-stem count: stems per drawn stem and square metre of plot, divided by SeedZoneInf/10",
     0.0025, 0.25,
     "a factor of 10 either side of 0.025, the value of every species of examples/southern_quebec.run", 0, false,
     kNoBound, "a number of 0 or more"},
    {"SeedZoneInf", ParameterType::real, "",
     "seed zone of influence: scales the seed weight up and the new-stem count down (0: no new stems)", 10, 1000,
     "a factor of 10 either side of 100, the value of every species of examples/southern_quebec.run", 0, false,
     1e6, "a number from 0 to 1000000"},
    {"StressMortProb", ParameterType::real, "1/year", "yearly probability that a stressed tree dies", 0, 1,
     "a probability, compared with a uniform draw: below 0 it acts as 0, above 1 as 1 (the examples use 0.10 to "
     "0.35)",
     -kNoBound, false, kNoBound, "a decimal number"},
    {"SpecCode", ParameterType::code, "",
     "species abbreviation: the code that tree lines and the reports give the species (for example BOJ)", kNone,
     kNone, "", -kNoBound, false, kNoBound, "a code of 1 to 4 characters without blanks"},
}};

// Scans the table in order and compares whole names, letter case included: "AgeMax" gives 0,
// "SpecCode" gives 15 and "agemax" gives -1. The result can be compared with the SpeciesColumn
// constants as long as both keep the same order.
int SpeciesParameterIndex(const std::string& name)
{
    for (int p = 0; p < kSpeciesParameterCount; ++p) {
        if (name == kSpeciesParameters[p].name) return p;
    }
    return -1;
}

namespace {

std::string Number(double v)
{
    char buf[32];
    // Fifteen significant digits without trailing zeros: 0.0025 stays "0.0025" and 1e6 becomes
    // "1000000", where plain %g would give "1e+06". The longest result, with sign, point and
    // exponent, fits well within the 32 characters.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

const char* TypeName(ParameterType t)
{
    switch (t) {
    case ParameterType::integer: return "integer";
    case ParameterType::real: return "real";
    case ParameterType::code: return "text";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

}  // namespace

// Chooses the wording by which bounds are finite and whether the lower one is open: AgeMax gives
// "above 0", DroughtTol "at least 1", HtMax "above 137, at most 20000", LightClass "1 to 5" and
// StressMortProb "none".
std::string LimitsText(const SpeciesParameter& p)
{
    // A code is limited by its length, which the numeric bounds do not hold, so it is answered
    // before they are looked at.
    if (p.type == ParameterType::code) return "1 to 4 characters";
    const bool low = std::isfinite(p.lowest);
    const bool high = std::isfinite(p.highest);
    if (!low && !high) return "none";
    if (!high) return (p.lowestOpen ? "above " : "at least ") + Number(p.lowest);
    // From here both bounds are taken as finite: no row has an upper limit without a lower one.
    // The upper bound is inclusive in every wording, as the struct has no flag to open it.
    if (p.lowestOpen) return "above " + Number(p.lowest) + ", at most " + Number(p.highest);
    return Number(p.lowest) + " to " + Number(p.highest);
}

std::string DefinitionsCsv()
{
    // The headings and the fields joined in the loop must keep the same order, and
    // DefinitionsMarkdown lists the same eight columns.
    std::string out = "name,type,unit,description,minimum,maximum,limits,source\n";
    for (const SpeciesParameter& p : kSpeciesParameters) {
        // The minimum alone decides for both cells, so a row without a range needs kNone in both
        // places; its cells are then left empty instead of showing "nan".
        const bool range = !std::isnan(p.minimum);
        // The texts go through LibraryCsvField because they can contain commas, as the limits
        // "above 137, at most 20000" do. Parameter names, type names and numbers contain none and
        // are joined as they are.
        out += std::string(p.name) + "," + TypeName(p.type) + "," + LibraryCsvField(p.unit) + "," + LibraryCsvField(p.description) +
               "," + (range ? Number(p.minimum) : "") + "," + (range ? Number(p.maximum) : "") + "," +
               LibraryCsvField(LimitsText(p)) + "," + LibraryCsvField(p.source) + "\n";
    }
    return out;
}

std::string DefinitionsMarkdown()
{
    std::string out = "| Name | Type | Unit | Description | Minimum | Maximum | Limits | Source of the range |\n"
                      "|---|---|---|---|---|---|---|---|\n";
    for (const SpeciesParameter& p : kSpeciesParameters) {
        const bool range = !std::isnan(p.minimum);
        // The texts are inserted unchanged, so a table text must not contain '|', which would
        // start a new cell.
        out += std::string("| `") + p.name + "` | " + TypeName(p.type) + " | " + p.unit + " | " + p.description +
               " | " + (range ? Number(p.minimum) : "") + " | " + (range ? Number(p.maximum) : "") + " | " +
               LimitsText(p) + " | " + p.source + " |\n";
    }
    return out;
}
