// quarn::Simulation against the command line's runs: its years, its removals and its plantings
// give the states a run gives, bit for bit (the saved states compared byte for byte).
#include "quarn/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "cli/command_line.h"
#include "support/cli_support.h"
#include "support/test_support.h"

namespace {

std::string DataFile(const std::string& name) { return std::string(QUARN_TEST_DATA) + "/" + name; }

// The second record of two_plots.run as the only one of its run file.
std::string SecondPlotAlone()
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    // Takes everything from the first "MatureHardwood" to the end of the text, so that name has to
    // begin the second record and no other record may follow it. If the name were not found,
    // substr would throw std::out_of_range.
    return WriteScratchFile("alone.run", text.substr(text.find("MatureHardwood")));
}

// The state `quarn run` saves after year `year` of record `record` (with `extra` options).
std::string SavedByRun(const std::string& runFile, int record, int year, std::vector<std::string> extra = {})
{
    const std::string dir = MakeScratchDir();
    std::vector<std::string> args = {"run", runFile, "-o", dir, "-q", "--save-state", std::to_string(year)};
    args.insert(args.end(), extra.begin(), extra.end());
    const CliResult r = Cli(args);
    // ASSERT_EQ needs a function that returns void, so a failed run is recorded here and the
    // function still goes on to read the file.
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFileText(dir + "/" + SavedStateName(record, 1, year));
}

// One comparison: the state the command line saves after `year` against that of a Simulation
// stepped as many times. The options go to the command line alone, so a case with options also
// shows that they leave the saved state unchanged.
struct StepCase {
    std::string file;
    int record;
    int year;
    std::vector<std::string> options;  ///< of the run
};

TEST(Simulation, StepsGiveTheStateOfTheRunThatNeverStopped)
{
    const StepCase cases[] = {
        {DataFile("two_plots.run"), 1, 1, {}}, {DataFile("two_plots.run"), 1, 17, {}}, {SecondPlotAlone(), 1, 30, {}},
        {DataFile("small_plot.run"), 1, 3, {}},
        // The per-tree passes split over threads save the same state as the library's serial ones.
        {DataFile("two_plots.run"), 1, 17, {"--threads", "3", "--trees-per-range", "1"}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.file + " record " + std::to_string(c.record) + " year " + std::to_string(c.year));
        const std::string& runFile = c.file;
        const std::string saved = SavedByRun(runFile, c.record, c.year, c.options);
        // A failed run does not stop SavedByRun, so the test stops here rather than step a
        // simulation with nothing to compare it to.
        ASSERT_FALSE(saved.empty());
        quarn::Simulation sim(ReadFileText(runFile), c.record);
        EXPECT_EQ(sim.Year(), 0);
        EXPECT_EQ(sim.Record(), c.record);
        // The simulation starts at year 0 and each Step() adds one year, so year 17 takes 17
        // calls.
        for (int y = 1; y <= c.year; ++y) ASSERT_TRUE(sim.Step());
        EXPECT_EQ(sim.Year(), c.year);
        // The states are compared inside EXPECT_TRUE because EXPECT_EQ would print both of them in
        // full on a failure.
        EXPECT_TRUE(sim.Save() == saved);
    }
}

// Compares the trees position by position, so their order counts as well, and with exact equality
// of the doubles, since the results have to agree to the last bit. The ASSERT on the size keeps
// the loop within both vectors, but it returns from this helper only and the calling test goes on.
void ExpectSameTrees(const std::vector<quarn::Tree>& a, const std::vector<quarn::Tree>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE("tree " + std::to_string(k));
        EXPECT_EQ(a[k].id, b[k].id);
        EXPECT_EQ(a[k].species, b[k].species);
        EXPECT_EQ(a[k].x_m, b[k].x_m);
        EXPECT_EQ(a[k].y_m, b[k].y_m);
        EXPECT_EQ(a[k].dbh_cm, b[k].dbh_cm);
        EXPECT_EQ(a[k].crownBase_m, b[k].crownBase_m);
        EXPECT_EQ(a[k].crownWidth_m, b[k].crownWidth_m);
        EXPECT_EQ(a[k].leafArea_m2, b[k].leafArea_m2);
    }
}

