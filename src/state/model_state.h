// The one record of a simulated run: run control, plot and site, species table, tree list,
// climate, light profile, random stream and the year's facts. Every yearly step is a routine
// without arguments on this record. Tables are 1-based as the formulas are written; slot 0
// exists, is never filled and stays 0. Create it with std::make_unique<ModelState>() (about
// 2 MB, zero-filled by value-initialisation); the crown slices are the only table sized for
// the plot: Canopy files as many as the crowns have. A record holds no global state, so
// any number of them can run side by side, one per thread.
#pragma once

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "state/thin_outcome.h"
#include "management/intervention_records.h"
#include "management/management_rules.h"

#include "climate/climate_series.h"
#include "dynamics/spacing_grid.h"
#include "state/slice_rows.h"
#include "state/state_tables.h"
#include "state/year_facts.h"

class TreePool;

static_assert(SliceRows::kRows == kLayerSlots, "a slice row for every profile layer");

// A real count or index truncated toward zero, limited to the range of int (NaN gives 0), so
// that an absurd value can never overflow the conversion.
inline int SaturatingInt(double x)
{
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT_MAX;
    if (x <= -2147483648.0) return INT_MIN;
    return static_cast<int>(x);
}

class ModelState {
public:
    // ---- The yearly steps, one file each ----
    void Climate();        // climate/climate.cpp
    // The monthly means of the year kyr under the run's trends (climate/climate.cpp).
    MonthReals TrendTempMeans() const;
    MonthReals TrendRainMeans() const;
    void Mortality();      // dynamics/mortality.cpp
    void CompactTrees();   // dynamics/mortality.cpp; also used by Thinning
    void Growth();         // dynamics/growth.cpp
    void Regeneration();   // dynamics/regeneration.cpp
    void Canopy();         // canopy/canopy.cpp (per-tree pass in canopy/crown_pass.cpp)
    // Thinning (management/thinning.cpp): the intervention blocks that apply to the plot in
    // year kyr, handed over by the run control record by record as it reads them; `sp` is the
    // record's species as the reader matched it in the run's language (0: none).
    void ThinningStart();
    void ThinningBlock(const ThinHeader& head);
    void ThinningRecord(const ThinHeader& head, const ThinRecord& rec, int sp);
    void ThinningBlockEnd();
    void Management();     // management/management.cpp, after Thinning
    int Plant(const ManagementRule& r);  // management/management.cpp: the stems it placed

    // The steps record what they did in `facts` and write nothing: the run control
    // (driver/year_run.h) runs them in the model's order and writes the outputs.

    // ---- Pieces of the set-up of a record (setup/set_up_record.cpp): the record reset and
    //      the placement of the initial trees ----
    void ResetRecord();
    void PlaceInitialTrees();

    // ---- Random stream (random/ran2.cpp) ----
    double ran2();
    double rnorm();

    // ---- Run control; set by the driver and the plot reader ----
    int kyr = 0;            ///< current year: 0 during the set-up outputs, then 1..nyears
    int nyears = 0;         ///< years to simulate; lifetime record
    int outint = 0;         ///< interval of the stand outputs, years (>= 1); lifetime record
    int logint = 0;         ///< interval of the Log.txt traces, years (>= 1); lifetime record
    int stoprun = 0;        ///< 1 ends the run; lifetime run
    int itrans = 0;         ///< 0 independent-plot mode, other: interactive-transect mode
    int initmode = 0;       ///< 0 bare ground, other: an initial tree list follows
    int notemode = 0;       ///< 0 no note, other: a note line follows the tree list
    int nplots = 0;         ///< plots or cells of the record; always 1
    int lineid = 0;         ///< identifier heading the record's lines; the last one read
    int SpecEndCode = 0;    ///< -999, the code number closing a species list; lifetime run

    // ---- Model constants; set once by the driver ----
    double LayerStep = 0;   ///< vertical step of the leaf-area and light profile, m (0.2)
    double ExtCoef = 0;     ///< light extinction coefficient (0.4)

    // ---- Plot and site; set by the plot reader; lifetime record ----
    std::string plotname;   ///< name of the observation area, at most 26 characters
    int plotnum = 0;        ///< plot number; below 1 ends the run
    double PlotArea = 0;    ///< plot area, m2; the plot is the square of side sqrt(PlotArea)
    double SampleArea = 0;  ///< area for per-area scaling of light and regeneration, m2
    double PlotAreaHa = 0;  ///< PlotArea / 10000, ha
    int nmax = 0;           ///< most trees the plot can hold (<= 10000)
    double mxs = 0;         ///< step of the diagonal leaf profile, m
    double FieldCap = 0;    ///< soil field capacity, cm of water
    double WiltPoint = 0;   ///< soil wilting point, cm of water
    double SoilFert = 0;    ///< soil fertility, kg per plot per year (converted on reading)
    int latidx = 0;         ///< latitude row 1..20 of the day-length table
    double siteLatitude = 0;   ///< degrees, as read
    double siteLongitude = 0;  ///< degrees, as read
    double siteElevation = 0;  ///< m, as read
    std::string PlotNote;   ///< the record's note, at most 39 characters

