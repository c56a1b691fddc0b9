// The lines of the year's new stems: the light figures of every species in Echo.txt, the
// establishment table of a log year in Log.txt and the year's counts in Regen.txt.
#include <string>

#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WriteRegenerationLines(std::FILE* echo, std::FILE* log, std::FILE* regen, const ModelState& st,
                            const RegenerationFacts& f)
{
    using Stage = RegenerationFacts::Stage;
    if (f.stage == Stage::not_run) return;
    const bool trace = st.kyr % st.logint == 0;
    LineWriter logline(log);  // written when it goes out of scope, however far the step went
    if (trace) logline.Add("\n ");
    if (f.stage == Stage::no_room) return;

    {
        // Every species' line starts with the ground light: converted once.
        std::string lightText;
        AppendFormatted(lightText, "\n \n RegenAvailLight, alrf, RegFact %7.2lf", f.groundLight);
        LineWriter echoline(echo);
        for (int sp = 1; sp <= st.nspec; ++sp) {
            echoline.AddText(lightText);
            echoline.Add(" %7.2lf %7.2lf", f.alrf[sp], f.regFact[sp]);
        }
        echoline.Write();
    }
    if (f.stage == Stage::weighed) return;  // no stem drawn

    if (trace) {
        logline.Add("\n ");
        logline.Add("\n     nposs: %5d", f.nposs);
        logline.Add("     nstot: %5d", f.nstot);
        logline.Add("     ns: %5d", f.ns);
        logline.Add("\n ");
        logline.Add("\n      ks  msp    xs   num/sq.m");
        logline.Add("\n     ---+-----+------+--------+");
    }
    LineWriter regenline(regen);
    regenline.Add("\n");
    regenline.Add("%4d", st.kyr);
    for (int sp = 1; sp <= f.lineSpecies; ++sp) {
        if (!trace) continue;
        logline.Add("\n %7d %5s %6.2lf %5d", sp, st.SpecCode[sp].c_str(), f.weight[sp], f.drawn[sp]);
        regenline.Add("%4d", f.drawn[sp]);
    }
    regenline.Write();
    logline.Write();
}
