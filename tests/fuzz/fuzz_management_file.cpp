// Fuzz target: the management-file reader and the rules it accepts applied to a small stand
// for a few years, on arbitrary bytes, with the lines said about the rules before and after.
// The stand is rebuilt for every input so that each one starts from the same trees.
#include <cstdint>
#include <string>

#include "management/management_file.h"
#include "management/rule_checks.h"
#include "state/catalogue.h"
#include "state/input_error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ManagementPlan plan;
    try {
        plan = ReadManagementText("fuzz.toml", text);
    } catch (const RunFailure&) {
        return 0;
    }
    ModelState& st = FuzzState();
    st.plotnum = 1;
    st.PlotArea = st.SampleArea = 400;
    st.PlotAreaHa = 0.04;
    st.nmax = 450;
    st.nspec = 20;
    st.ntrees = 12;
    st.nused = 12;
    for (int i = 1; i <= st.ntrees; ++i) {
        st.dbh[i] = 2.5 * i;
        st.TreeSpec[i] = 1 + i % 20;
        st.TreeID[i] = i;
    }
    st.idum = 21942;
    st.iff = 0;
    st.managementPlan = plan;
    st.ruleLastYear.clear();
    st.managementDone.clear();
    st.emptyRules.clear();
    st.managementOutcomes.clear();
    RecordScope scope;
    scope.plot = 1;
    scope.years = 40;
    scope.species.assign(kCatalogueSpecies + 1, true);
    StandLimits(st, scope);
    (void)ResidualAboveStandLines(plan, {scope});
    for (st.kyr = 0; st.kyr <= 40; ++st.kyr) st.Management();
    (void)NeverApplyingRuleLines(plan, {scope});
    (void)RuleOutcomeLines(plan, st.managementOutcomes, st.emptyRules);
    st.managementPlan = ManagementPlan{};
    return 0;
}
