/*
 * Sends console text on to a C file without holding back characters in the stream buffer: single
 * characters and strings both go through xsputn, which counts thinning announcements and remembers
 * a failed write. The closing line of a plot is worked out apart from this, from the model state
 * and a count the caller gives.
 */
#include "cli/console_record.h"

#include <string_view>

#include "state/tree_measures.h"

std::streamsize ConsoleRecord::xsputn(const char* s, std::streamsize n)
{
    static constexpr std::string_view kThinning = "\n Thinning: ";
    if (std::string_view(s, static_cast<size_t>(n)).starts_with(kThinning)) ++interventions_;
    if (std::fwrite(s, 1, static_cast<size_t>(n), file_) != static_cast<size_t>(n)) failed_ = true;
    // Reports success even after a short write, so the stream keeps going; the failure shows
    // through Failed().
    return n;
}

int ConsoleRecord::overflow(int c)
{
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    xsputn(&ch, 1);
    return c;
}

int ConsoleRecord::sync()
{
    if (std::fflush(file_) != 0) failed_ = true;
    return 0;
}

std::string PlotEndLine(const ModelState& s, int interventions)
{
    double basal = 0;
    int stems = 0;
    for (int t = 1; t <= s.ntrees; ++t) {
        if (!(s.dbh[t] > 0)) continue;
        basal += BasalArea(s.dbh[t]);
        ++stems;
    }
    const double ha = s.PlotAreaHa > 0 ? s.PlotAreaHa : 1;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "plot %s (number %d): %d years done; basal area %.1f m2/ha, %.0f stems/ha, %d intervention%s\n",
        s.plotname.c_str(), s.plotnum, s.nyears, basal / ha, stems / ha, interventions,
        interventions == 1 ? "" : "s");
    return line;
}
