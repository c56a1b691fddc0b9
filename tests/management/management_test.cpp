// Management rules applied: the property each form of cut and planting must show on a small
// stand, the bookkeeping of every application, and whole runs: a rule that never removes
// anything leaves every output as it was, a condition fires in the years the stand predicts,
// and converted intervention files take the same trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "management/management_file.h"
#include "management/management_step.h"
#include "support/cli_support.h"
#include "support/export_support.h"
#include "support/test_support.h"

namespace {
const std::string kExamples = std::string(QUARN_TEST_DATA) + "/../../examples";

// The basal area one stem of d cm adds: the radius in metres squared, times pi, over 0.1 ha. A
// stem of 20 cm gives 3.14159 x 0.01 / 0.1 = 0.314 m2/ha. Keep pi at these digits: the sums are
// compared with the model's own to 1e-9, and a longer pi would shift a total of 20 m2/ha by about
// 2e-5.
double Ba(double d) { return 3.14159 * ((d / 100 * 0.5) * (d / 100 * 0.5)) / 0.1; }  // m2/ha on 1000 m2

// A plot of 1000 m2 with sugar maples (8), beeches (10) and yellow birches (1) from 2 to 71 cm.
std::unique_ptr<TestPlot> Stand()
{
    auto plot = MakeTestPlot();
    ModelState& st = **plot;
    // The area is held both in m2 and in hectares; the two must agree with each other and with the
    // 0.1 in Ba, or the per-hectare checks below fail.
    st.PlotArea = st.SampleArea = 1000;
    st.PlotAreaHa = 0.1;
    st.nmax = 1000;
    st.nspec = 15;
    // Species are numbered from 1, so index 0 stays unset. The loop reaches 15 because the
    // planting test adds White_pine, which is number 15.
    for (int sp = 1; sp <= 15; ++sp) {
        st.HtB2[sp] = 60;
        st.HtB3[sp] = 0.4;
        st.HtShape[sp] = 1;
        st.CrownForm[sp] = 1;
    }
    const int species[] = {8, 10, 1};
    // Sixty stems, 20 of each species, as k % 3 goes round the three. 37 and 70 share no factor,
    // so k * 37 % 70 differs for each k, and the added quarter steps stay below 1: no two stems
    // have the same diameter. Cutting by size thus has no ties, and a diameter identifies its
    // stem. For k = 1 the stem is a beech of 2 + 37 + 0.25 = 39.25 cm.
    for (int k = 1; k <= 60; ++k) {
        // Tree slots count from 1 too: the increment comes first, so the first stem goes to slot 1
        // and its ID equals its slot.
        const int it = ++st.ntrees;
        st.TreeID[it] = it;
        st.TreeSpec[it] = species[k % 3];
        st.dbh[it] = 2 + (k * 37 % 70) + 0.25 * (k % 4);
        st.X_pos[it] = k;
        st.Y_pos[it] = k;
    }
    st.nused = st.ntrees;
    return plot;
}

// A copy of what the checks need from one stem, so that the stand before a cut can still be read
// after the model has changed its arrays.
struct Tree {
    int id;
    int sp;
    double d;
};

// Copies slots 1 to ntrees in slot order; called before and after the step, it gives the two lists
// that Gone compares.
std::vector<Tree> Trees(const ModelState& st)
{
    std::vector<Tree> out;
    for (int it = 1; it <= st.ntrees; ++it) out.push_back({st.TreeID[it], st.TreeSpec[it], st.dbh[it]});
    return out;
}

// The trees of `before` that are gone from `after`.
std::vector<Tree> Gone(const std::vector<Tree>& before, const std::vector<Tree>& after)
{
    // Stems are matched by ID, so the result doesn't depend on which slots the remaining stems
    // hold.
    std::set<int> left;
    for (const Tree& t : after) left.insert(t.id);
    std::vector<Tree> gone;
    // Walking `before` keeps its order in the result, and the target-diameter case relies on this
    // when it compares two lists of IDs element by element.
    for (const Tree& t : before) {
        if (!left.count(t.id)) gone.push_back(t);
    }
    return gone;
}

// Both limits count as inside, and the defaults take in the whole stand. Passing 10 and 60 sums
// just the stems a dbh_cm window of [10, 60] covers.
double SumBa(const std::vector<Tree>& trees, double lo = 0, double hi = 1e9)
{
    double s = 0;
    for (const Tree& t : trees) {
        if (t.d >= lo && t.d <= hi) s += Ba(t.d);
    }
    return s;
}

// The same files with the same bytes, named by file when they differ.
void ExpectSameFiles(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    // The names are compared before the contents, and a difference ends the function there. This
    // also guarantees that b.at below finds each name instead of throwing.
    std::vector<std::string> namesA, namesB;
    for (const auto& [name, text] : a) namesA.push_back(name);
    for (const auto& [name, text] : b) namesB.push_back(name);
    ASSERT_EQ(namesA, namesB);
    for (const auto& [name, text] : a) EXPECT_TRUE(text == b.at(name)) << name << " differs";
}

// Puts a body under a header due in year 5 alone. The body must supply the form of the rule and
// may add keys such as order or species.
std::string Rule(const std::string& body) { return "[[management]]\nname = \"r\"\nwhen = { years = [5] }\n" + body; }
}  // namespace