// A record after others is simulated as if it were the only one of its run file: the trees of
// the run of its text alone.
TEST(Simulation, LaterRecordIsSimulatedAsIfAlone)
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    const std::string alone = SecondPlotAlone();
    const std::string saved = SavedByRun(alone, 1, 30);
    // The state was saved from the text with the single record, so it is restored against that
    // text and not against the file with both records.
    const quarn::Simulation run = quarn::Simulation::Restore(ReadFileText(alone), saved, "saved");
    quarn::Simulation sim(text, 2);
    EXPECT_EQ(sim.Record(), 2);
    // The body is empty because Step() both advances the year and tells whether it could. The loop
    // ends at the last year of the record, which must be 30, the year of the saved state, for the
    // trees to be comparable.
    while (sim.Step()) {
    }
    EXPECT_EQ(sim.Year(), 30);
    ExpectSameTrees(sim.Trees(), run.Trees());
    EXPECT_EQ(sim.Stand().basalArea_m2PerHa, run.Stand().basalArea_m2PerHa);
}

TEST(Simulation, StepEndsWithTheRecordsYears)
{
    quarn::Simulation sim(ReadFileText(DataFile("small_plot.run")), 1);
    ASSERT_EQ(sim.Years(), 5);
    for (int y = 1; y <= 5; ++y) EXPECT_TRUE(sim.Step());
    // Taken before the extra Step(), so that the last check shows a refused step to change
    // nothing. Steps 1 to 5 return true, the last year included, and the sixth returns false.
    const std::string atEnd = sim.Save();
    EXPECT_FALSE(sim.Step());
    EXPECT_EQ(sim.Year(), 5);
    EXPECT_TRUE(sim.Save() == atEnd);
}

TEST(Simulation, ViewsShowTheStandOfTheYear)
{
    quarn::Simulation sim(ReadFileText(DataFile("two_plots.run")), 2);
    EXPECT_EQ(sim.PlotNumber(), 2);
    EXPECT_EQ(sim.PlotName(), "MatureHardwood");
    const std::vector<quarn::Tree> initial = sim.Trees();
    // Stops the test on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(initial.size(), 40u);
    EXPECT_EQ(initial.front().id, 1000);
    EXPECT_EQ(initial.front().code, "ERS");
    EXPECT_DOUBLE_EQ(initial.front().dbh_cm, 42.8);
    EXPECT_EQ(sim.Weather().year, 0);
    ASSERT_TRUE(sim.Step());
    const quarn::YearWeather w = sim.Weather();
    EXPECT_EQ(w.year, 1);
    EXPECT_GT(w.degreeDays, 0);
    EXPECT_GT(w.growingSeasonEnd_day, w.growingSeasonStart_day);
    // Stems and basal area are counted again from the tree list, as a check on Stand() that does
    // not use its own sums.
    double stems = 0;
    double basal = 0;
    for (const quarn::Tree& t : sim.Trees()) {
        EXPECT_GE(t.crownBase_m, 0);
        EXPECT_LE(t.crownBase_m, t.height_m);
        // Trees thinner than 0.5 cm are in neither sum, so the stand's tally has to leave them out
        // as well.
        if (t.dbh_cm >= 0.5) {
            stems += 1;
            // The diameter in cm over 200 is the radius in m: 42.8 cm gives 0.214 m and about
            // 0.1439 m2. The short value of pi matters: a fuller one changes the sum by nearly one
            // part in a million, far more than the tolerance of 1e-9 below allows for an ordinary
            // stand.
            basal += 3.14159 * ((t.dbh_cm / 200) * (t.dbh_cm / 200));
        }
    }
    const quarn::StandTally stand = sim.Stand();
    // The plot is 400 m2, which is 0.04 ha, so 40 counted stems would give 1000 per ha.
    EXPECT_NEAR(stand.stemsPerHa, stems / 0.04, 1e-9);
    EXPECT_NEAR(stand.basalArea_m2PerHa, basal / 0.04, 1e-9);
    double speciesStems = 0;
    for (const quarn::SpeciesTally& sp : stand.species) speciesStems += sp.stemsPerHa;
    // No tolerance here: the species' stems, added in the order of the list, must give exactly the
    // stand's total.
    EXPECT_EQ(speciesStems, stand.stemsPerHa);
    EXPECT_GT(stand.leafAreaIndex, 0);
}

