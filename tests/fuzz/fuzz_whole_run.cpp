// Fuzz target: a whole short run of a fuzzed record: reading, set-up and at most three years.
// Any NaN or infinity that reaches a diameter, a crown or the light profile is a finding.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "driver/input_error.h"
#include "fuzz_support.h"

namespace {
void RequireFinite(const ModelState& st)
{
    for (int i = 1; i <= st.ntrees; ++i) {
        if (!std::isfinite(st.dbh[i]) || !std::isfinite(st.CrownBase[i]) || !std::isfinite(st.CrownWidth[i]) ||
            !std::isfinite(st.X_pos[i]) || !std::isfinite(st.Y_pos[i]) || !std::isfinite(st.NatMortFact[i])) {
            std::abort();
        }
    }
    for (int k = 1; k <= kLayers; ++k) {
        if (!std::isfinite(st.AvailLight[k]) || !std::isfinite(st.LayerHt[k])) std::abort();
    }
    if (!std::isfinite(st.StandBiomass) || !std::isfinite(st.StandLai) || !std::isfinite(st.SoilWater)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModelState& st = FuzzState();
    std::FILE* run = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (run == nullptr) return 0;
    st.runfile = run;
    try {
        st.ReadPlot();
        if (st.stoprun != 1) {
            RequireFinite(st);
            const int years = st.nyears < 3 ? st.nyears : 3;
            for (st.kyr = 1; st.kyr <= years; ++st.kyr) {
                st.RunYear();
                RequireFinite(st);
            }
        }
    } catch (const InputError&) {
    } catch (const RunFailure&) {
    }
    std::fclose(run);
    st.runfile = nullptr;
    return 0;
}
