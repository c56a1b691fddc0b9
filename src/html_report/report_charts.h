// The charts of one plot record for `quarn report`, each a Vega-Lite view with its data
// inline, drawn from the tables of a run's results.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <span>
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

// A table of the page, under a record's charts.
struct ReportTable {
    std::string id;     ///< element id in the page, unique over the page
    std::string title;
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    std::string note;   ///< a sentence under the table, or ""
    size_t numbersFrom = 0;  ///< the columns from this one (from 1) hold numbers, set right; 0: none
};

struct ReportChart {
    std::string id;       ///< element id in the page, unique over the page
    std::string kind;     ///< what the chart shows: basal_area, stems, diameters, ...
    nlohmann::json view;  ///< the chart in Vega-Lite's JSON, data inline
};

// Every chart of the record whose tables the results hold, in the order of the page; species
// named in French when `french`.
std::vector<ReportChart> RecordCharts(sqlite3* db, const ReportRecord& rec, bool french);

// The tables of the record: its interventions (year, species, rule, stems and basal area
// removed) and the applications of its management rules (year, rule, stems and basal area
// removed, stems planted, the condition's value), when the results hold any.
std::vector<ReportTable> RecordTables(sqlite3* db, const ReportRecord& rec, bool french);

// The status of a run (`run.status`) in the run's language.
std::string ReportStatus(const std::string& status, bool french);

// A number with `decimals` decimals in the run's language (decimal comma in French).
std::string ReportNumber(double value, int decimals, bool french);

// SQL of the display name of the species of `table`'s row (an alias with record and
// species_number), in the run's language.
std::string ReportSpeciesName(sqlite3* db, bool french, const std::string& table);

// The colours of the species, in the order of their numbers in a record.
std::span<const char* const> SpeciesColours();

// The records of the results in run-file order.
std::vector<ReportRecord> ReportRecords(sqlite3* db);