// The trees an intervention record takes, as the console names them ("N: TreeID = I, ...").
std::vector<int> CutIds(const std::string& console)
{
    std::vector<int> ids;
    // The one group captures the tree's identifier and the index is matched but dropped: "1:
    // TreeID = 1005, Index = 4" gives 1005. The iterators below refer to this regex and to the
    // console text, so both must outlive the loop.
    const std::regex line(R"(\d+: TreeID = (\d+), Index = \d+)");
    for (auto it = std::sregex_iterator(console.begin(), console.end(), line); it != std::sregex_iterator(); ++it) {
        ids.push_back(std::stoi((*it)[1]));
    }
    return ids;
}

// The year's events are exactly the trees that left the stand (with the diameter they had at
// the end of the year before) and the trees that joined it; none before the first year and
// after a restore.
TEST(Simulation, EventsAreTheTreesThatLeftAndJoinedTheStand)
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    quarn::Simulation sim(text, 2);
    EXPECT_TRUE(sim.Events().events.empty());
    int deaths = 0, established = 0;
    // Ends at 25 years or at the end of the record, whichever comes first, so the ASSERT on Step()
    // is not reached once no year is left.
    for (int year = 1; year <= 25 && sim.Year() < sim.Years(); ++year) {
        // Read before Step(), because a tree that dies during the year is no longer in Trees()
        // afterwards and its last diameter would be lost.
        std::map<int, double> before;
        for (const quarn::Tree& t : sim.Trees()) before[t.id] = t.dbh_cm;
        ASSERT_TRUE(sim.Step());
        std::map<int, double> after;
        for (const quarn::Tree& t : sim.Trees()) after[t.id] = t.dbh_cm;
        std::set<int> gone, joined;
        for (const auto& [id, d] : before) {
            if (after.count(id) == 0) gone.insert(id);
        }
        for (const auto& [id, d] : after) {
            if (before.count(id) == 0) joined.insert(id);
        }
        std::set<int> died, placed;
        const quarn::YearEvents ev = sim.Events();
        EXPECT_EQ(ev.year, sim.Year());
        for (const quarn::TreeEvent& e : ev.events) {
            if (e.what == "established") {
                placed.insert(e.id);
                // A new tree has no diameter from the year before, so its event carries that of
                // the year's end. at() throws if the tree is not in the stand, which fails the
                // test.
                EXPECT_EQ(e.dbh_cm, after.at(e.id));
            } else {
                ASSERT_TRUE(e.what == "stress" || e.what == "chance") << e.what;
                died.insert(e.id);
                EXPECT_EQ(e.dbh_cm, before.at(e.id));
            }
        }
        // Equality of the sets checks both directions: no tree leaves without an event, and no
        // event names a tree that is still there. The next line does the same for the trees that
        // joined.
        EXPECT_EQ(died, gone) << "year " << sim.Year();
        EXPECT_EQ(placed, joined) << "year " << sim.Year();
        deaths += static_cast<int>(died.size());
        established += static_cast<int>(placed.size());
    }
    // Without these two checks the loop could pass on years in which nothing died or was
    // established.
    EXPECT_GT(deaths, 0);
    EXPECT_GT(established, 0);
    const quarn::Simulation back = quarn::Simulation::Restore(text, sim.Save(), "saved");
    EXPECT_TRUE(back.Events().events.empty());
}

