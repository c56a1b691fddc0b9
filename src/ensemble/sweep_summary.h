// The summary of a sweep (`quarn sweep --summary METRICS`): chosen stand outputs of every unit
// at chosen years, one line per (design row, record, replicate), in DIR/summary.csv.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class ModelState;
struct Design;
struct UnitOutput;

struct SummaryMetric {
    enum class Kind { basalArea, stems, biomass, share };
    std::string name;  ///< as given: the column's header (`basal_area@100`)
    Kind kind = Kind::basalArea;
    int species = 0;   ///< catalogue number (the record's slot); 0: every species
    int year = 1;      ///< simulated year, from 1
};

// Parses METRICS: comma-separated `QUANTITY[.SPECIES]@YEAR`, QUANTITY one of basal_area (m2/ha),
// stems (stems/ha), biomass (kg/ha) and share (% of the stand's basal area, SPECIES required),
// SPECIES a catalogue name (English or French) or number. "" in `problem` when every metric is
// understood, otherwise the refusal naming the metric.
std::vector<SummaryMetric> ParseSummaryMetrics(const std::string& text, std::string& problem);

// After a simulated year: the cells of the metrics of that year, in their shortest exact
// decimal form (the stand as Print.txt counts it: stems of 0.5 cm and more, biomass of every
// stem). The others are left as they are.
void FillSummaryCells(const ModelState& st, const std::vector<SummaryMetric>& metrics, std::vector<std::string>& cells);

// DIR/summary.csv, written line by line in unit order: design_row, row_name, the design's
// parameters, record, replicate, status (the unit's exit status) and the metrics (a cell is
// empty when its year was not simulated).
class SummaryFile {
public:
    SummaryFile(std::string path, const Design& design, const std::vector<SummaryMetric>& metrics, size_t records,
                int replicates);
    ~SummaryFile();
    SummaryFile(const SummaryFile&) = delete;
    SummaryFile& operator=(const SummaryFile&) = delete;

    // Unit `unit` of the sweep, written (the file is created at the first).
    void Write(size_t unit, const UnitOutput& out);
    // Closes the file: "" when every line was written, otherwise the failure's message.
    std::string Close();

private:
    std::string path_;
    const Design* design_;
    std::string header_;
    size_t records_;
    int replicates_;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    int error_ = 0;  ///< errno of the failure
};
