// The lines of the year's interventions: the console lines of the intervention file's blocks
// and of the management rules, the candidates of each intervention record in TempOut.txt.
#include "text_reports/console_line.h"
#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WriteThinningLines(std::ostream* console, std::FILE* tempOut, const ThinningFacts& f)
{
    using Kind = ThinningFacts::Event::Kind;
    for (const ThinningFacts::Event& e : f.events) {
        switch (e.kind) {
        case Kind::block: ConsoleLine(console, "\n Thinning: %s %i %i \n", e.label.c_str(), e.a, e.b); break;
        case Kind::candidate: {
            LineWriter trace(tempOut);
            trace.Add("\n %lf %lf", e.x, static_cast<double>(e.a));
            break;
        }
        case Kind::take: ConsoleLine(console, "%f %f %f %f \n", e.x, e.y, e.z, e.w); break;
        case Kind::removal: ConsoleLine(console, "%i: TreeID = %i, Index = %i \n", e.a, e.b, e.c); break;
        }
    }
}

void WriteManagementLines(std::ostream* console, const ModelState& st, const std::vector<RuleFacts>& rules)
{
    for (const RuleFacts& r : rules) {
        const ManagementDone& d = r.done;
        ConsoleLine(console, "\n Management: %s, year %i: %i stems removed (%.4f m2/ha), %i planted \n",
                    st.managementPlan.rules[static_cast<size_t>(d.rule)].name.c_str(), d.year, d.stemsRemoved,
                    d.basalAreaRemoved, d.stemsPlanted);
    }
}
