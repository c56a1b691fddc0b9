// The mortality table of a log year in Log.txt and its line of chance deaths in
// Ndead_Trees.txt.
#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

// Lays the counts in f out with a column for each diameter class, in years when kyr is a multiple
// of logint. Alive, dead and sdead rows go to log; the loop over the ndead counts fills a second
// writer too, so both files show the same numbers.
void WriteMortalityLog(std::FILE* log, std::FILE* ndead, const ModelState& st, const MortalityFacts& f)
{
    if (st.kyr % st.logint != 0) return;
    constexpr int kClasses = MortalityFacts::kClasses;
    LineWriter logline(log);
    logline.Add("\n ");
    logline.Add("\n Mortality by 10-cm size classes in the sample plot: ");
    logline.Write();
    // The heading is already written here, so such a year leaves it in log without a table and
    // adds no row to ndead.
    if (!f.tallied) return;  // no tree on the plot

    LineWriter ndeadline(ndead);
    logline.Add("\n");
    logline.Add("\n      Dbh class: %4d", 5);
    for (int mid = 15; mid <= 145; mid += 10) logline.Add("%4d", mid);
    logline.Add("\n                  ---+");
    for (int k = 1; k <= 14; ++k) logline.Add("---+");
    logline.Add("\n          Alive: ");
    for (int cls = 1; cls <= kClasses; ++cls) logline.Add("%4d", f.alive[cls]);
    logline.Add("\n          Ndead: ");
    for (int cls = 1; cls <= kClasses; ++cls) {
        logline.Add("%4d", f.ndead[cls]);
        ndeadline.Add("\t");
        ndeadline.Add("%4d", f.ndead[cls]);
    }
    ndeadline.Add("\n");
    ndeadline.Write();
    logline.Add("\n          Sdead: ");
    for (int cls = 1; cls <= kClasses; ++cls) logline.Add("%4d", f.sdead[cls]);
    logline.Write();
}
