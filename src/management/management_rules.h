// Management rules as a management file writes them: which trees a cut takes, how much, its
// special forms (target diameters, clearcut, q-factor selection, shelterwood, seed trees),
// planting, and when a rule applies (listed years, every k years, or a condition on the stand).
// Plain values: the reader (management_file.cpp) fills and checks them, Management() applies
// them, and what each application did is kept as a ManagementDone for the reports.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// as_listed keeps the tree list's order (an intervention record's list order).
enum class CutOrder { from_below, from_above, proportional, random, as_listed };

// What a plain cut removes of the trees it may take.
enum class CutAmount {
    basal_area_share,  ///< this share of their basal area
    stems_share,       ///< this share of their number
    residual_basal_area,  ///< down to this basal area, m2/ha
    residual_stems,    ///< down to this many stems per ha
    // As an intervention record takes them: while the removed basal area, counting the tree
    // about to go, stays within this percent of the species' whole basal area (plus 0.001
    // m2/ha), in single precision.
    species_basal_area_percent,
    all,               ///< every one (remove = "all"); the others in the order of the file's keys
};

enum class RuleForm { cut, target_dbh, clearcut, selection, shelterwood, seed_trees, plant };

// The stand figures a condition may test, measured after the year's outputs.
enum class StandVariable {
    basal_area_m2_per_ha,
    stems_per_ha,
    quadratic_mean_dbh_cm,
    top_height_m,
    share_of_basal_area,  ///< of one species, 0..1
    years_since_cut,
};

enum class Comparison { greater, greater_equal, less, less_equal };

struct RuleCondition {
    StandVariable variable = StandVariable::basal_area_m2_per_ha;
    int species = 0;  ///< share_of_basal_area: the catalogue species
    Comparison comparison = Comparison::greater;
    double threshold = 0;
};

struct RuleWhen {
    std::vector<int> years;            ///< listed years, when given
    int every = 0;                     ///< > 0: every `every` years from `from`
    int from = 0;
    std::optional<RuleCondition> condition;
    int minInterval = 0;               ///< years between two applications of a conditional rule
};

struct ManagementRule {
    std::string name;
    int line = 0;  ///< line of its [[management]] header, for messages
    RuleWhen when;
    std::vector<int> plots;  ///< plot numbers it applies to; none listed: every plot
    RuleForm form = RuleForm::cut;

    // Which trees: none listed means every species; an optional diameter window, inclusive.
    std::vector<int> species;
    std::optional<std::pair<double, double>> window;  ///< cm
    CutOrder order = CutOrder::from_below;

    // cut and shelterwood: how much.
    CutAmount amount = CutAmount::all;
    double amountValue = 0;
    // The key of a residual the rule leaves (remove.residual_basal_area_m2_per_ha,
    // remove.residual_stems_per_ha or seed_trees.stems_per_ha) and its line, for messages; "" for
    // a rule without one.
    std::string residualKey;
    int residualLine = 0;

    std::vector<std::pair<int, double>> targetDbh;  ///< target_dbh: species, diameter limit cm
    double keepBelowDbh = 0;                        ///< clearcut: stems below it stay, cm
    // selection: q-factor, residual basal area m2/ha, largest diameter kept cm, class width cm
    double q = 0, residualBasalArea = 0, maxDbh = 0, classWidth = 5;
    std::vector<double> shelterShares;              ///< shelterwood: share of each stage
    int shelterInterval = 0;                        ///< shelterwood: years between stages
    double seedTreesPerHa = 0;                      ///< seed_trees: stems left per ha per species
    // plant: species, stems per ha, diameter cm
    int plantSpecies = 0;
    double plantPerHa = 0, plantDbh = 0;
};

struct ManagementPlan {
    std::string fileName;
    std::vector<ManagementRule> rules;
};

// One application of a rule to the plot, kept for the reports.
struct ManagementDone {
    int rule = 0;  ///< position in the file, from 0
    int year = 0;
    int stage = 0;  ///< shelterwood: stage from 1, else 0
    int stemsBefore = 0, stemsRemoved = 0, stemsPlanted = 0;  ///< trees on the plot
    double basalAreaBefore = 0, basalAreaRemoved = 0;          ///< m2/ha
    std::optional<double> conditionValue;                      ///< the tested figure, when conditional
};

// What the rules of a record did over its years, for the lines after the run.
struct RuleOutcome {
    int applications = 0;
    int removedNothing = 0;  ///< applications that removed and planted nothing
    bool treeSeen = false;   ///< some tree fell within its species and window in some year
};

// An application that removed and planted nothing, for the lines after the run.
struct EmptyRule {
    int plot = 0;
    int year = 0;
    int rule = 0;  ///< position in the file, from 0
};

// The outcomes of every rule in one record.
struct RecordRules {
    int plot = 0;
    std::string plotname;
    std::vector<RuleOutcome> rules;  ///< by position in the file
};
