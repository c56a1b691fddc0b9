// Reading management files: what a valid file gives, and the message (file, line, key and the
// nearest valid choice) that stops the reading of each kind of bad rule.
#include <gtest/gtest.h>

#include <string>

#include "management/management_file.h"
#include "state/input_error.h"

namespace {
const char* const kThinning = R"([[management]]
name = "commercial thinning"
when = { years = [30, 60] }
species = ["Sugar_maple", "Hetre_a_grandes_feuilles"]
dbh_cm = [10, 60]
order = "from_below"
remove = { residual_basal_area_m2_per_ha = 20 }
)";

// Gives the text of the RunFailure that reading raises, or an empty string when the text is
// accepted. Another type of exception is not caught here and fails the test that called.
std::string Message(const std::string& text)
{
    try {
        ReadManagementText("rules.toml", text);
    } catch (const RunFailure& e) {
        return e.message;
    }
    return "";
}
}  // namespace

TEST(ManagementFile, ReadsEachFormAndTiming)
{
    const ManagementPlan plan = ReadManagementText("rules.toml", std::string(kThinning) + R"(
[[management]]
name = "target diameter"
when = { every = 10, from = 10 }
target_dbh_cm = { "Erable_\u00e0_sucre" = 45, Bouleau_jaune = 40 }

[[management]]
name = "trigger"
when = { condition = "share_of_basal_area.Beech>=0.25", min_interval = 30 }
shelterwood = { shares = [0.4, 0.6, 1.0], interval_years = 10 }

[[management]]
when = { years = [1] }
plant = { species = "White_pine", stems_per_ha = 1000, dbh_cm = 1 }
)");
    // Fatal on a wrong count, because the checks below index rules 0 to 3 directly.
    ASSERT_EQ(plan.rules.size(), 4u);
    const ManagementRule& cut = plan.rules[0];
    // The line kept for a rule is that of its [[management]] header, not that of its first key.
    EXPECT_EQ(cut.line, 1);
    EXPECT_EQ(cut.when.years, (std::vector<int>{30, 60}));
    EXPECT_EQ(cut.species, (std::vector<int>{8, 10}));  // an English and a French name
    ASSERT_TRUE(cut.window);
    EXPECT_EQ(cut.window->first, 10);
    EXPECT_EQ(cut.window->second, 60);
    EXPECT_EQ(cut.amount, CutAmount::residual_basal_area);
    EXPECT_EQ(cut.amountValue, 20);

    const ManagementRule& target = plan.rules[1];
    EXPECT_EQ(target.form, RuleForm::target_dbh);
    EXPECT_EQ(target.when.every, 10);
    // The pairs are expected with Bouleau_jaune (1) before the sugar maple (8), the reverse of how
    // the file writes them, so code that reads targetDbh can't count on the order of writing.
    EXPECT_EQ(target.targetDbh, (std::vector<std::pair<int, double>>{{1, 40}, {8, 45}}));  // by name; accents in UTF-8

    const ManagementRule& shelter = plan.rules[2];
    // The condition is written without spaces around >=, and its variable carries a species after
    // a dot: the one string must come apart into variable, species number, comparison and
    // threshold.
    ASSERT_TRUE(shelter.when.condition);
    EXPECT_EQ(shelter.when.condition->variable, StandVariable::share_of_basal_area);
    EXPECT_EQ(shelter.when.condition->species, 10);
    EXPECT_EQ(shelter.when.condition->comparison, Comparison::greater_equal);
    EXPECT_EQ(shelter.when.condition->threshold, 0.25);
    EXPECT_EQ(shelter.when.minInterval, 30);
    EXPECT_EQ(shelter.shelterShares, (std::vector<double>{0.4, 0.6, 1.0}));

    const ManagementRule& plant = plan.rules[3];
    // The fourth rule has no name key, so it gets one from its position in the file, counted from
    // 1.
    EXPECT_EQ(plant.name, "rule 4");
    EXPECT_EQ(plant.plantSpecies, 15);
    EXPECT_EQ(plant.plantPerHa, 1000);
}

