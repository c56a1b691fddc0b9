// The rules refused before a run because their residual lies at or above what a record's stand
// can hold when they apply, and the reason given after the run when a residual removed nothing.
#include "management/rule_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "management/management_file.h"

namespace {

// A plot of 1000 m2 that holds 100 trees at once, with sugar maples (8, DbhMax 100 cm) and
// beeches (10, DbhMax 80 cm); from a tree list of two maples (30 and 40 cm) and a beech (20 cm),
// 2.2777 m2/ha.
RecordScope Plot(bool setUp)
{
    RecordScope rec;
    rec.plot = 1;
    rec.years = 100;
    rec.plotname = std::string("P");  // moved in: g++ 12 at -O3 misreads a literal's copy (-Wrestrict)
    // Species codes index these vectors directly, so 38 slots cover codes 0 to 37.
    rec.species.assign(38, false);
    rec.species[8] = rec.species[10] = true;
    rec.largestDbh.assign(38, 0.0);
    rec.largestDbh[8] = 100;
    rec.largestDbh[10] = 80;
    // 1000 m2 is 0.1 ha, so a figure per hectare is ten times the count on the plot: the 100 trees
    // of the capacity are 1000 stems per ha.
    rec.plotArea = 1000;
    rec.capacity = 100;
    rec.setUp = setUp;
    // Species and diameter in cm. The three trees make 30 stems per ha, 20 of them maples. Without
    // the set-up the list stays empty, as for a record from bare ground.
    if (setUp) rec.initialTrees = {{8, 30}, {8, 40}, {10, 20}};
    return rec;
}

std::string Rule(const std::string& when, const std::string& body, const std::string& name = "r")
{
    return "[[management]]\nname = \"" + name + "\"\nwhen = { " + when + " }\n" + body;
}

}  // namespace

