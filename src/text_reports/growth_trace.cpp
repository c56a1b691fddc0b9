// The growth trace of a trace year: the table in Log.txt, the rows in LogExcel.txt.
#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WriteGrowthTrace(std::FILE* log, std::FILE* excel, const ModelState& st, const GrowthFacts& f)
{
    // Unlike the climate table, this relies on the caller for a nonzero logint, since the
    // remainder is taken at once.
    if (st.kyr % st.logint != 0) return;
    LineWriter logline(log);
    // Each file has its own buffer, so a row can be built for both side by side. Only the log gets
    // a heading here.
    LineWriter excelline(excel);
    logline.Add("\n ");
    logline.Add("\n  Growth factor trace:");
    logline.Add("         Number of trees: %5d", f.trees);
    logline.Add("\n");
    logline.Add("\n                                                Soil  Soil    Deg Potential Growth Realized ");
    logline.Add("\n        Tree spec   dbh   Stem   Height        moist  fert    day  growth   factor  growth   dbh");
    logline.Add("\n         id  code  (t-1) height cr base  algf  const factor  fact    dm       gf     dinc    (t)   NatMortFact nogro");
    logline.Add("\n        ----+----+------+------+-------+------+-----+------+-----+---------+------+--------+------+-----------+-----");
    logline.Write();
    // The climate and fertility factors are those of the year, unchanged by the growth.
    for (const GrowthFacts::Row& r : f.rows) {
        const int s = r.sp;
        // Fertility is looked up in two steps: the species gives its nutrient class, and the class
        // gives the factor.
        const double nutri = st.NutriFact[st.NutriClass[s]];
        // The fifteen values stand in the order of the heading above, so a column must be changed
        // in both.
        logline.Add("\n         %3d %4d %6.2lf %6.1lf %7.1lf %6.2lf %5.2lf %6.2lf %5.2lf %7.2lf %7.2lf %7.2lf %8.2lf %8.2lf %7d",
                    r.id, s, r.dbhBefore, r.height, r.crownBase, r.algf, st.DroughtFact[s], nutri, st.DegdFact[s], r.dm,
                    r.gf, r.dinc, r.dbhAfter, r.natMort, r.nogro);
        logline.Write();
        // The same fifteen values, separated by tabs and preceded by the year, so that each row
        // can be read without a heading.
        excelline.Add("\n   %4d \t %4d \t %4d \t %6.2lf \t %6.1lf \t %7.1lf \t %6.2lf \t %5.2lf \t %6.2lf \t %5.2lf \t %7.2lf \t %7.2lf \t %7.2lf \t %8.2lf \t %8.2lf \t %7d",
                      st.kyr, r.id, s, r.dbhBefore, r.height, r.crownBase, r.algf, st.DroughtFact[s], nutri,
                      st.DegdFact[s], r.dm, r.gf, r.dinc, r.dbhAfter, r.natMort, r.nogro);
        excelline.Write();
    }
}
