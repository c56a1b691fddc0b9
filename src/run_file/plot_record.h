// One plot record of the run file as its lines give it, before any rescaling or set-up: the
// header, control, location, light, soil and climate lines, the species lines, the initial
// tree list and the note. A record that could not be read whole holds the parts read before
// the failure (`read`), so that the lines written at reading can still be written for it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/model_state.h"

// What the reading found where a record begins.
enum class RecordKind {
    Plot,       ///< a plot record (whole, or cut short by an error)
    EndRecord,  ///< a header with a plot number below 1: the run is over
    TooLarge,   ///< a plot too large for the tree tables: read through its soil line, then stopped
    EndOfFile,  ///< only white space was left
};

// The parts of a record in reading order; a record holds every part up to `read`.
enum class RecordPart { None, Header, Control, Location, Light, Soil, Climate, Species, Trees, Note };

// One species line: the k-th describes catalogue species k.
struct SpeciesLine {
    int lineid = 0;
    int SpecNum = 0;
    double AgeMax = 0;          ///< years
    double DbhMax = 0;          ///< cm
    double HtMax = 0;           ///< cm
    double HtShape = 0;
    double GrowthRate = 0;
    double DegdMin = 0;         ///< degree-days
    double DegdMax = 0;         ///< degree-days
    int LightClass = 0;
    int DroughtTol = 0;
    int NutriClass = 0;
    int CrownForm = 0;
    double Seeds = 0;           ///< as written (a negative first one makes every species available)
    double RegenScale = 0;
    double SeedZoneInf = 0;
    double StressMortProb = 0;
    std::string SpecCode;       ///< 1..4 characters
};

// One initial tree line.
struct TreeLine {
    int lineid = 0;
    int TreeID = 0;
    std::string TreeCode;       ///< the SpecCode of a species of the record
    double dbh = 0;             ///< cm
};

struct PlotRecord {
    RecordKind kind = RecordKind::Plot;
    RecordPart read = RecordPart::None;  ///< the last part read whole
    bool Has(RecordPart part) const { return read >= part; }

    // Header line (plotname alone is set as soon as it is read, plotnum for the end record too).
    std::string plotname;       ///< at most 26 characters
    int plotnum = 0;
    int headerLineid = 0;
    double PlotArea = 0;        ///< m2
    // Control line.
    int controlLineid = 0;
    int itrans = 0;
    int initmode = 0;
    int nyears = 0;
    int outint = 0;
    int logint = 0;
    int notemode = 0;
    // Location line.
    int locationLineid = 0;
    double Latitude = 0;        ///< degrees
    double Longitude = 0;       ///< degrees
    double Elevation = 0;       ///< m
    // Light line, with the line and text of the ShadowHt token for the message of a plot too large.
    int lightLineid = 0;
    double SolarAngle = 0;      ///< radians
    double DirectProp = 0;
    double DiffuseProp = 0;
    double ShadowHt = 0;        ///< m
    int shadowLine = 0;
    std::string shadowText;
    // Soil line.
    int soilLineid = 0;
    double FieldCap = 0;        ///< cm of water
    double WiltPoint = 0;       ///< cm of water
    double SoilFert = 0;        ///< tonnes per hectare and year, as written
    // Climate group: one identifier, then the monthly normals, January = 1.
    int climateLineid = 0;
    MonthReals TempMean{};      ///< degrees C
    MonthReals TempSD{};        ///< degrees C
    MonthReals RainMean{};      ///< cm
    MonthReals RainSD{};        ///< cm
    // Species lines 1..n and the closing line (SpecNum -999).
    std::vector<SpeciesLine> species;
    SpeciesLine closingSpecies;
    // Initial trees (initmode other than 0) and the lineid of the closing tree line.
    std::vector<TreeLine> trees;
    int closingTreeLineid = 0;
    // Note line (initmode and notemode other than 0).
    int noteLineid = 0;
    std::string PlotNote;       ///< at most 39 characters
};

// The size of the plot's light grid, as its light line gives it.
struct PlotSize {
    double mxs = 0;             ///< step of the diagonal leaf profile, m
    double CellCount = 0;       ///< cells of the aggregate, as a real
    double AggArea = 0;         ///< aggregate area, m2
    int nmax = 0;               ///< most trees the plot can hold
    bool tooLarge = false;      ///< nmax above the tree tables
    double OutputSampleHa = 0;  ///< area of the output samples, ha
};
PlotSize SizeOf(const PlotRecord& rec);

// Why a plot too large for the tables is too large, for the message that names its ShadowHt.
std::string TooLargeCause(const PlotRecord& rec, const PlotSize& size);

// The seed availabilities of the species lines, slots 1..n: after the rule of a negative first
// value (`available`, what the record offers before rescaling) and rescaled over the species
// available (`rescaled`, what the model uses).
struct SeedTable {
    SpeciesReals available{};
    SpeciesReals rescaled{};
    double SeedSum = 0;
    int nlocal = 0;             ///< species with seeds above 0
};
SeedTable SeedsOf(const PlotRecord& rec);

// The basal area of the initial trees, m2 per ha.
double InitialBasalArea(const PlotRecord& rec);

// Coefficients of the height curve of a species line.
inline double HeightB2(const SpeciesLine& s) { return 2 * (s.HtMax - 137) / s.DbhMax; }
inline double HeightB3(const SpeciesLine& s) { return (s.HtMax - 137) / (s.DbhMax * s.DbhMax); }

// The species number of a tree code: the last species line of that code, 0 for none.
int SpeciesOfCode(const PlotRecord& rec, const std::string& code);
