// What one simulated year did, as the steps find it: the weather and season figures, the
// deaths, the growth trace of trace years, the stems drawn and placed, the stand sums of the
// light profile, the cuts of every intervention record and management rule and the plantings.
// The steps record here and write nothing; the reports, the database and CSV rows and the
// console lines of the year are written from the state and these facts by the run control.
// Each part is recorded in the order its outputs are written, so that a step stopped part way
// (an error, a stop request) leaves exactly the facts of what it had done. Cleared at the
// start of every year (and of every record's set-up); each step also empties its own part when
// it starts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "management/management_rules.h"
#include "state/state_tables.h"

// Why a tree left the stand in Mortality.
enum class TreeDeath { stress, chance };

struct ClimateFacts {
    struct Month {
        double temperature;  ///< degrees C, frozen months as 0
        double pet;          ///< potential evapotranspiration, cm
        double rain;         ///< precipitation, cm, never below 0
        double water;        ///< soil water at the month's end, cm
        double runoff;       ///< cm
        double dryDays;      ///< dry days of the growing season in the month
    };
    bool done = false;                 ///< Climate() ran to its end
    std::array<Month, kMonthSlots> months{};  ///< months 1..12 of the water balance
    double Degd = 0;                   ///< degree-days above 5.56 C
    double totalPET = 0;               ///< summed evapotranspiration, cm
    double totalRain = 0;              ///< cm
    double totalRunoff = 0;            ///< cm
    double sumDryDays = 0;             ///< days
    double DDI = 0;                    ///< relative drought index: dry days / season length
    void Reset() { *this = ClimateFacts{}; }
};

struct MortalityFacts {
    static constexpr int kClasses = 15;  ///< 10-cm classes; the last holds 140 cm and up
    using ClassCounts = std::array<int, kClasses + 1>;
    struct Death {
        int id;         ///< TreeID
        int sp;         ///< species number
        double dbh;     ///< diameter it died with, cm
        TreeDeath cause;
    };
    bool tallied = false;  ///< the plot held trees: the class tallies below are the year's
    ClassCounts alive{}, ndead{}, sdead{};  ///< by class 1..15: trees tested, chance and stress deaths
    std::vector<Death> deaths;              ///< in tree order
    void Reset()
    {
        tallied = false;
        alive.fill(0);
        ndead.fill(0);
        sdead.fill(0);
        deaths.clear();
    }
};

struct GrowthFacts {
    // One row of the growth trace (trace years only), in tree order.
    struct Row {
        int id;            ///< TreeID
        int sp;            ///< species number
        double dbhBefore;  ///< cm
        double height;     ///< m, before the growth
        double crownBase;  ///< m
        double algf;       ///< light over the crown, share of full sun
        double dm;         ///< potential increment, cm
        double gf;         ///< growth factor
        double dinc;       ///< realized increment, cm
        double dbhAfter;   ///< cm
        double natMort;    ///< chance of natural death for next year
        int nogro;         ///< slow-growth counter
    };
    int trees = 0;          ///< trees at the start of the step
    std::vector<Row> rows;  ///< trace years only
    void Reset()
    {
        trees = 0;
        rows.clear();
    }
};

struct RegenerationFacts {
    // How far the step went: no room on the plot (nothing computed), the species' light
    // figures and weights done, the stems drawn (none: the step ends there), the lines of
    // species 1..lineSpecies added, every stem placed.
    enum class Stage { not_run, no_room, weighed, drawn, placed };
    Stage stage = Stage::not_run;
    double groundLight = 0;   ///< RegenAvailLight: the darkest layer that receives any light
    SpeciesReals alrf{};      ///< light response of each species at the ground light
    SpeciesReals regFact{};   ///< its regeneration factor
    SpeciesReals weight{};    ///< seeds times RegFact
    int nposs = 0, nstot = 0, ns = 0;  ///< room, stems due, stems drawn
    SpeciesInts drawn{};      ///< stems drawn per species
    int lineSpecies = 0;      ///< species whose lines are written (the last one reached)
    int first = 0, last = -1; ///< entries appended to the tree list (last < first: none)
    void Reset() { *this = RegenerationFacts{}; }
};

struct CanopyFacts {
    bool done = false;            ///< Canopy() ran to its end
    SpeciesReals basalPerHa{};    ///< basal area per species, m2/ha
    double stemsPerHa = 0;
    double biomassPerHa = 0;      ///< Mg/ha
    LayerReals cumLeafArea{};     ///< leaf area at and above each layer, m2 on the plot
    void Reset() { done = false; }
};

// One intervention record that applied to the plot this year, and the trees it took.
struct CutFacts {
    int sp = 0;            ///< species matched in the run's language (0: none)
    int mode = 0, order = 0, percent = 0;
    double lower = 0, upper = 0;  ///< diameter window, cm
    std::vector<int> ids;         ///< trees taken, in removal order
    std::vector<double> dbh;      ///< their diameters, cm
};

// What Thinning did, in the order of its console and trace lines.
struct ThinningFacts {
    // A line of the step: a block that applies, a candidate traced to TempOut.txt, a tree
    // taken (with the running sums), a removal listed. `record` is the index into `records`.
    struct Event {
        enum class Kind { block, candidate, take, removal } kind;
        int record = -1;
        int a = 0, b = 0;        ///< block: plot, year; candidate: tree index; removal: number, TreeID; take: -
        int c = 0;               ///< removal: tree index
        double x = 0, y = 0, z = 0, w = 0;  ///< candidate: diameter; take: cum, target, fraction, total
        std::string label;       ///< block: its label
    };
    bool noFile = false;            ///< the file could not be opened: the prompt was shown
    std::vector<Event> events;
    std::vector<CutFacts> records;  ///< every record of the blocks that applied, in file order
    std::vector<int> blockTaken;    ///< scratch: tree indices the current block's records took
    void Reset()
    {
        noFile = false;
        events.clear();
        records.clear();
        blockTaken.clear();
    }
};

// One application of a management rule.
struct RuleFacts {
    struct Cut {
        int id;      ///< TreeID
        int sp;      ///< species number
        double dbh;  ///< cm
    };
    std::vector<Cut> cuts;           ///< trees cut, in cut order
    std::vector<int> plantedIds;     ///< TreeIDs of the stems planted
    ManagementDone done;             ///< the rule (from 0), year, figures and stems
};

struct YearFacts {
    ClimateFacts climate;
    MortalityFacts mortality;
    GrowthFacts growth;
    RegenerationFacts regeneration;
    CanopyFacts canopy;
    ThinningFacts thinning;
    std::vector<RuleFacts> management;

    // Empties every part; the vectors keep their room for the next year.
    void Clear()
    {
        climate.Reset();
        mortality.Reset();
        growth.Reset();
        regeneration.Reset();
        canopy.Reset();
        thinning.Reset();
        management.clear();
    }
};
