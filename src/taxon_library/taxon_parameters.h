// The parameters of a species line, in the order of the line, with their units, descriptions,
// plausible ranges and the limits outside which a record cannot run. This one table feeds the
// species library's reader and checks, `quarn species --definitions` and docs/taxon-library.md.
#pragma once

#include <array>
#include <limits>
#include <string>

enum class ParameterType { integer, real, code };

struct SpeciesParameter {
    const char* name;         ///< column name, the model's name of the field
    ParameterType type;
    const char* unit;         ///< "" when the value has no unit
    const char* description;
    double minimum;           ///< plausible range: a value outside it is a warning (NaN: none)
    double maximum;
    const char* source;       ///< where the plausible range comes from
    // Limits: outside them the model cannot run, and the value is an error. Each bound is
    // inclusive unless marked open; an infinite bound is none.
    double lowest;
    bool lowestOpen;
    double highest;
    const char* rule;         ///< the limits as an error sentence says them
};

inline constexpr int kSpeciesParameterCount = 16;
inline constexpr double kNoBound = std::numeric_limits<double>::infinity();

// AgeMax, DbhMax, HtMax, HtShape, GrowthRate, DegdMin, DegdMax, LightClass, DroughtTol,
// NutriClass, CrownForm, Seeds, RegenScale, SeedZoneInf, StressMortProb, SpecCode.
extern const std::array<SpeciesParameter, kSpeciesParameterCount> kSpeciesParameters;

// Index into kSpeciesParameters of a column named exactly `name`; -1 when none is.
int SpeciesParameterIndex(const std::string& name);

// Index of each parameter, for code that names one.
enum SpeciesColumn : int {
    kAgeMax, kDbhMax, kHtMax, kHtShape, kGrowthRate, kDegdMin, kDegdMax, kLightClass, kDroughtTol,
    kNutriClass, kCrownForm, kSeeds, kRegenScale, kSeedZoneInf, kStressMortProb, kSpecCode,
};

// The definitions as a CSV table (name, type, unit, description, minimum, maximum, limits,
// source), lines ended by line feeds.
std::string DefinitionsCsv();
// The same as a Markdown table, for docs/taxon-library.md.
std::string DefinitionsMarkdown();
// The limits of parameter `p` in words ("1 to 5", "above 137, at most 20000", "none").
std::string LimitsText(const SpeciesParameter& p);
