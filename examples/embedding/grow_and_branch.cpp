// Grows one plot record of a run file for ten years, saves the stand, then branches it: one
// branch left alone, the other with its three largest trees cut and two stems planted, both
// grown to the record's end. Prints the stand of each branch every ten years.
//
//   grow_and_branch RUNFILE [RECORD]
#include <quarn/simulation.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ReadWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw quarn::Error(std::string(path) + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void PrintStand(const char* branch, const quarn::Simulation& sim)
{
    const quarn::StandTally stand = sim.Stand();
    std::printf("%-8s year %3d: %7.1f stems/ha, %6.2f m2/ha, %8.1f t/ha, LAI %5.2f\n", branch, sim.Year(),
                stand.stemsPerHa, stand.basalArea_m2PerHa, stand.biomass_kgPerHa / 1000, stand.leafAreaIndex);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: grow_and_branch RUNFILE [RECORD]\n");
        return 2;
    }
    try {
        const std::string runText = ReadWhole(argv[1]);
        const int record = argc > 2 ? std::stoi(argv[2]) : 1;
        quarn::Simulation sim(runText, record, {}, argv[1]);
        std::printf("plot %s (number %d), %d years, %zu trees at the start\n", sim.PlotName().c_str(),
                    sim.PlotNumber(), sim.Years(), sim.Trees().size());

        while (sim.Year() < 10 && sim.Step()) {
            const quarn::YearWeather w = sim.Weather();
            std::printf("year %2d: %6.0f degree-days, drought index %.3f, July %.1f C\n", w.year, w.degreeDays,
                        w.droughtIndex, w.temperature_C[6]);
        }
        const std::string saved = sim.Save();  // the stand after year 10, to branch from

        quarn::Simulation alone = quarn::Simulation::Restore(runText, saved, "the stand of year 10");
        quarn::Simulation managed = quarn::Simulation::Restore(runText, saved, "the stand of year 10");
        std::vector<quarn::Tree> trees = managed.Trees();
        std::sort(trees.begin(), trees.end(), [](const quarn::Tree& a, const quarn::Tree& b) { return a.dbh_cm > b.dbh_cm; });
        std::vector<int> cut;
        for (size_t k = 0; k < trees.size() && k < 3; ++k) cut.push_back(trees[k].id);
        managed.Remove(cut);
        const double side = std::sqrt(managed.PlotArea_m2());
        const int first = managed.Plant(1, side / 4, side / 4, 5.0);
        managed.Plant(managed.SpeciesCount(), 3 * side / 4, 3 * side / 4, 5.0);
        std::printf("cut %zu trees, planted %s and %s (first new tree %d)\n", cut.size(),
                    managed.SpeciesCode(1).c_str(), managed.SpeciesCode(managed.SpeciesCount()).c_str(), first);

        PrintStand("alone", alone);
        PrintStand("managed", managed);
        while (alone.Step() && managed.Step()) {
            if (alone.Year() % 10 == 0) {
                PrintStand("alone", alone);
                PrintStand("managed", managed);
            }
        }
    } catch (const quarn::Error& e) {
        std::fprintf(stderr, "grow_and_branch: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {  // RECORD not a number
        std::fprintf(stderr, "grow_and_branch: RECORD must be a number from 1, not %s\n", argv[2]);
        return 2;
    }
    return 0;
}