// The caller's floating-point environment (another rounding mode; on x86-64 also subnormals
// flushed to zero, as a program linked with -ffast-math has it) reaches none of the years, and
// is the caller's again after each call.
TEST(Simulation, YearsIgnoreTheCallersFloatingPointEnvironment)
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    // Goes through construction, Step, Plant, Save and the views in whatever floating-point
    // environment is set when it is called, so both calls do the same work and differ in the
    // environment alone.
    const auto run = [&text] {
        quarn::Simulation sim(text, 2);
        for (int year = 1; year <= 20; ++year) sim.Step();
        sim.Plant(1, 1.5, 2.5, 3.0);
        sim.Step();
        return sim.Save() + std::to_string(sim.Stand().basalArea_m2PerHa) + std::to_string(sim.Trees()[0].height_m);
    };
    const std::string plain = run();
    std::fenv_t before;
    std::fegetenv(&before);
    std::fesetround(FE_UPWARD);
#if defined(__x86_64__)
    // The bits are added to the register's current value, which keeps the rounding mode set just
    // above.
    _mm_setcsr(_mm_getcsr() | 0x8040);  // flush-to-zero and denormals-are-zero
#endif
    const std::string changed = run();
    // The rounding mode, and on x86-64 the control register, are read before fesetenv puts the
    // saved environment back. The checks come after it, so they and later tests run in the normal
    // environment.
    const int rounding = std::fegetround();
#if defined(__x86_64__)
    const unsigned csr = _mm_getcsr();
#endif
    std::fesetenv(&before);
    EXPECT_EQ(rounding, FE_UPWARD);
#if defined(__x86_64__)
    EXPECT_EQ(csr & 0x8040u, 0x8040u);
#endif
    EXPECT_TRUE(changed == plain) << "the years depend on the caller's floating-point environment";
}

