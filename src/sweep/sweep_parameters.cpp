// The site, control and climate parameters of a design, with the limits the run file's reader
// and the climate options apply.
#include "sweep/sweep_parameters.h"

namespace {

// Holds two constant tables, one for values a plot record carries and one for the climate trends
// of a run, each row tying a name to its type, its bounds and the words that state those bounds in
// an error. The index functions turn a name into a row number of their own table, and
// WithinRecordLimits tests a number against such a row. Bounds and rule text are written
// separately, so a change to one needs the same change in the other.
constexpr double kHalfPi = 3.14159265358979323846 / 2;

}  // namespace

// Token positions run on through the record's lines: the header holds tokens 0 to 4, control 5 to
// 11, location 12 to 15, light 16 to 20 and soil 21 to 24. Latitude, the second token of the
// location line, is therefore 13.
const std::array<RecordParameter, kSiteParameterCount> kSiteParameters = {{
    {"PlotArea", ParameterType::real, 3, "m2", "plot area", 1, false, 1e6, false,
     "an area from 1 to 1000000 square metres"},
    {"nyears", ParameterType::integer, 8, "years", "years simulated", -kNoBound, false, kNoBound, false,
     "a whole number"},
    {"outint", ParameterType::integer, 9, "years", "years between stand outputs", 1, false, kNoBound, false,
     "a whole number of 1 or more"},
    {"logint", ParameterType::integer, 10, "years", "years between progress lines", 1, false, kNoBound, false,
     "a whole number of 1 or more"},
    {"Latitude", ParameterType::real, 13, "degrees", "latitude", 30.5, false, 50.5, true,
     "a latitude from 30.5 up to but excluding 50.5 degrees"},
    {"Longitude", ParameterType::real, 14, "degrees", "longitude", -kNoBound, false, kNoBound, false,
     "a decimal number"},
    {"Elevation", ParameterType::real, 15, "m", "elevation", -kNoBound, false, kNoBound, false, "a decimal number"},
    {"SolarAngle", ParameterType::real, 17, "rad", "solar angle", 1e-6, false, kHalfPi, true,
     "an angle in radians from 0.000001 up to but excluding pi/2"},
    {"DirectProp", ParameterType::real, 18, "", "proportion of direct light", -kNoBound, false, kNoBound, false,
     "a decimal number"},
    {"DiffuseProp", ParameterType::real, 19, "", "proportion of diffuse light", -kNoBound, false, kNoBound, false,
     "a decimal number"},
    {"ShadowHt", ParameterType::real, 20, "m", "height of the shading neighbours", 0, false, 1e9, false,
     "a height from 0 to 1000000000 m"},
    {"FieldCap", ParameterType::real, 22, "cm", "soil field capacity", 0, false, 1000, false,
     "a depth of water from 0 to 1000 cm"},
    {"WiltPoint", ParameterType::real, 23, "cm", "soil wilting point", 0, false, 1000, false,
     "a depth of water from 0 to 1000 cm"},
    {"SoilFert", ParameterType::real, 24, "t/ha/year", "soil fertility", 0, false, 1000, false,
     "a number of tonnes per hectare and year from 0 to 1000"},
}};

const std::array<RecordParameter, kClimateParameterCount> kClimateParameters = {{
    {"warming", ParameterType::real, -1, "degrees C/100 years", "trend of the temperature means (--warming)",
     -kNoBound, false, kNoBound, false, "a decimal number"},
    {"precipitation_change", ParameterType::real, -1, "%/100 years",
     "trend of the precipitation means (--precipitation-change)", -kNoBound, false, kNoBound, false,
     "a decimal number"},
    {"trend_from_year", ParameterType::integer, -1, "year", "simulated year the trends start from (--trend-from-year)",
     1, false, 1e9, false, "a whole number from 1 to 1000000000"},
}};

// The result is a row of kSiteParameters, not a token position: "Latitude" gives 4, while its
// token is 13. Row 0 is a valid answer, so callers must test for a negative result. Case matters.
int SiteParameterIndex(const std::string& name)
{
    for (int p = 0; p < kSiteParameterCount; ++p) {
        if (name == kSiteParameters[p].name) return p;
    }
    return -1;
}

int ClimateParameterIndex(const std::string& name)
{
    for (int p = 0; p < kClimateParameterCount; ++p) {
        if (name == kClimateParameters[p].name) return p;
    }
    return -1;
}

bool WithinRecordLimits(const RecordParameter& p, double v)
{
    // The comparisons are negated so that a NaN, which fails every comparison, is refused. For
    // Latitude, 30.5 passes because the lower end is closed, and 50.5 fails below because the
    // upper end is open.
    if (p.lowestOpen ? !(v > p.lowest) : !(v >= p.lowest)) return false;
    return p.highestOpen ? v < p.highest : v <= p.highest;
}
