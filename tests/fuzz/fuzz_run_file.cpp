// Fuzz target: the run-file reader and the plot set-up on arbitrary bytes, and the check's
// hint from the shapes of the lines.
#include <cstdint>
#include <cstdio>

#include <string>

#include "cli/line_shape_hint.h"
#include "state/input_error.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ModelState& st = FuzzState();
    std::FILE* run = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (run == nullptr) return 0;
    st.runfile = run;
    try {
        for (int records = 0; records < 8; ++records) {
            st.ngaps = 0;
            st.ReadPlot(Reports(st));
            if (st.stoprun == 1) break;
            if (std::fgetc(st.runfile) == EOF) break;
        }
    } catch (const InputError&) {
    } catch (const RunFailure&) {
    }
    std::fclose(run);
    st.runfile = nullptr;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)LineShapeHint(text, 0);
    (void)LineShapeHint(text, st.runline);
    return 0;
}
