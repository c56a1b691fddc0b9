// The reports of the light profile: the year in Echo.txt (output years), the stand per ha in
// Tracer.txt, the leaf-area profile of the last year in Profile.txt and the leaf-area and
// light profile of a log year in LogLeafArea.txt.
#include <cstdio>

#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WriteCanopyReports(std::FILE* echo, std::FILE* tracerFile, std::FILE* profileFile, std::FILE* leafArea,
                        const ModelState& st, const CanopyFacts& f)
{
    const int kyr = st.kyr;
    // Written as the step begins: also for a year stopped during the pass.
    if (st.outint > 0 && kyr % st.outint == 0) std::fprintf(echo, "\n Simulation year: %d", kyr);
    if (!f.done) return;

    double T = 0;
    for (int s = 1; s <= st.nspec; ++s) T += f.basalPerHa[s];
    LineWriter tracer(tracerFile);
    tracer.Add("\n %d %lf %lf %lf", kyr, f.stemsPerHa, f.biomassPerHa, T);
    tracer.Add("\n %4d", kyr);
    for (int s = 1; s <= st.nspec; ++s) tracer.Add(" %6.2lf", f.basalPerHa[s]);
    tracer.Write();

    if (kyr == st.nyears) {
        LineWriter profile(profileFile);
        profile.Add("\n Relative height Leaf area index");
        profile.Add("\n ---------------+---------------");
        for (int k = kLayers; k >= 1; --k) {
            profile.Add("\n %11d %14.3lf", k, st.LayerLeafArea[k] / st.SampleArea);
        }
        profile.Write();
    }

    if (st.logint > 0 && kyr % st.logint == 0) {
        LineWriter leaf(leafArea);
        leaf.Add("\n");
        leaf.Add("\n");
        leaf.Add("  Actual leaf-area index profile and available light profile for plot: %20s %4d",
                 st.plotname.c_str(), st.plotnum);
        leaf.Add("\n");
        leaf.Add("\n                                     Cumulative   Available light");
        leaf.Add("\n  Relative height Leaf area index leaf area index (prop. full sun)");
        leaf.Add("\n  ---------------+---------------+---------------+----------------");
        for (int k = kLayers; k >= 1; --k) {
            if (st.AvailLight[k] < 0) continue;  // at or below the ground
            leaf.Add("\n  %10d", k);
            leaf.Add("%16.2lf", st.LayerLeafArea[k] / st.SampleArea);
            leaf.Add("%16.2lf", f.cumLeafArea[k] / st.SampleArea);
            leaf.Add("%16.2lf", st.AvailLight[k]);
            leaf.Write();
        }
        if (st.itrans == 1) {
            // The diagonal profile of the transect mode is not computed: every layer shows 0.
            leaf.Add("\n ");
            leaf.Add("\n  Diagonal leaf area profile (mxs= %d", SaturatingInt(st.mxs));
            leaf.Add("\n");
            leaf.Add("\n  Relative height leaf-area index");
            leaf.Add("\n  ---------------+---------------+");
            for (int k = kLayers; k >= 1; --k) {
                leaf.Add("\n  %10d", k);
                leaf.Add("\n%18.2lf", 0.0);
            }
        }
        leaf.Write();
    }
}
