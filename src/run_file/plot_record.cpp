// The values derived from a plot record that the reader checks, the record lines show and the
// set-up uses, each computed here once.
#include "run_file/plot_record.h"

#include <cmath>

#include "state/input_error.h"

PlotSize SizeOf(const PlotRecord& rec)
{
    PlotSize size;
    const int nplots = 1;
    size.mxs = 10 * std::tan(rec.SolarAngle) + 0.5;
    size.CellCount = rec.ShadowHt / std::tan(rec.SolarAngle) / 10 + 0.5 + 1;
    size.AggArea = 100 * size.CellCount;
    bool outOfBounds = false;
    if (rec.itrans == 0) {
        outOfBounds = size.AggArea >= 10001;  // compared as a real, so a huge area cannot overflow nmax
        size.nmax = SaturatingInt(size.AggArea);  // shown as it is on the nmax line, also when out of bounds
        size.OutputSampleHa = nplots * size.AggArea / 10000;
    } else {
        size.nmax = 100;
        size.OutputSampleHa = nplots * 0.01;
    }
    size.tooLarge = outOfBounds || size.nmax > kMaxTrees;
    return size;
}

std::string TooLargeCause(const PlotRecord& rec, const PlotSize& size)
{
    // AggArea = 100 (ShadowHt / tan(SolarAngle) / 10 + 1.5) stays below 10001 square metres
    // for ShadowHt below 985.1 tan(SolarAngle); the plot's own area plays no part.
    const double limit = std::floor((10001.0 / 100 - 1.5) * 10 * std::tan(rec.SolarAngle) * 10) / 10;
    return FormatText("ShadowHt %s m at SolarAngle %g gives it an area of %.1f square metres, room for %d "
                      "trees (nmax), above the %d the tables hold; ShadowHt must be at most %.1f m at this "
                      "SolarAngle",
                      ShownToken(rec.shadowText).c_str(), rec.SolarAngle, size.AggArea, size.nmax, kMaxTrees,
                      limit);
}

SeedTable SeedsOf(const PlotRecord& rec)
{
    SeedTable t;
    const int nspec = static_cast<int>(rec.species.size());
    // A negative seed value on the first line makes every species of the record available.
    bool allAvailable = false;
    for (int k = 1; k <= nspec; ++k) {
        t.available[k] = rec.species[k - 1].Seeds;
        if (k == 1 && t.available[1] < 0) allAvailable = true;
        if (allAvailable) t.available[k] = 1.0;
        t.SeedSum += t.available[k];
        if (t.available[k] > 0) t.nlocal += 1;
    }
    for (int k = 1; k <= nspec; ++k) {
        t.rescaled[k] = t.available[k];
        if (t.available[k] == 0) continue;  // not locally available
        const double SeedZone10 = rec.species[k - 1].SeedZoneInf / 10;
        t.rescaled[k] = SeedZone10 * t.available[k] / t.SeedSum;
    }
    return t;
}

double InitialBasalArea(const PlotRecord& rec)
{
    double InitBasalArea = 0;
    for (const TreeLine& t : rec.trees) InitBasalArea += 3.14159 * ((t.dbh / 200) * (t.dbh / 200));
    return InitBasalArea * 10000 / rec.PlotArea;
}

int SpeciesOfCode(const PlotRecord& rec, const std::string& code)
{
    int s = 0;
    for (const SpeciesLine& line : rec.species) {
        if (code == line.SpecCode) s = line.SpecNum;
    }
    return s;
}
