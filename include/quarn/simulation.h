// QUARN as a library: one plot record of a run file simulated year by year from your own code.
//
//   quarn::Simulation sim(runFileText, 1);   // the first record, read and set up
//   while (sim.Step()) {                     // one year
//       for (const quarn::Tree& t : sim.Trees()) ...;
//   }
//
// A Simulation owns its plot and shares nothing with another one: any number of them can run
// side by side, one per thread. It writes no file and opens none: the text reports of the
// program are not written. Every failure is a quarn::Error whose message names what is wrong.
// See docs/embedding.md.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// A failure of the library: a run file that cannot be read, a tree that does not exist, a
// snapshot that cannot be restored, ...; what() is the whole message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One tree at the end of the last year (or of the set-up).
struct Tree {
    int id = 0;                 ///< identifier, unique on the plot
    int species = 0;            ///< species number of the record, 1..species count
    std::string code;           ///< the species' abbreviation
    double x_m = 0;             ///< position on the plot, m
    double y_m = 0;
    double dbh_cm = 0;          ///< diameter at breast height, cm
    double height_m = 0;        ///< height, m
    double crownBase_m = 0;     ///< height of the crown base, m
    double crownWidth_m = 0;    ///< crown width (diameter), m
    double leafArea_m2 = 0;     ///< leaf area, m2, as the last light-profile pass cut its crown
};

// One species of the stand tally.
struct SpeciesTally {
    int species = 0;
    std::string code;
    double stemsPerHa = 0;          ///< stems of 0.5 cm and more
    double basalArea_m2PerHa = 0;   ///< stems of 0.5 cm and more
    double biomass_kgPerHa = 0;     ///< woody biomass, every stem
};

// The stand now, as the stand outputs of the program compute it (without their rounding).
struct StandTally {
    double stemsPerHa = 0;
    double basalArea_m2PerHa = 0;
    double biomass_kgPerHa = 0;
    double leafAreaIndex = 0;
    std::vector<SpeciesTally> species;  ///< the species with a row in the stand outputs
};

// The weather of the last simulated year.
struct YearWeather {
    int year = 0;                          ///< 0 before the first Step()
    std::array<double, 12> temperature_C{};  ///< monthly mean temperature, January first, as drawn or given
    std::array<double, 12> rain_cm{};        ///< monthly precipitation, cm, as drawn or given
    double degreeDays = 0;                 ///< growing degree-days of the year
    double droughtIndex = 0;               ///< relative drought index of the year
    double evapotranspiration_cm = 0;      ///< the year's summed potential evapotranspiration, cm
    double growingSeasonStart_day = 0;     ///< day of year
    double growingSeasonEnd_day = 0;
    double soilWater_cm = 0;               ///< water in the soil at the year's end, cm
};

// A tree that left the stand or joined it in the last simulated year.
struct TreeEvent {
    int id = 0;
    int species = 0;
    double dbh_cm = 0;       ///< the diameter it died with, or was established with
    std::string what;        ///< "stress" or "chance" (deaths), "established" (a new stem)
};

// What the last simulated year did to the trees, in the order the year's steps did it: the
// deaths in tree order, then the new stems in the order they were placed.
struct YearEvents {
    int year = 0;                   ///< 0 before the first Step()
    std::vector<TreeEvent> events;
};

struct SimulationOptions {
    // 1 English, 2 French. The years of a Simulation write no text and apply no intervention
    // file, so no result depends on it today; kept for the callers that name their language.
    int language = 1;
};

class Simulation {
public:
    // Reads record `record` (from 1) of a run file's text and sets it up as the program does:
    // the trees placed and the year-0 light profile computed. The record is simulated as if it
    // were the only one of its run file. Throws Error naming the run file (`runFileName`, for
    // messages), its line and field when the record cannot be read.
    Simulation(std::string runFileText, int record, const SimulationOptions& options = {},
               std::string runFileName = "run file");
    // Restores a state saved by Save() from the same run file text; throws Error naming
    // `snapshotName` and the reason (another version, truncated or altered, another run file).
    static Simulation Restore(std::string runFileText, std::string_view snapshot, std::string snapshotName,
                              const SimulationOptions& options = {});
    ~Simulation();
    Simulation(Simulation&&) noexcept;
    Simulation& operator=(Simulation&&) noexcept;

    // Simulates the next year; false (and nothing done) when the record's years are all done.
    bool Step();
    int Year() const;       ///< the last finished year, 0 after the set-up
    int Years() const;      ///< the record's number of years
    int Record() const;     ///< position of the record in the run file, from 1
    int PlotNumber() const;
    std::string PlotName() const;
    double PlotArea_m2() const;
    int SpeciesCount() const;
    std::string SpeciesCode(int species) const;

    std::vector<Tree> Trees() const;
    StandTally Stand() const;
    YearWeather Weather() const;
    // The deaths and new stems of the last simulated year (none before the first Step() and
    // after Restore(), until the next Step()).
    YearEvents Events() const;

    // Between years: removes the trees with these identifiers as an intervention record removes
    // its trees (the others keep their order; no position is freed for regeneration). Throws
    // Error, removing nothing, when an identifier is not on the plot.
    void Remove(const std::vector<int>& ids);
    // Between years: adds a tree of `species` at (x, y) with diameter `dbh` and returns its
    // identifier (see docs/embedding.md for what it gets). Throws Error, planting nothing, for a
    // species of no line of the record, a position off the plot, a diameter not above 0 or a
    // full plot.
    int Plant(int species, double x_m, double y_m, double dbh_cm);

    // The whole state at the end of the last year as a snapshot (replicate 1).
    std::string Save() const;

private:
    struct Impl;
    explicit Simulation(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The version of the library, as the program's --version gives it.
std::string Version();

}  // namespace quarn