TEST(Management, EachFormLeavesTheStandItPromises)
{
    // The text of a rule together with the check that its result must pass; the loop at the end of
    // the test runs each of them on a fresh stand.
    struct Case {
        const char* what;
        std::string rule;
        // Checks the trees before and after (and what went) against the form's promise.
        std::function<void(const std::vector<Tree>&, const std::vector<Tree>&, const std::vector<Tree>&)> check;
    };
    // The checks work from the diameters and species of the stems, not from the step's own
    // records, which the loop compares separately.
    const Case cases[] = {
        {"from below to 20 m2/ha", Rule("order = \"from_below\"\nremove = { residual_basal_area_m2_per_ha = 20 }\n"),
         [](const auto& before, const auto& after, const auto& gone) {
             ASSERT_FALSE(gone.empty());
             // Cutting from below takes the smallest first, so the largest stem gone is the last
             // one taken.
             double last = 0;
             for (const Tree& t : gone) last = std::max(last, t.d);
             EXPECT_LE(SumBa(after), 20 + 1e-9);
             // With the line above this pins where the cutting stops: what is left is at most 20,
             // but putting the last stem back would pass 20. One stem too many or too few fails
             // one of the two.
             EXPECT_GT(SumBa(after), 20 - Ba(last));
             for (const Tree& t : after) EXPECT_GE(t.d, last);  // nothing smaller stays
             EXPECT_GT(SumBa(before), 20);
         }},
        {"from above to 20 m2/ha within 10-60 cm",
         Rule("dbh_cm = [10, 60]\norder = \"from_above\"\nremove = { residual_basal_area_m2_per_ha = 20 }\n"),
         [](const auto&, const auto& after, const auto& gone) {
             ASSERT_FALSE(gone.empty());
             // The mirror of the case from below: from above, the last stem taken is the smallest
             // of those gone.
             double last = 1e9;
             for (const Tree& t : gone) {
                 EXPECT_TRUE(t.d >= 10 && t.d <= 60);
                 last = std::min(last, t.d);
             }
             // The residual is measured over the stems of the window alone. Those under 10 cm or
             // over 60 cm are neither cut nor counted towards the 20 m2/ha.
             EXPECT_LE(SumBa(after, 10, 60), 20 + 1e-9);
             EXPECT_GT(SumBa(after, 10, 60), 20 - Ba(last));
             for (const Tree& t : after) {
                 if (t.d >= 10 && t.d <= 60) {
                 EXPECT_LE(t.d, last);  // no larger tree of the window stays
             }
             }
         }},
        {"a third of the stems, proportional", Rule("order = \"proportional\"\nremove = { stems_share = 0.34 }\n"),
         [](const auto& before, const auto&, const auto& gone) {
             EXPECT_EQ(gone.size(), 20u);  // round(0.34 x 60)
             // every 5-cm class holding 3 stems or more loses some
             std::map<int, int> had, lost;
             // The class is the whole part of d / 5: a stem of 39.25 cm falls in class 7, from 35
             // up to 40 cm.
             for (const Tree& t : before) had[int(t.d / 5)] += 1;
             for (const Tree& t : gone) lost[int(t.d / 5)] += 1;
             for (const auto& [cls, n] : had) {
                 if (n >= 3) {
                     // A class that lost nothing has no entry in `lost`; the lookup creates it as
                     // 0, and the check then fails with the number of the class.
                     EXPECT_GT(lost[cls], 0) << "class " << cls;
                 }
             }
         }},
        {"target diameters", Rule("target_dbh_cm = { Sugar_maple = 45, Beech = 30 }\n"),
         [](const auto& before, const auto&, const auto& gone) {
             std::vector<int> expected, got;
             for (const Tree& t : before) {
                 // A stem exactly at its target diameter counts as ripe. Yellow birch has no
                 // target in the rule, so one cut birch makes the lists differ.
                 if ((t.sp == 8 && t.d >= 45) || (t.sp == 10 && t.d >= 30)) expected.push_back(t.id);
             }
             for (const Tree& t : gone) got.push_back(t.id);
             EXPECT_FALSE(expected.empty());
             EXPECT_EQ(got, expected);
         }},
        {"clearcut keeping the stems below 10 cm", Rule("clearcut = { keep_below_dbh_cm = 10 }\n"),
         [](const auto& before, const auto& after, const auto&) {
             size_t small = 0;
             // Adds 1 for each stem under the limit. In this stand seven stems lie below 10 cm,
             // from 3.25 to 9.25 cm, so the case does have something to keep.
             for (const Tree& t : before) small += t.d < 10;
             EXPECT_GT(small, 0u);
             EXPECT_EQ(after.size(), small);
             for (const Tree& t : after) EXPECT_LT(t.d, 10);
         }},
        {"seed trees", Rule("species = [\"Sugar_maple\", \"Beech\"]\nseed_trees = { stems_per_ha = 25 }\n"),
         [](const auto& before, const auto& after, const auto&) {
             std::map<int, std::vector<double>> kept;
             for (const Tree& t : after) kept[t.sp].push_back(t.d);
             // 25 stems per hectare on 0.1 ha are 2.5 stems, and the half rounds up to 3. The
             // number holds for each named species on its own, not for the two together.
             EXPECT_EQ(kept[8].size(), 3u);  // round(25 x 0.1 ha), the largest
             EXPECT_EQ(kept[10].size(), 3u);
             EXPECT_EQ(kept[1].size(), 20u);  // not named: untouched
             for (const Tree& t : before) {
                 if (t.sp == 8) {
                 EXPECT_LE(t.d, *std::max_element(kept[8].begin(), kept[8].end()));
             }
             }
             // The kept maples are the largest if no maple that went is thicker than the thinnest
             // one kept. Finding a stem by its diameter works because the diameters in this stand
             // all differ.
             double smallestKept = *std::min_element(kept[8].begin(), kept[8].end());
             for (const Tree& t : before) {
                 const bool stays = std::find(kept[8].begin(), kept[8].end(), t.d) != kept[8].end();
                 if (t.sp == 8 && !stays) {
                 EXPECT_LE(t.d, smallestKept);
             }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stand for each case, since the step changes the trees and adds to managementDone.
        auto plot = Stand();
        ModelState& st = **plot;
        st.managementPlan = ReadManagementText("rules.toml", c.rule);
        const std::vector<Tree> before = Trees(st);
        // The loop counts with the state's own year, as that is where the step reads it. Starting
        // before year 5 and ending after it shows that the rule applies neither early nor twice.
        for (st.kyr = 0; st.kyr <= 6; ++st.kyr) st.Management();  // due in year 5 only
        const std::vector<Tree> after = Trees(st);
        const std::vector<Tree> gone = Gone(before, after);
        c.check(before, after, gone);

        // What was removed and what remains make up what stood.
        ASSERT_EQ(st.managementDone.size(), 1u);
        const ManagementDone& done = st.managementDone[0];
        EXPECT_EQ(done.year, 5);
        EXPECT_EQ(done.stemsBefore, static_cast<int>(before.size()));
        EXPECT_EQ(done.stemsRemoved + static_cast<int>(after.size()), done.stemsBefore);
        // The totals before the cut must equal what went plus what stayed, and the next line
        // checks what went against the stems that are really missing. The small tolerance is for
        // sums added up in a different order.
        EXPECT_NEAR(done.basalAreaRemoved + SumBa(after), done.basalAreaBefore, 1e-9);
        EXPECT_NEAR(done.basalAreaRemoved, SumBa(gone), 1e-9);
    }
}

TEST(Management, SelectionLeavesEveryClassAtOrBelowItsTarget)
{
    auto plot = Stand();
    ModelState& st = **plot;
    st.managementPlan =
        ReadManagementText("rules.toml", Rule("selection = { q = 1.3, residual_basal_area_m2_per_ha = 18, max_dbh_cm = "
                                              "60, class_width_cm = 10 }\n"));
    // Six classes of 10 cm up to the 60 cm limit of the rule, counted before the cut so that the
    // excess in each can be worked out afterwards.
    std::vector<int> had(6);
    for (const Tree& t : Trees(st)) {
        // Stems of 60 cm or more belong to no class, and the stand goes up to 71.25 cm: without
        // the test the index would run past the vector.
        if (t.d < 60) had[static_cast<size_t>(t.d / 10)] += 1;
    }
    st.kyr = 5;
    st.Management();
    // The targets are compared with counts of stems on the plot, which is why the plot's area goes
    // in. They need not be whole numbers.
    const std::vector<double> target = SelectionTargets(st.managementPlan.rules[0], st.PlotArea);
    ASSERT_EQ(target.size(), 6u);
    // q is the ratio between one class and the next thicker one, so each class may hold 1.3 times
    // the stems of the class above it.
    for (size_t k = 1; k < target.size(); ++k) EXPECT_NEAR(target[k - 1] / target[k], 1.3, 1e-12);
    std::vector<int> held(target.size());
    for (const Tree& t : Trees(st)) {
        // Says that the stems at or over the maximum diameter are all gone, and being fatal it
        // also keeps the index below inside the vector.
        ASSERT_LT(t.d, 60);
        held[static_cast<size_t>(t.d / 10)] += 1;
    }
    for (size_t k = 0; k < target.size(); ++k) {
        // At or below the target, and only the excess over it gone.
        EXPECT_LE(held[k], target[k]) << "class " << k;
        // Whole stems can't match a fractional target, so it is rounded down: with a target of
        // 5.7, a class of 8 stems goes to 5, while a class of 3 keeps its 3.
        EXPECT_EQ(held[k], std::min(had[k], static_cast<int>(std::floor(target[k])))) << "class " << k;
    }
}

TEST(Management, PlantsTheRoundedNumberOfStemsWithoutDrawing)
{
    struct Case {
        double perHa;
        int stems;
    };
    // On 0.1 ha the densities give 100, 33.3, 33.5 and 0.4 stems: the second rounds down, the
    // third up, and the last gives no stem at all.
    for (const Case c : {Case{1000, 100}, Case{333, 33}, Case{335, 34}, Case{4, 0}}) {
        SCOPED_TRACE(c.perHa);
        auto plot = Stand();
        ModelState& st = **plot;
        st.idum = -5;  // a stream state that any draw would change
        st.managementPlan = ReadManagementText(
            "rules.toml", Rule("plant = { species = \"White_pine\", stems_per_ha = " + std::to_string(c.perHa) +
                               ", dbh_cm = 1.5 }\n"));
        st.kyr = 5;
        st.Management();
        EXPECT_EQ(st.ntrees, 60 + c.stems);
        // Placing the stems must leave the random stream alone; a draw here would change the
        // random numbers of everything that follows in a run.
        EXPECT_EQ(st.idum, -5);
        // Planted stems are added behind the 60 that stood, with IDs that go on from 60. Where the
        // density rounds to no stem the loop has nothing to do.
        for (int it = 61; it <= st.ntrees; ++it) {
            EXPECT_EQ(st.TreeSpec[it], 15);
            EXPECT_EQ(st.dbh[it], 1.5);
            EXPECT_EQ(st.TreeID[it], it);
            // The plot is a square of 1000 m2, about 31.6 m on a side, and a stem may not stand on
            // its edge.
            EXPECT_TRUE(st.X_pos[it] > 0 && st.X_pos[it] < std::sqrt(1000.0));
            EXPECT_TRUE(st.Y_pos[it] > 0 && st.Y_pos[it] < std::sqrt(1000.0));
        }
    }
}

TEST(Management, RunsWhoseRulesRemoveNothingWriteTodaysFiles)
{
    const std::string dir = MakeScratchDir();
    const std::string run = kExamples + "/southern_quebec.run";
    // One rule that never comes due, one due every year that takes nothing.
    const std::string rules = WriteScratchFile("idle.toml", R"([[management]]
name = "never"
when = { years = [100000] }
remove = "all"

[[management]]
name = "every year, nothing"
when = { condition = "basal_area_m2_per_ha >= 0" }
remove = { basal_area_share = 0 }

[[management]]
name = "residual above the stand"
when = { condition = "basal_area_m2_per_ha > 5", min_interval = 25 }
remove = { residual_basal_area_m2_per_ha = 80 }
)");
    ASSERT_EQ(Cli({"run", run, "-o", dir + "/plain", "--no-progress"}).status, 0);
    const CliResult managed = Cli({"run", run, "-o", dir + "/idle", "--no-progress", "--management", rules});
    ASSERT_EQ(managed.status, 0) << managed.err;
    // Two runs of the same file that differ only in having rules must give the same outputs; a
    // rule that took nothing but drew a random number or touched a tree could show up here.
    ExpectSameFiles(SimulatedFiles(dir + "/plain"), SimulatedFiles(dir + "/idle"));
    // A rule that can't come due is a warning on the error stream, and the run still ends with
    // status 0. The note on a rule that applied without effect goes to the standard output
    // instead.
    EXPECT_NE(managed.err.find("idle.toml: rule 'never' can never apply: its first year 100000 comes after the last "
                               "year simulated"),
              std::string::npos)
        << managed.err;
    EXPECT_NE(managed.out.find("Management rule 'every year, nothing' removed nothing in plot"), std::string::npos);
}

TEST(Management, ResidualsAboveTheStandAreRefusedBeforeTheRunOrRemoveNothingInIt)
{
    const std::string dir = MakeScratchDir();
    const std::string run = kExamples + "/southern_quebec.run";
    // At the set-up of plot 2 the stand is known: 28.05 m2/ha, below the residual.
    const std::string setUp = WriteScratchFile("set_up.toml", R"([[management]]
name = "thin at set-up"
when = { years = [0, 30] }
plots = [2]
remove = { residual_basal_area_m2_per_ha = 40 }
)");
    const std::string message = "Error in management file " + setUp +
                                ": line 5: rule 'thin at set-up': key remove.residual_basal_area_m2_per_ha is 40, at "
                                "or above the 28.05 m2/ha that the trees it may take hold at the set-up (year 0) of "
                                "plot NorthernHardwood (number 2); the rule would remove nothing there\n";
    // The check command must refuse the rule just as a run does, so the mistake is found without
    // simulating.
    const CliResult checked = Cli({"check", run, "--management", setUp});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.err.find(message), std::string::npos) << checked.err;
    // The same refusal is expected from a single run and from an ensemble spread over two jobs.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--replicates", "2", "--jobs", "2"}}) {
        std::vector<std::string> args = {"run", run, "-o", dir + "/refused", "--no-progress", "--management", setUp};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult refused = Cli(args);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/refused"));  // nothing written
    }

    // Later the stand depends on the growth: a conditional rule whose residual lies above it
    // applies, removes nothing, says why, and waits its interval as after a cut.
    const std::string above = WriteScratchFile("above.toml", R"([[management]]
name = "above"
when = { condition = "basal_area_m2_per_ha > 5", min_interval = 25 }
remove = { residual_basal_area_m2_per_ha = 80 }
)");
    // This rule also comes due in year 0 with a residual above the stand, yet it isn't refused: a
    // rule with a condition runs on, where one with a fixed year 0 stops.
    const CliResult r = Cli({"run", run, "-o", dir + "/above", "--no-progress", "--management", above, "--sqlite",
                             dir + "/above.db", "--tables", "management"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The years 0, 25, 50 show that the interval is counted from an application even if it removed
    // nothing. Were it counted from real cuts only, the rule would come due each year.
    EXPECT_NE(r.out.find("Management rule 'above' removed nothing in plot NorthernHardwood (number 2), years 0, 25, 50"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(": the trees it may take held no more than its residual of 80 m2/ha\n"), std::string::npos);
    const Database db(dir + "/above.db");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM management WHERE stems_removed_per_ha > 0"), "0");
    // Pairs the applications within one record and counts those less than 25 years apart; a single
    // pair would mean the interval wasn't kept.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM management a JOIN management b ON a.record = b.record AND "
                       "b.year > a.year AND b.year - a.year < 25"),
              "0");
    // Without enough rows the two zero counts above would pass on an empty table and prove
    // nothing.
    EXPECT_GT(std::stoi(db.Value("SELECT COUNT(*) FROM management")), 10);
}

TEST(Management, AConditionFiresWhenTheStandPredictsAndWaitsItsInterval)
{
    const std::string dir = MakeScratchDir();
    const std::string run = kExamples + "/southern_quebec.run";
    // The unmanaged stand's basal area every year, from a rule that fires every year and takes nothing.
    const std::string probe = WriteScratchFile("probe.toml", R"([[management]]
name = "probe"
when = { condition = "basal_area_m2_per_ha >= 0" }
remove = { basal_area_share = 0 }
)");
    // Takes 30% of the basal area from the largest stems down once the stand passes 24 m2/ha, then
    // waits at least 20 years even if the stand is above 24 again sooner.
    const std::string trigger = WriteScratchFile("trigger.toml", R"([[management]]
name = "trigger"
when = { condition = "basal_area_m2_per_ha > 24", min_interval = 20 }
order = "from_above"
remove = { basal_area_share = 0.3 }
)");
    // The probe and the trigger run on the same run file, so both stands grow alike until the
    // first cut. That is what lets the probe predict the year of that cut.
    ASSERT_EQ(Cli({"run", run, "-o", dir + "/probe", "-q", "--no-progress", "--sqlite", dir + "/probe.db", "--tables",
                   "management", "--management", probe})
                  .status,
              0);
    ASSERT_EQ(Cli({"run", run, "-o", dir + "/cut", "-q", "--no-progress", "--sqlite", dir + "/cut.db", "--tables",
                   "management", "--management", trigger})
                  .status,
              0);
    const Database unmanaged(dir + "/probe.db");
    const Database cut(dir + "/cut.db");
    for (const char* record : {"1", "2"}) {
        SCOPED_TRACE(record);
        // The first year in which the untouched stand is over the threshold. It holds as a
        // prediction for the first cut only, as the two stands part after it.
        const std::string first = unmanaged.Value(
            std::string("SELECT MIN(year) FROM management WHERE condition_value > 24 AND record = ") + record);
        const auto fired = cut.Rows(std::string("SELECT year, condition_value, basal_area_removed_m2_per_ha FROM "
                                                "management WHERE record = ") +
                                    record + " ORDER BY year");
        ASSERT_FALSE(fired.empty());
        // Both years come from the database as text, so they are compared as strings.
        EXPECT_EQ(fired[0][0], first);
        for (size_t k = 0; k < fired.size(); ++k) {
            // The value stored with an application is the one that set it off, so it must be over
            // 24 for later cuts too, not just for the first.
            EXPECT_GT(std::stod(fired[k][1]), 24);
            EXPECT_GT(std::stod(fired[k][2]), 0);
            if (k > 0) {
                 EXPECT_GE(std::stoi(fired[k][0]) - std::stoi(fired[k - 1][0]), 20);
             }
        }
    }
}

TEST(Management, ConvertedInterventionFilesTakeTheSameTrees)
{
    struct Case {
        const char* what;
        std::string run, thin, lang;
    };
    const std::string golden = std::string(QUARN_TEST_DATA) + "/../golden/thinning_fr/work";
    const Case cases[] = {
        {"examples", kExamples + "/southern_quebec.run", kExamples + "/thinning.txt", "en"},
        {"golden French case", golden + "/two_plots.run", golden + "/coupes.txt", "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = MakeScratchDir();
        // Turns the intervention file into a file of management rules, which the second run below
        // uses in place of the original.
        const CliResult converted = Cli({"convert", c.thin, "-o", dir + "/rules.toml", "--lang", c.lang});
        ASSERT_EQ(converted.status, 0) << converted.err;
        const std::vector<std::string> common = {"-q", "--no-progress", "--lang", c.lang, "--tables", "tree_fate"};
        // The two runs share the run file and the common options; they differ in where the cuts
        // come from and in where they write.
        std::vector<std::string> a = {"run", c.run, "-o", dir + "/thin", "--thin", c.thin, "--sqlite", dir + "/thin.db"};
        std::vector<std::string> b = {"run", c.run, "-o", dir + "/rules", "--management", dir + "/rules.toml",
                                      "--sqlite", dir + "/rules.db"};
        a.insert(a.end(), common.begin(), common.end());
        b.insert(b.end(), common.begin(), common.end());
        ASSERT_EQ(Cli(a).status, 0);
        const CliResult rules = Cli(b);
        ASSERT_EQ(rules.status, 0) << rules.err;
        // Sorting by record, year and tree makes the two lists comparable row by row, whatever
        // order the rows were stored in. The diameter is in the list too, so a tree cut in the
        // right year but at another size also fails.
        const std::string cuts = "SELECT record, last_year, tree_id, dbh_cm FROM tree_fate WHERE fate = 'cut' ORDER BY 1, 2, 3";
        const auto thinned = Database(dir + "/thin.db").Rows(cuts);
        // Two runs that cut nothing would agree as well, so at least one cut is required.
        EXPECT_FALSE(thinned.empty());
        EXPECT_EQ(Database(dir + "/rules.db").Rows(cuts), thinned);
        // The stand that follows is the same: the text reports, but for the thinning's own traces.
        std::map<std::string, std::string> x = SimulatedFiles(dir + "/thin"), y = SimulatedFiles(dir + "/rules");
        for (auto* m : {&x, &y}) {
            // Erasing a name that isn't in the map does nothing, so one list serves both sides.
            for (const char* trace : {"TempOut.txt", "Echo.txt", "thin.db", "rules.db"}) m->erase(trace);
        }
        ExpectSameFiles(x, y);
    }
}

TEST(Management, EnsemblesListWhatRulesDidNotDoPerRecordWithTheirReplicates)
{
    const std::string dir = MakeScratchDir();
    // The first rule is limited to plot 2 and may or may not find enough to cut in year 60. The
    // second names a plot number that no record has, which must give a warning and not an error.
    const std::string rules = WriteScratchFile("ensemble.toml", R"([[management]]
name = "thin at 60"
when = { years = [60] }
plots = [2]
dbh_cm = [10, 60]
remove = { residual_basal_area_m2_per_ha = 16 }

[[management]]
name = "nowhere"
when = { years = [10] }
plots = [7]
remove = "all"
)");
    const CliResult r = Cli({"run", kExamples + "/southern_quebec.run", "-o", dir + "/out", "--no-progress",
                             "--management", rules, "--replicates", "3", "--rng", "mt19937_64", "--seed", "3",
                             "--jobs", "2", "--sqlite", dir + "/run.db", "--tables", "management"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("ensemble.toml: rule 'nowhere' can never apply: no record of the run file has its plot numbers"),
              std::string::npos)
        << r.err;
    const Database db(dir + "/run.db");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM management"), "3");  // once in each replicate of record 2
    // Growth differs between replicates, so the number in which the rule found nothing to take is
    // read from the table instead of being fixed here.
    const std::string empty =
        db.Value("SELECT COUNT(*) FROM management WHERE stems_removed_per_ha = 0 AND rule = 'thin at 60'");
    const std::string line = "Record 2: Management rule 'thin at 60' removed nothing in plot NorthernHardwood (number 2), "
                             "year 60: the trees it may take held no more than its residual of 16 m2/ha (in " + empty +
                             " of 3 replicates)";
    // The message is due only if at least one replicate removed nothing. Otherwise the phrase must
    // not appear at all, which also shows that the rule for plot 7 is reported by its warning
    // alone.
    if (empty != "0") {
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    } else {
        EXPECT_EQ(r.out.find("removed nothing"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.out.find("Record 1: Management rule 'thin at 60'"), std::string::npos) << r.out;  // not its plot
}
