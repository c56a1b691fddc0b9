// The parameters a design may vary besides the species parameters: the site and control values
// a plot record holds, named after the run file's fields, and the climate trends of a run's
// options. Each with its type, its place in the record and the limits outside which a record
// cannot run.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "taxon_library/taxon_parameters.h"

struct RecordParameter {
    const char* name;       ///< the run file's name of the field
    ParameterType type;     ///< integer or real
    int token;              ///< position among the record's tokens, 0 = the plot name
    const char* unit;       ///< "" when the value has no unit
    const char* description;
    double lowest;          ///< limits: outside them the run refuses the record (infinite: none)
    bool lowestOpen;
    double highest;
    bool highestOpen;
    const char* rule;       ///< the limits as an error sentence says them
};

inline constexpr int kSiteParameterCount = 14;
// PlotArea, nyears, outint, logint, Latitude, Longitude, Elevation, SolarAngle, DirectProp,
// DiffuseProp, ShadowHt, FieldCap, WiltPoint, SoilFert.
extern const std::array<RecordParameter, kSiteParameterCount> kSiteParameters;

// The climate trends (`climate.warming`, ...), which are options of a run, not record values;
// `token` is unused (-1).
inline constexpr int kClimateParameterCount = 3;
extern const std::array<RecordParameter, kClimateParameterCount> kClimateParameters;

// Position of the record's first species line among its tokens (the header, control, location,
// light, soil and climate lines before it).
inline constexpr int kFirstSpeciesToken = 5 + 7 + 4 + 5 + 4 + 49;

// Index of the site (or climate) parameter named exactly `name`; -1 when none is.
int SiteParameterIndex(const std::string& name);
int ClimateParameterIndex(const std::string& name);

// True when `v` lies within the limits of `p`.
bool WithinRecordLimits(const RecordParameter& p, double v);