    // ---- Monthly climate normals, January first; set by the plot reader ----
    MonthReals TempMean{};  ///< mean monthly temperature, degrees C
    MonthReals TempSD{};    ///< its standard deviation, degrees C
    MonthReals RainMean{};  ///< mean monthly precipitation, cm
    MonthReals RainSD{};    ///< its standard deviation, cm

    // ---- The year's monthly weather as drawn from the normals, or as the series gives it,
    //      before the frozen-month and negative-precipitation rules; written by Climate() ----
    MonthReals DrawnTemp{};      ///< degrees C
    MonthReals DrawnRain{};      ///< cm

    // ---- Weather series and trends of the run; set by the front end before the run ----
    ClimateSeries climateSeries;  ///< months given instead of drawn (none: every month drawn)
    ClimateTrend climateTrend;    ///< trends of the drawn months' means (0: the normals)
    int recordNumber = 0;         ///< position of the current record in the run file, from 1
    long long seriesMonthsUsed = 0;  ///< months the series gave so far; written by Climate()

    // ---- Climate state carried between years; written by Climate() ----
    double SoilWater = 0;        ///< water in the soil bucket, cm; FieldCap at the start of year 1
    double BegGrowSeas = 0;      ///< start of the growing season, day of year
    double EndGrowSeas = 0;      ///< end of the growing season, day of year
    double TotLengGrowSeas = 0;  ///< length of the growing season, days
    double PrevDecTemp = 0;      ///< last year's limited December temperature, degrees C

    // ---- Species table, slots 1..nspec (the catalogue number); set by the plot reader ----
    int nspec = 0;                  ///< species of the record (<= 49)
    SpeciesInts SpecNum{};          ///< code number (equals the slot; -999 closes the list)
    std::array<std::string, kSpeciesSlots> SpecCode{};  ///< abbreviation, 1..4 characters
    SpeciesReals AgeMax{};          ///< maximum age, years
    SpeciesReals DbhMax{};          ///< maximum diameter, cm
    SpeciesReals HtMax{};           ///< maximum height, cm
    SpeciesReals HtShape{};         ///< multiplier of the squared term of the height curve
    SpeciesReals GrowthRate{};      ///< growth-rate parameter
    SpeciesReals DegdMin{};         ///< lower end of the degree-day range
    SpeciesReals DegdMax{};         ///< upper end of the degree-day range
    SpeciesInts LightClass{};       ///< shade-tolerance class 1..5
    SpeciesInts DroughtTol{};       ///< drought tolerance, tenths (>= 1)
    SpeciesInts NutriClass{};       ///< nutrient class 1..3
    SpeciesInts CrownForm{};        ///< crown shape 1..4
    SpeciesReals Seeds{};           ///< seed availability, rescaled on reading
    SpeciesReals seedsAsRead{};     ///< seed availability as the run file gives it
    SpeciesReals RegenScale{};      ///< scale of the new-stem count
    SpeciesReals SeedZoneInf{};     ///< seed zone of influence
    SpeciesReals StressMortProb{};  ///< yearly death probability of a stressed tree
    SpeciesReals HtB2{};            ///< 2 (HtMax - 137) / DbhMax
    SpeciesReals HtB3{};            ///< (HtMax - 137) / DbhMax^2
    SpeciesReals SeedZone10{};      ///< SeedZoneInf / 10

    // ---- Written by Climate() every year; read by Growth() and Regeneration() ----
    SpeciesReals DegdFact{};        ///< degree-day factor per species, 0..1
    SpeciesReals DroughtFact{};     ///< drought factor per species, 0..1

    // ---- Written by Canopy() every call (reset to 1 per record); read by Growth, Regeneration ----
    std::array<double, 4> NutriFact{};  ///< fertility factor per nutrient class 1..3

