/*
 * Parses the requested metrics, computes their values from the stand of a simulated year and
 * writes one CSV line per unit. The values reach the file through the unit's output: Write puts
 * `out.summary` directly behind the status, so that string has to bring its own leading comma and
 * one cell per metric, in the order of the header. SummaryFile opens its file at the first Write,
 * remembers the first failure and reports it from Close.
 */
#include "ensemble/sweep_summary.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "ensemble/sweep_units.h"
#include "ensemble/unit_run.h"
#include "export/csv_sink.h"
#include "export/stand_rows.h"
#include "state/model_state.h"
#include "sweep/design.h"
#include "taxon_library/taxon_names.h"

// `problem` must be empty on entry, or nothing is parsed. The first refusal ends the loop and
// clears the list, so a caller gets either all metrics or none.
std::vector<SummaryMetric> ParseSummaryMetrics(const std::string& text, std::string& problem)
{
    std::vector<SummaryMetric> metrics;
    std::set<std::string> seen;
    size_t from = 0;
    while (problem.empty()) {
        const size_t comma = text.find(',', from);
        const std::string name = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        SummaryMetric m;
        m.name = name;
        // The last '@' separates the year and the first '.' before it the species: "share.12@100"
        // gives quantity "share", species "12" and year "100". Without an '@', `what` is the whole
        // name and the year stays empty, which is refused below.
        const size_t at = name.rfind('@');
        const std::string what = name.substr(0, at);
        const std::string quantity = what.substr(0, what.find('.'));
        const std::string species = what.find('.') == std::string::npos ? "" : what.substr(what.find('.') + 1);
        const std::string year = at == std::string::npos ? "" : name.substr(at + 1);
        // Parsing has to consume the whole year, hence the comparison of `end` below: "10x" stops
        // at the x and is refused, and so is "+5", as from_chars accepts no plus sign.
        const auto [end, ec] = std::from_chars(year.data(), year.data() + year.size(), m.year);
        const std::string head = "--summary: the metric '" + name + "' ";
        if (name.empty()) {
            problem = "--summary: an empty metric in '" + text + "'; give QUANTITY[.SPECIES]@YEAR, separated by commas";
        } else if (at == std::string::npos || year.empty() || ec != std::errc() || end != year.data() + year.size() ||
                   m.year < 1) {
            problem = head + "needs @YEAR, a simulated year of 1 or more (as in basal_area@100)";
        } else if (quantity == "basal_area") {
            m.kind = SummaryMetric::Kind::basalArea;
        } else if (quantity == "stems") {
            m.kind = SummaryMetric::Kind::stems;
        } else if (quantity == "biomass") {
            m.kind = SummaryMetric::Kind::biomass;
        } else if (quantity == "share") {
            m.kind = SummaryMetric::Kind::share;
            if (species.empty()) problem = head + "needs a species: share.SPECIES@YEAR";
        } else {
            problem = head + "names the quantity '" + quantity + "': basal_area, stems, biomass or share";
        }
        // Without a species the metric keeps species 0, which FillSummaryCells takes as the sum
        // over the whole stand.
        if (problem.empty() && !species.empty()) {
            m.species = LibrarySpeciesNumber(species);
            int number = 0;  // or the species' number (its slot in the record)
            const auto [last, bad] = std::from_chars(species.data(), species.data() + species.size(), number);
            // A number from 1 to kSpeciesSlots - 1 overrides the name lookup; any other number
            // leaves the lookup's result, and 0 there means the species is unknown.
            if (bad == std::errc() && last == species.data() + species.size() && number >= 1 && number < kSpeciesSlots) {
                m.species = number;
            }
            if (m.species == 0) {
                problem = head + "names the species '" + ShownSpeciesName(species) + "', which the catalogue does not have" +
                          DidYouMean(NearestSpeciesNames(species));
            }
        }
        // Duplicates are compared as written, since the text becomes the column header.
        if (problem.empty() && !seen.insert(name).second) problem = head + "is given twice";
        if (problem.empty()) metrics.push_back(m);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    if (!problem.empty()) metrics.clear();
    return metrics;
}

// `cells` must already have a place for each metric, as cell k belongs to metric k.
void FillSummaryCells(const ModelState& st, const std::vector<SummaryMetric>& metrics, std::vector<std::string>& cells)
{
    std::vector<SpeciesStand> stand;
    bool made = false;
    for (size_t k = 0; k < metrics.size(); ++k) {
        const SummaryMetric& m = metrics[k];
        if (m.year != st.kyr) continue;
        // The stand is worked out at the first metric of this year and shared by the others, so a
        // year without metrics costs only the scan of the list.
        if (!made) {
            stand = StandBySpecies(st, TreeLeafAreas(st));
            made = true;
        }
        double value = 0;
        double total = 0;
        for (const SpeciesStand& s : stand) {
            // A share falls to the last case and is therefore taken from basal area.
            const double v = m.kind == SummaryMetric::Kind::stems     ? s.stemsPerHa
                             : m.kind == SummaryMetric::Kind::biomass ? s.biomassPerHa
                                                                      : s.basalAreaPerHa;
            total += v;
            if (m.species == 0 || s.sp == m.species) value += v;
        }
        // A species with 5 of the stand's 20 m2/ha gets 25; an empty stand gives 0 instead of a
        // division by zero.
        if (m.kind == SummaryMetric::Kind::share) value = total > 0 ? 100 * value / total : 0;
        cells[k] = ShortestDecimal(value);
    }
}

// Only the address of `design` is kept and Write reads its rows later, so the design must outlive
// this object. The metrics are needed just for the header, which is built here and held until the
// file is opened.
SummaryFile::SummaryFile(std::string path, const Design& design, const std::vector<SummaryMetric>& metrics,
                         size_t records, int replicates)
    : path_(std::move(path)), design_(&design), records_(records), replicates_(replicates)
{
    header_ = "design_row,row_name";
    for (const DesignColumn& c : design.columns) {
        header_ += ',';
        AppendCsvField(header_, c.name);
    }
    header_ += ",record,replicate,status";
    for (const SummaryMetric& m : metrics) {
        header_ += ',';
        AppendCsvField(header_, m.name);
    }
    header_ += '\n';
}

SummaryFile::~SummaryFile()
{
    // Closes the file if Close was not called; Close sets the pointer to null, so it is not closed
    // twice.
    if (file_ != nullptr) std::fclose(file_);
}

void SummaryFile::Write(size_t unit, const UnitOutput& out)
{
    // After a failure later units are dropped, which keeps the first error for Close.
    if (failed_) return;
    if (file_ == nullptr) {
        // Opening replaces an existing file. If no unit is written, the file is neither created
        // nor changed.
        file_ = std::fopen(path_.c_str(), "w");
        if (file_ == nullptr || std::fputs(header_.c_str(), file_) == EOF) {
            failed_ = true;
            error_ = errno;
            return;
        }
    }
    // Two divisions find the place: with 3 records and 2 replicates, unit 15 has flat record 7 and
    // replicate 1, and flat record 7 is row 2, record 1. Counted from 1, the line shows row 3,
    // record 2, replicate 2.
    const auto [flat, replicate] = UnitPlace(unit, replicates_);
    const SweepRecord place = SweepRecordOf(flat, records_);
    // Appended piece by piece (g++ 12 at -O3 sees overlapping copies in a chain of +).
    std::string line = std::to_string(place.row + 1);
    line += ',';
    AppendCsvField(line, design_->rowNames[place.row]);
    // The parameters appear exactly as the design holds them, with no conversion through a number
    // that could change their digits.
    for (const std::string& token : design_->tokens[place.row]) {
        line += ',';
        line += token;
    }
    for (const size_t n : {place.record + 1, static_cast<size_t>(replicate) + 1}) {
        line += ',';
        line += std::to_string(n);
    }
    line += ',';
    line += std::to_string(out.status);
    line += out.summary;
    line += '\n';
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) {
        failed_ = true;
        error_ = errno;
    }
}

std::string SummaryFile::Close()
{
    // fclose writes out what is still buffered, so a full disk may show up only here. It stands
    // before the test of `failed_` so that the file is closed after an earlier failure too,
    // without replacing that failure's errno.
    if (file_ != nullptr && std::fclose(file_) != 0 && !failed_) {
        failed_ = true;
        error_ = errno;
    }
    file_ = nullptr;
    if (!failed_) return "";
    return "quarn sweep: cannot write the summary " + path_ + ": " + std::strerror(error_);
}
