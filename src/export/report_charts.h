// The charts of one plot record for `quarn report`, each a Vega-Lite view with its data
// inline, drawn from the tables of a run's results.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// One plot record of the results, as the plot table describes it.
struct ReportRecord {
    long long record = 1;      ///< position of the record in the run file, from 1
    long long replicate = 1;   ///< the replicate the single-trajectory charts show
    long long replicates = 1;  ///< replicates of the record in the results
    std::string plotName;
    long long plotNumber = 0;
    double areaM2 = 0;    ///< plot area, m2
    long long years = 0;  ///< simulated years
    std::string note;
};

struct ReportChart {
    std::string id;       ///< element id in the page, unique over the page
    std::string kind;     ///< what the chart shows: basal_area, stems, diameters, ...
    nlohmann::json view;  ///< the chart in Vega-Lite's JSON, data inline
};

// Every chart of the record whose tables the results hold, in the order of the page; species
// named in French when `french`.
std::vector<ReportChart> RecordCharts(sqlite3* db, const ReportRecord& rec, bool french);

// The records of the results in run-file order.
std::vector<ReportRecord> ReportRecords(sqlite3* db);
