// `quarn report RESULT -o FILE`: one self-contained HTML page of charts (Vega-Lite, drawn as
// SVG in the browser, no network needed) from a run's database or CSV directory.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct ReportOptions {
    std::string result;                  ///< a database written by --sqlite, or a --csv directory
    std::vector<std::string> results;    ///< every RESULT of the command line: two or more, scenarios
    std::vector<std::string> labels;     ///< the scenarios' names (--label), else their file names
    std::string output = "report.html";  ///< the page; replaces an earlier page of quarn report only
    bool force = false;                  ///< replace FILE whatever it holds
};

// Exit status 0 when the page is written, 1 on a failure (message on `err`, FILE untouched).
int ReportCommand(const ReportOptions& options, std::ostream& out, std::ostream& err);