TEST(Simulation, RemoveTakesTheTreesAsAnInterventionRecordDoes)
{
    const std::string runFile = SecondPlotAlone();
    const std::string thin = WriteScratchFile("thin.txt",
                                              "Cut_5 2 5\n"
                                              "Sugar_maple               30 2 1 20 100\n"
                                              "Yellow_birch              50 0 0  0   0\n"
                                              "zzz\n");
    const std::string dir = MakeScratchDir();
    const CliResult r = Cli({"run", runFile, "--thin", thin, "-o", dir, "-q", "--save-state", "5"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<int> ids = CutIds(ReadFileText(dir + "/console.txt"));
    // An empty list would make Remove() do nothing, and the test has to show the removal of
    // several trees in one call.
    ASSERT_GE(ids.size(), 2u);

    quarn::Simulation sim(ReadFileText(runFile), 1);
    for (int y = 1; y <= 5; ++y) ASSERT_TRUE(sim.Step());
    // Called after the fifth Step(): the run's state saved for year 5 already has the cut in it,
    // so the trees go after that year's growth and before the save.
    sim.Remove(ids);
    EXPECT_TRUE(sim.Save() == ReadFileText(dir + "/" + SavedStateName(1, 1, 5)));
    for (const quarn::Tree& t : sim.Trees()) EXPECT_EQ(std::count(ids.begin(), ids.end(), t.id), 0);
}

// A record of one initial tree, and the same record bare: its tree planted instead.
std::string OneTreeRecord(bool withTree)
{
    std::string text = ReadFileText(DataFile("small_plot.run"));
    const size_t from = text.find("308 11 BOJ 20.0\n");
    const size_t to = text.find("308 0 END -1\n");
    // Replaces the tree lines from the first one up to the END line, which stays to close the
    // list. With an empty replacement the record has no trees. If the first line were not found,
    // replace would throw std::out_of_range.
    text.replace(from, to - from, withTree ? "308 11 BOP 17.7\n" : "");
    return text;
}

TEST(Simulation, PlantedTreeIsSetUpAsAnInitialTree)
{
    const quarn::Simulation one(OneTreeRecord(true), 1);
    ASSERT_EQ(one.Trees().size(), 1u);
    const quarn::Tree initial = one.Trees().front();

    quarn::Simulation bare(OneTreeRecord(false), 1);
    ASSERT_TRUE(bare.Trees().empty());
    // Position, species and diameter come from the initial tree's view, so both trees start from
    // the same input. The height and crown compared below are what the library derives from it.
    const int id = bare.Plant(initial.species, initial.x_m, initial.y_m, initial.dbh_cm);
    EXPECT_EQ(id, 1);  // the plot's first identifier
    ASSERT_EQ(bare.Trees().size(), 1u);
    const quarn::Tree planted = bare.Trees().front();
    EXPECT_EQ(planted.species, initial.species);
    EXPECT_EQ(planted.code, "BOP");
    EXPECT_EQ(planted.height_m, initial.height_m);
    EXPECT_EQ(planted.crownBase_m, initial.crownBase_m);
    EXPECT_EQ(planted.crownWidth_m, initial.crownWidth_m);
    EXPECT_EQ(planted.leafArea_m2, 0);  // until the next Step()
}

TEST(Simulation, PlantThenStepIsDeterministic)
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    // Each call builds its own Simulation, plants after 8 years and goes on to year 12. Two calls
    // in one process must agree, so nothing may carry over from the first to the second.
    const auto branch = [&text] {
        quarn::Simulation sim(text, 1);
        for (int y = 1; y <= 8; ++y) sim.Step();
        std::vector<int> ids;
        ids.push_back(sim.Plant(1, 3.5, 4.25, 12.0));
        ids.push_back(sim.Plant(8, 18.0, 0.5, 2.0));
        for (int y = 9; y <= 12; ++y) sim.Step();
        return std::make_pair(ids, sim.Save());
    };
    const auto [ids, saved] = branch();
    const auto [againIds, again] = branch();
    EXPECT_EQ(ids, againIds);
    EXPECT_TRUE(saved == again);
    EXPECT_NE(ids[0], ids[1]);

    // The planted trees are on the plot after the years, with the identifiers Plant gave.
    quarn::Simulation sim = quarn::Simulation::Restore(text, saved, "saved");
    std::set<int> present;
    for (const quarn::Tree& t : sim.Trees()) present.insert(t.id);
    EXPECT_EQ(present.count(ids[0]), 1u);
}

TEST(Simulation, RemoveAndPlantRefuseWithoutChangingTheStand)
{
    quarn::Simulation sim(ReadFileText(DataFile("two_plots.run")), 2);
    sim.Step();
    const std::string before = sim.Save();
    // The first identifier is on the plot and the second is not, so the call must refuse the whole
    // list and not remove the first tree before it meets the second.
    const std::vector<int> someIds = {sim.Trees().front().id, 999999};
    // The message is a part that the error's text must contain, not the whole text.
    struct Refusal {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // The values lie just outside what is allowed: species 0 and 9 around 1..8, and x = 20.5 on a
    // plot with sides of 20 m. NaN needs its own case because every ordering comparison with it is
    // false, so a test for "below 0 or above the side" would let it through. Infinity is above 0
    // and must still be refused.
    const Refusal refusals[] = {
        {"unknown id", [&] { sim.Remove(someIds); }, "no tree 999999 on the plot"},
        {"species 0", [&] { sim.Plant(0, 1, 1, 5); }, "species 0 has no line in the record (1..8)"},
        {"species 9", [&] { sim.Plant(9, 1, 1, 5); }, "species 9 has no line"},
        {"off the plot", [&] { sim.Plant(1, 20.5, 1, 5); }, "off the plot"},
        {"negative y", [&] { sim.Plant(1, 1, -0.1, 5); }, "off the plot"},
        {"NaN x", [&] { sim.Plant(1, std::nan(""), 1, 5); }, "off the plot"},
        {"zero diameter", [&] { sim.Plant(1, 1, 1, 0); }, "diameter must be above 0"},
        {"infinite diameter", [&] { sim.Plant(1, 1, 1, HUGE_VAL); }, "diameter must be above 0"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            r.call();
            ADD_FAILURE() << "no refusal";
        } catch (const quarn::Error& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
        // Checked after each refusal, so a call that changed the stand before it threw is found
        // under its own trace.
        EXPECT_TRUE(sim.Save() == before);
    }
}

TEST(Simulation, ReadingFailuresNameTheFileAndLine)
{
    const std::string text = ReadFileText(DataFile("two_plots.run"));
    std::string badArea = text;
    // Both strings are 22 characters long, so the 22 replaces exactly the matched text and the
    // rest of the line stays as it was.
    badArea.replace(badArea.find("BareGround 1 101 400 0"), 22, "BareGround 1 101 x00 0");
    struct Case {
        std::string text;
        int record;
        const char* message;
    };
    // The record is counted from 1, so 0 and 3 are the nearest wrong values for a file of two
    // records. The last case has a valid record number and fails in the reading of the line
    // itself.
    const Case cases[] = {
        {text, 3, "two.run: it holds 2 plot records, record 3 does not exist"},
        {text, 0, "two.run: record 0 does not exist"},
        {"", 1, "two.run: it holds no plot record"},
        {badArea, 1, "two.run, line 1: PlotArea must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The simulation gets the text and not a path, so the last argument supplies the name
            // that the messages begin with.
            quarn::Simulation sim(c.text, c.record, {}, "two.run");
            ADD_FAILURE() << "no refusal";
        } catch (const quarn::Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Saves at random years of stands changed at random, restored, go on as the run that never
// stopped, year by year.
TEST(Simulation, RestoredStateGoesOnAsTheRunThatNeverStopped)
{
    // The fixed seed repeats the same draws on each run. The generator's numbers are set by the
    // C++ standard, but those of uniform_real_distribution may differ between standard libraries.
    std::mt19937 pick(20);
    const std::string files[] = {DataFile("two_plots.run"), DataFile("small_plot.run"), SecondPlotAlone()};
    for (int round = 0; round < 6; ++round) {
        const std::string text = ReadFileText(files[round % 3]);
        // Six rounds use each of the three files twice. Rounds 0 and 3 take two_plots.run, the one
        // with a second record to choose.
        const int record = round % 3 == 0 ? 1 + static_cast<int>(pick() % 2) : 1;
        quarn::Simulation never(text, record);
        // Gives 0 to Years() - 1, for example 0 to 4 for a record of 5 years, so at least one year
        // is left to compare after the restore. Year 0 saves before the first step.
        const int at = static_cast<int>(pick() % static_cast<unsigned>(never.Years()));
        SCOPED_TRACE(files[round % 3] + " record " + std::to_string(record) + " year " + std::to_string(at));
        for (int y = 1; y <= at; ++y) never.Step();
        // A few trees removed and planted at random before the save.
        std::vector<quarn::Tree> trees = never.Trees();
        std::vector<int> ids;
        for (const quarn::Tree& t : trees) {
            // Takes about one tree in four. The list may come out empty, and Remove() has to
            // accept that.
            if (pick() % 4 == 0) ids.push_back(t.id);
        }
        never.Remove(ids);
        // The plot is a square, so its side is the root of its area: 400 m2 gives 20 m.
        const double side = std::sqrt(never.PlotArea_m2());
        for (int k = static_cast<int>(pick() % 3); k > 0; --k) {
            std::uniform_real_distribution<double> u(0, side);
            // The order in which the arguments draw from the generator is up to the compiler, so
            // the planted trees may differ between builds. The comparison holds all the same,
            // because they are planted before the save and reach the restored simulation through
            // it. Diameters run from 1 to 31 cm.
            never.Plant(1 + static_cast<int>(pick() % static_cast<unsigned>(never.SpeciesCount())), u(pick), u(pick),
                        1 + 30 * std::uniform_real_distribution<double>(0, 1)(pick));
        }
        // Restore() is not given the record number, so the state has to carry it, and the check on
        // Record() below relies on that.
        quarn::Simulation restored = quarn::Simulation::Restore(text, never.Save(), "saved");
        EXPECT_EQ(restored.Year(), at);
        EXPECT_EQ(restored.Record(), record);
        // Both simulations advance together and are compared after each year, so a failure names
        // the first year in which they part.
        while (never.Step()) {
            ASSERT_TRUE(restored.Step());
            ASSERT_TRUE(restored.Save() == never.Save()) << "year " << never.Year();
        }
        // The simulation that never stopped has reached its last year here, and the restored one
        // must end at the same year.
        EXPECT_FALSE(restored.Step());
    }
}

}  // namespace
