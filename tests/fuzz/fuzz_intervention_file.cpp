// Fuzz target: the intervention-file reader and the thinning of a small stand, on arbitrary
// bytes: the check of the command line, then the thinning from the file (the protocol) and
// from the copy the check read (the command line), with the lines of the records that removed
// nothing. The stand is rebuilt for every input so that each one thins the same trees.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/empty_thinnings.h"
#include "state/input_error.h"
#include "driver/year_run.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/quarn_fuzz_thin_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    ModelState& st = FuzzState();
    Interventions(st).fileName = path;
    st.plotnum = 1;
    st.kyr = 0;
    st.PlotArea = 400;
    st.nmax = 450;
    st.nspec = 3;
    st.ntrees = 12;
    for (int i = 1; i <= st.ntrees; ++i) {
        st.dbh[i] = 2.5 * i;
        st.TreeSpec[i] = 1 + i % 3;
        st.TreeID[i] = i;
    }
    InterventionSummary summary;
    const bool checked = CheckInterventionFile(path, &summary).empty();
    Interventions(st).text.reset();
    st.emptyThinnings.clear();
    try {
        RunStep(st, YearStep::thinning, Outputs(st));
        if (checked) Interventions(st).text = summary.text;
        st.kyr = 5;
        RunStep(st, YearStep::thinning, Outputs(st));
    } catch (const RunFailure&) {
    }
    if (checked) {
        (void)OtherLanguageLine(path, summary, 1);
        (void)EmptyThinningLines(st.emptyThinnings);
    }
    Interventions(st).text.reset();
    return 0;
}
