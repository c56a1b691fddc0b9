// The HTML page of `quarn report`: the run's facts, one section of charts per plot record,
// the chart library and the charts' data inline, so the file shows offline.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "html_report/report_charts.h"

struct ReportSection {
    ReportRecord rec;
    std::vector<ReportChart> charts;
    std::vector<ReportTable> tables;
};

struct ReportPage {
    bool french = false;
    std::string title;
    std::vector<std::pair<std::string, std::string>> facts;  ///< label and value, about the run
    std::vector<ReportTable> tables;                          ///< under the facts (the scenarios)
    std::vector<ReportSection> sections;
};

// The first line of every page, by which `quarn report` knows a file it wrote earlier.
constexpr const char* kReportFirstLine = "<!DOCTYPE html><!-- written by quarn report -->";

void WriteReportPage(std::ostream& out, const ReportPage& page);

// The scripts as the page inlines them: without the trailing pointer to a source map, which
// a browser would try to load beside the page.
std::string_view InlineScript(std::string_view script);
