// The climate table of a log year in Log.txt.
#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WriteClimateLog(std::FILE* log, const ModelState& st, const ClimateFacts& f)
{
    // The test of logint comes before the remainder, so an interval of 0 turns the table off
    // instead of dividing by zero. With logint 5, years 5, 10 and 15 are written.
    if (!f.done || !(st.logint > 0 && st.kyr % st.logint == 0)) return;
    // Add only gathers text; each Write sends it to the file and empties the buffer, so the
    // heading, the months and the totals arrive in that order.
    LineWriter trace(log);
    trace.Add("\n");
    trace.Add("\n Simulation year: %5d  ", st.kyr);
    trace.Add("\n");
    trace.Add("\n  BegGrowSeas: %7.1lf", st.BegGrowSeas);
    trace.Add("    and EndGrowSeas %7.1lf", st.EndGrowSeas);
    trace.Add(";  TotLengGrowSeas %7.1lf", st.TotLengGrowSeas);
    trace.Add("\n");
    trace.Add("\n  Month Temperature   PET    Rain    Water   Runoff   dry-days");
    trace.Add("\n  -----+-----------+------+-------+--------+--------+----------+");
    trace.Write();
    // Months are indexed from 1, so months[0] is not read.
    for (int m = 1; m <= 12; ++m) {
        const ClimateFacts::Month& r = f.months[m];
        trace.Add("\n %4d %10.1lf %9.1lf %7.1lf %8.1lf %8.1lf %10.1lf", m, r.temperature, r.pet, r.rain, r.water,
                  r.runoff, r.dryDays);
        trace.Write();
    }
    trace.Add("\n");
    trace.Add("\n  Degd: %7.1lf", f.Degd);
    trace.Add("       Total PET: %6.1lf", f.totalPET);
    trace.Add("       Rain: %6.1lf", f.totalRain);
    trace.Add("\n  Total runoff: %7.1lf", f.totalRunoff);
    trace.Add("\n  Summed dry-days: %7.1lf", f.sumDryDays);
    trace.Add("       Relative DDI: %8.3lf", f.DDI);
    trace.Add("\n");
    trace.Write();
}