    // ---- Tree table, slots 1..ntrees: set up by the plot set-up; changed by Mortality
    //      (CompactTrees), Growth, Regeneration, Canopy (crowns) and Thinning; lifetime record ----
    int ntrees = 0;                 ///< trees on the plot
    TreeInts TreeID{};              ///< tree identifier
    TreeInts TreeSpec{};            ///< species number (0 when the code matched no species)
    std::array<std::string, kTreeSlots> TreeCode{};  ///< abbreviation read for an initial tree
    TreeReals dbh{};                ///< diameter at breast height, cm; < 0 marks a tree to remove
    TreeReals CrownBase{};          ///< height of the crown base, m
    TreeReals CrownLength{};        ///< crown length, m
    TreeReals CrownWidth{};         ///< crown width (diameter), m
    TreeInts nogro{};               ///< minus the number of slow-growth years in a row
    TreeReals NatMortFact{};        ///< yearly probability of natural death (set by Growth)
    TreeReals X_pos{};              ///< position on the plot, m
    TreeReals Y_pos{};              ///< position on the plot, m

    // ---- Written by Regeneration() only, as its own scratch: the stems it places filed by
    //      cells, kept from call to call so that the cells are set up once ----
    SpacingGrid PlacedStems;

    // ---- Identifiers, freed positions and placement grid ----
    int nused = 0;                  ///< identifiers issued on the plot: they are exactly 1..nused
    std::array<double, kGapSlots> GapX{};  ///< freed-position stack, m (Mortality pushes,
    std::array<double, kGapSlots> GapY{};  ///< Regeneration pops from the top)
    int ngaps = 0;                  ///< entries on the stack; 0 at the start of every record
    int ncells = 0;                 ///< square placement cells, a perfect square
    double cellarea = 0;            ///< PlotArea / ncells, m2
    double cellsize = 0;            ///< side of a cell, m
    double InitDensity = 0;         ///< stand density at set-up, stems per ha

    // ---- Light profile: written by Canopy() every call; layer 225 is the top ----
    LayerReals LayerHt{};           ///< height of each layer, m; -99 at or below the ground
    LayerReals LayerLeafArea{};     ///< leaf area in each layer, m2 on the plot
    LayerReals AvailLight{};        ///< light reaching each layer, share of full sun; -99 below ground
    double StandBiomass = 0;        ///< summed woody biomass, kg on the plot
    double StandLai = 0;            ///< stand leaf-area index
    SliceRows Slices;               ///< every crown slice of the last call, by row from the top
    TreeInts SliceCount{};          ///< slices of tree t in the last call, rows 1..count

    // ---- Threads sharing the per-tree passes of Canopy and Growth (threads/tree_pool.h); set
    //      by the front end for the run; null: every pass is one serial loop ----
    TreePool* pool = nullptr;

    // ---- Random stream state (reset to 21942 / 0 for every record, except the normal spare) ----
    int idum = 0;                   ///< state of the congruential generator
    int iff = 0;                    ///< 0: shuffle table to be rebuilt at the next draw
    std::array<int, kShuffleSlots> irran2{};  ///< shuffle table
    int jran2 = 0;                  ///< slot of the latest draw
    int iyran2 = 0;                 ///< table value of the latest draw
    int normflag = 0;               ///< 1 when normspare holds a deviate not yet returned
    double normspare = 0;           ///< second deviate of the last polar pair

    // ---- Ensemble random stream (random/mt_stream.cpp): with useMt set, ran2() returns the
    //      uniforms of this generator instead; the record reset leaves it as it is ----
    bool useMt = false;
    std::mt19937_64 mtStream;
    // Seeds the stream of replicate `replicate` of record `record` from the run's seed.
    void SeedMtStream(std::uint64_t seed, std::uint32_t record, std::uint32_t replicate);

    // ---- The trace of the random stream while plot 245 is simulated (random/ran2.cpp): text
    //      for TempOut.txt, taken by the run control after every step ----
    std::string randomTrace;

    // ---- Written by Thinning, read by the command line after the run; lifetime run ----
    std::vector<EmptyThinning> emptyThinnings;  ///< records of the run's language that removed nothing

    // ---- The management rules of the run: set by the command line before the run (no rule:
    //      nothing applies), read by Management; lifetime run ----
    ManagementPlan managementPlan;

    // ---- Written by Management only: per rule, the year it last applied (-1 none), the
    //      shelterwood stage due next (0 none) and the year of its first stage; the last year
    //      a rule removed a tree (-1 none); cleared by ResetRecord ----
    std::vector<int> ruleLastYear;
    std::vector<int> ruleStage;
    std::vector<int> ruleStageStart;
    int lastCutYear = -1;

    // ---- Written by Management, read by the command line after the run; lifetime run ----
    std::vector<ManagementDone> managementDone;  ///< every application, in run order
    std::vector<EmptyRule> emptyRules;           ///< applications that removed and planted nothing
    std::vector<RecordRules> managementOutcomes;  ///< per record: what each rule did

    // ---- What the current year did (state/year_facts.h): cleared by the run control at the start
    //      of every year, written by the steps, read by the outputs ----
    YearFacts facts;
};
