// Header lines of the per-tree growth trace (LogExcel.txt) and of the new-stem counts
// (Regen.txt), written for every plot before its first year. The first LogExcel line starts
// without a line break, so for a later plot it continues the last line already in the file.
#include "text_reports/line_writer.h"
#include "text_reports/year_reports.h"

void WritePlotTraceHeaders(std::FILE* logExcel, std::FILE* regen)
{
    LineWriter excel(logExcel);
    excel.Add("   \t \t \t \t \t \t \t  Soil \t  Soil \t   Deg \t Potential \t Growth \t Realized ");
    excel.Add("\n   Year \t Tree \t spec \t  dbh  \t Stem \t  Height \t \t moist \t  fert  \t  day \t growth \t  "
              "factor \t growth \t  dbh");
    excel.Add("\n    \t     id \t   code \t (t-1)\t height \t cr base \t algf \t const \t factor \t fact   \t dm    "
              "\t   gf  \t   dinc  \t  (t) \t  NatMortFact \t nogro");
    excel.Write();
    std::fputs("\n year BOJ BOP EPB EPR ERE ERP ERR ERS FRN HEG PRU SAB SOA THO PIB PRP PET PEG COC VIL EPN MEL "
               "FRA CHR BOG CET OSV ERA PIG PIR PEB CHB CHG CHN CHP TIL ORA",
               regen);
}