// Each case reads its rules from text, checks them against the one record of Plot and compares the
// start of the resulting message, or expects no text at all where the residual leaves something to
// remove.
TEST(RuleChecks, RefusesResidualsAtOrAboveWhatTheStandCanHold)
{
    struct Case {
        const char* what;
        std::string rules;
        // Passed to Plot: true gives the record its three initial trees, so a rule that applies in
        // year 0 has a stand to be measured against.
        bool setUp;
        const char* expected;  ///< the start of the message after "Error in management file rules.toml: "; "" for none
    };
    // A rule at year 30 is measured against what the full plot could hold, one that includes year
    // 0 also against the initial trees. A residual of 2.28 m2/ha is far below the first limit, so
    // only year 0 can refuse it.
    const std::string at30 = "years = [30]", at0 = "years = [0, 30]";
    // The values sit close to each limit. 994 stems per ha come to 99.4 trees on 0.1 ha, counted
    // as 99, so one of 100 may go. At the set-up 2.28 exceeds the 2.2777 m2/ha present and 2.27
    // does not; planting 0.0785 first raises the stand to 2.356, so 2.3 passes there. The window
    // of 25 to 50 cm leaves the two maples, 20 stems per ha. Ten seed trees per ha keep one tree
    // of each species, so one maple can still go.
    const Case cases[] = {
        {"stems: the plot's 100 trees kept", Rule(at30, "remove = { residual_stems_per_ha = 1000 }\n"), true,
         "line 4: rule 'r': key remove.residual_stems_per_ha is 1000, which keeps 100 trees on the plot of 1000 m2: at "
         "or above the 100 trees (1000 per ha) that plot P (number 1) can hold at once"},
        {"stems: 99 kept, one may go", Rule(at30, "remove = { residual_stems_per_ha = 994 }\n"), true, ""},
        {"seed trees: 100 of each species kept", Rule(at30, "seed_trees = { stems_per_ha = 1000 }\n"), true,
         "line 4: rule 'r': key seed_trees.stems_per_ha is 1000, which keeps 100 trees of each species on the plot"},
        // 100 maples of 100 cm: 785.3975 m2/ha.
        {"basal area: 100 of the largest maples", Rule(at30, "remove = { residual_basal_area_m2_per_ha = 785.4 }\n"),
         true,
         "line 4: rule 'r': key remove.residual_basal_area_m2_per_ha is 785.4, at or above the 785.40 m2/ha of 100 "
         "trees of 100 cm: as many trees as plot P (number 1) holds at once"},
        {"basal area: just below it", Rule(at30, "remove = { residual_basal_area_m2_per_ha = 785.39 }\n"), true, ""},
        // Beeches reach 80 cm, and the window stops at 60: 282.74 m2/ha.
        {"basal area: the species and window's largest",
         Rule(at30, "species = [\"Beech\"]\ndbh_cm = [10, 60]\nremove = { residual_basal_area_m2_per_ha = 283 }\n"),
         true, "line 6: rule 'r': key remove.residual_basal_area_m2_per_ha is 283, at or above the 282.74 m2/ha of 100 trees of 60 cm"},
        {"basal area: a species the record lacks is left to the lines of rules that never apply",
         Rule(at30, "species = [\"White_pine\"]\nremove = { residual_basal_area_m2_per_ha = 10 }\n"), true, ""},
        {"another plot's rule", Rule(at30, "plots = [2]\nremove = { residual_stems_per_ha = 1000 }\n"), true, ""},
        {"set-up: above the initial trees", Rule(at0, "remove = { residual_basal_area_m2_per_ha = 2.28 }\n"), true,
         "line 4: rule 'r': key remove.residual_basal_area_m2_per_ha is 2.28, at or above the 2.28 m2/ha that the trees "
         "it may take hold at the set-up (year 0) of plot P (number 1)"},
        {"set-up: just below them", Rule(at0, "remove = { residual_basal_area_m2_per_ha = 2.27 }\n"), true, ""},
        {"set-up: every k years from 0", Rule("every = 10, from = 0", "remove = { residual_stems_per_ha = 30 }\n"), true,
         "line 4: rule 'r': key remove.residual_stems_per_ha is 30, at or above the 30 stems per ha that the trees it "
         "may take hold at the set-up (year 0)"},
        {"set-up: within the window", Rule(at0, "dbh_cm = [25, 50]\nremove = { residual_stems_per_ha = 20 }\n"), true,
         "line 5: rule 'r': key remove.residual_stems_per_ha is 20, at or above the 20 stems per ha"},
        {"set-up: a record from bare ground has none", Rule(at0, "remove = { residual_basal_area_m2_per_ha = 2.28 }\n"),
         false, ""},
        // 100 maples of 1 cm planted first at year 0: 0.0785 m2/ha more.
        {"set-up: the stems planted before it count",
         Rule("years = [0]", "plant = { species = \"Sugar_maple\", stems_per_ha = 1000, dbh_cm = 1 }\n") +
             Rule(at0, "remove = { residual_basal_area_m2_per_ha = 2.3 }\n", "thin"),
         true, ""},
        {"set-up: seed trees per species, two maples", Rule(at0, "seed_trees = { stems_per_ha = 20 }\n"), true,
         "line 4: rule 'r': key seed_trees.stems_per_ha is 20, at or above the 20 stems per ha of the most numerous "
         "species"},
        {"set-up: one maple of two goes", Rule(at0, "seed_trees = { stems_per_ha = 10 }\n"), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ManagementPlan plan = ReadManagementText("rules.toml", c.rules);
        const std::string lines = ResidualAboveStandLines(plan, {Plot(c.setUp)});
        // An accepted rule must give no text whatever. The case ends here because the checks below
        // need a message, and back() on an empty string is undefined.
        if (std::string(c.expected).empty()) {
            EXPECT_EQ(lines, "");
            continue;
        }
        const std::string prefix = "\n Error in management file rules.toml: ";
        // Fatal, because substr below throws when the text is shorter than the prefix. A failure
        // here also leaves the remaining cases unrun.
        ASSERT_EQ(lines.compare(0, prefix.size(), prefix), 0) << lines;
        // Only as many characters as the case gives are compared, so an expected text may stop
        // partway through the message.
        EXPECT_EQ(lines.substr(prefix.size(), std::string(c.expected).size()), c.expected) << lines;
        EXPECT_EQ(lines.back(), '\n');
    }
}

TEST(RuleChecks, SaysWhyARuleWithAResidualRemovedNothing)
{
    // The first two rules have a residual, in basal area and in stems of each species. The third
    // has a share of 0 and no residual, so its line must give no reason.
    const ManagementPlan plan = ReadManagementText(
        "rules.toml", Rule("years = [30, 40]", "remove = { residual_basal_area_m2_per_ha = 40 }\n") +
                          Rule("years = [30]", "seed_trees = { stems_per_ha = 50 }\n", "seeds") +
                          Rule("years = [30]", "remove = { basal_area_share = 0 }\n", "none"));
    // One outcome for each of the three rules, in the order of the plan.
    RecordRules rec{1, "P", std::vector<RuleOutcome>(3)};
    for (RuleOutcome& o : rec.rules) o = {1, 1, true};
    // Each entry is a plot number, a year and the index of the rule in the plan. The two entries
    // of rule 0 must join into one line with "years 30, 40", while a single entry reads "year 30".
    const std::string lines = RuleOutcomeLines(plan, {rec}, {{1, 30, 0}, {1, 40, 0}, {1, 30, 1}, {1, 30, 2}});
    // The whole text is compared here, so the order of the lines and the absence of any further
    // line are checked too.
    EXPECT_EQ(lines,
              "Management rule 'r' removed nothing in plot P (number 1), years 30, 40: the trees it may take held no "
              "more than its residual of 40 m2/ha\n"
              "Management rule 'seeds' removed nothing in plot P (number 1), year 30: the trees it may take were no "
              "more than its residual of 50 stems per ha of each species\n"
              "Management rule 'none' removed nothing in plot P (number 1), year 30\n");
}
