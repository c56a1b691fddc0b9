// Header lines of the three tab-separated result files, written once at the start of a run;
// their rows come from StandOutput. No header ends with a line feed: every row starts with one.
#include "text_reports/year_reports.h"

void WriteResultHeaders(std::FILE* treeList, std::FILE* basalArea, std::FILE* sizeClass, int lang)
{
    std::fputs("Year \t Plot_ID$ \t Plot_num$  \t PlotArea \t TreeID \t Species& \t SpecName& \t dbh \t Height "
               "\t CrownBase \t CrownLength \t CrownWidth \t CrRatio \t CrRadius \t X_pos \t Y_pos",
               treeList);
    std::fputs("Year \t Plot_ID$ \t Plot_num$  \t Species& \t Basal_area_(m**2/ha)", basalArea);
    if (lang == 1) {
        std::fputs(" year \t Plot_ID$\t Plot_#$ \t Species& \t Dbh_class@ \t 0.5-1 \t 1-9 \t 9-20 \t 20-30 \t 30-40 "
                   "\t 40-50 \t 50-60 \t 60-70 \t 70-80 \t 80- \t Num_trees/ha",
                   sizeClass);
    } else {
        std::fputs("\n An \t Parcelle_ID$ \t Parc_#$ \t Espece \t Classe_DHP@ \t 0.5-1 \t 1-9 \t 9-20 \t 20-30 \t "
                   "30-40 \t 40-50 \t 50-60 \t 60-70 \t 70-80 \t 80- \t #_arbres/ha",
                   sizeClass);
    }
}