TEST(ManagementFile, StopsAtEachBadRuleWithItsLineKeyAndNearestChoice)
{
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  ///< the message after "Error in management file rules.toml: "
    };
    const std::string head = "[[management]]\nname = \"r\"\nwhen = { years = [30] }\n";
    // An error in a key gives the line of that key, while a fault of the rule as a whole, such as
    // two forms or no timing, gives the line of its header. In the shelterwood case three shares
    // 10 years apart take (3 - 1) x 10 = 20 years, so a start every 15 years falls inside the
    // previous run of stages.
    const Case cases[] = {
        {"misspelt key", head + "remov = \"all\"\n",
         "line 4: rule 'r': key remov is not a key of a rule; did you mean remove?"},
        {"misspelt inner key", head + "remove = { basal_area_shar = 0.3 }\n",
         "line 4: rule 'r': key remove.basal_area_shar is not a key of remove; did you mean basal_area_share?"},
        {"unknown species", head + "species = [\"Sugar_mapel\"]\nremove = \"all\"\n",
         "line 4: rule 'r': key species names the species 'Sugar_mapel', which is neither an English nor a French "
         "name of the catalogue; did you mean Sugar_maple?"},
        {"negative share", head + "remove = { basal_area_share = -0.3 }\n",
         "line 4: rule 'r': key remove.basal_area_share must be a share from 0 to 1, found -0.3"},
        {"negative shelterwood share", head + "shelterwood = { shares = [0.5, -1], interval_years = 10 }\n",
         "line 4: rule 'r': key shelterwood.shares must be a share from 0 to 1, found -1"},
        {"unknown variable",
         "[[management]]\nname = \"r\"\nwhen = { condition = \"basal_area > 28\" }\nremove = \"all\"\n",
         "line 3: rule 'r': key when.condition tests the unknown variable 'basal_area'; did you mean "
         "basal_area_m2_per_ha?"},
        {"bad comparison",
         "[[management]]\nname = \"r\"\nwhen = { condition = \"stems_per_ha = 500\" }\nremove = \"all\"\n",
         "line 3: rule 'r': key when.condition has the comparison '=' in 'stems_per_ha = 500': write a variable, > "
         ">= < or <=, and a number"},
        {"empty window", head + "dbh_cm = [60, 10]\nremove = \"all\"\n",
         "line 4: rule 'r': key dbh_cm is an empty window: its lower end 60 is above its upper end 10"},
        {"overlapping shelterwood windows",
         "[[management]]\nname = \"r\"\nwhen = { every = 15 }\nshelterwood = { shares = [0.4, 0.6, 1.0], "
         "interval_years = 10 }\n",
         "line 3: rule 'r': key when starts the shelterwood again within the 20 years its stages take: the windows "
         "overlap (give starts more than 20 years apart)"},
        {"two forms", head + "remove = \"all\"\nclearcut = { keep_below_dbh_cm = 10 }\n",
         "line 1: rule 'r': gives both remove and clearcut; give one per rule"},
        {"no timing", "[[management]]\nname = \"r\"\nremove = \"all\"\n",
         "line 1: rule 'r': has no key when: say when it applies (years, every or condition)"},
        {"order", head + "order = \"from_abov\"\nremove = \"all\"\n",
         "line 4: rule 'r': key order must be from_below, from_above, proportional, random or as_listed, found "
         "'from_abov'; did you mean from_above?"},
        {"same name twice", head + "remove = \"all\"\n" + head + "remove = \"all\"\n",
         "line 5: rule 'r': key name is the name of an earlier rule; give each rule its own"},
        {"top-level key", "[managment]\n", "line 1: key managment is not a key of the file; did you mean management?"},
        {"not TOML", "[[management]\n", "line 1: "},
        // An accented letter where TOML allows none (a bare key) is a parse error, never worse.
        {"accented bare key", head + "target_dbh_cm = { \xc3\x89rable_\xc3\xa0_sucre = 45 }\n",
         "line 4: Error while parsing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Text that is wrongly accepted gives an empty message, which fails the prefix check below
        // rather than passing unseen.
        const std::string message = Message(c.text);
        const std::string prefix = "\n Error in management file rules.toml: ";
        // Must be fatal: substr below throws when the message is shorter than the prefix. The
        // price is that the cases after a failing one don't run.
        ASSERT_EQ(message.compare(0, prefix.size(), prefix), 0) << message;
        EXPECT_EQ(message.substr(prefix.size(), std::string(c.expected).size()), c.expected);
    }
}
