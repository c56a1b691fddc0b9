// The page of `quarn report A B [C ...]`: the scenarios' stand development side by side, record
// by record, with the replicates' mean and 5-95 % band of each scenario on shared axes, the
// difference of the means from the first scenario, and a table of the scenarios' inputs.
#pragma once

#include <string>
#include <vector>

#include "html_report/report_page.h"

// The page of two or more results, labelled by `labels` (one per result) or, when there are
// none, by their file names. Throws ReportError when a result cannot be read or when the
// results' plot records differ (by number or name): the sentence names both.
ReportPage ScenarioPage(const std::vector<std::string>& results, const std::vector<std::string>& labels);

// Percentile `p` (0..1) of `values`, linear between the sorted values (R's type 7).
double Percentile(std::vector<double> values, double p);
