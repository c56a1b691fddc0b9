// Scenarios side by side: every result is opened, its records matched with the first result's
// by number and name, and each record's stand totals (and each species') summarised over the
// replicates of each scenario: the mean and the 5th and 95th percentiles, a replicate without a
// row counting as 0.
#include "html_report/report_scenarios.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "html_report/report_charts.h"
#include "html_report/report_source.h"

namespace {

using nlohmann::json;

// Both texts are passed in and one pointer is returned, so joining two results with + needs a
// std::string on one side.
const char* Tr(bool french, const char* en, const char* fr) { return french ? fr : en; }

// Size in pixels of the plotting area of every scenario chart, so that charts side by side line
// up.
constexpr int kWidth = 460;
constexpr int kHeight = 240;

// One result with its open database. The handle lives as long as the scenario, because
// ScenarioCharts still queries it after all results have been opened and matched.
struct Scenario {
    std::string label;
    std::string path;
    ResultDb db;
    json run = json::object();
    std::vector<ReportRecord> records;
};

// Missing columns and NULLs give "", which lets InputsTable choose its replacement texts with a
// single test for emptiness.
std::string Text(const json& row, const char* column)
{
    if (!row.contains(column) || row[column].is_null()) return "";
    return row[column].is_string() ? row[column].get<std::string>() : row[column].dump();
}

// A missing column, a NULL and a text all count as 0, so such a cell adds nothing to the stand
// totals and does not stop the page.
double Number(const json& row, const char* column)
{
    return row.contains(column) && row[column].is_number() ? row[column].get<double>() : 0.0;
}

// Names a record for the error messages, such as "3 (Oak, plot 12)". Without a plot name and with
// plot number 0, only the record number is given.
std::string Describe(const ReportRecord& r, bool french)
{
    std::string text = std::to_string(r.record);
    if (!r.plotName.empty() || r.plotNumber != 0)
        text += " (" + r.plotName + Tr(french, ", plot ", ", placette ") + std::to_string(r.plotNumber) + ")";
    return text;
}

// The record lists must be the same: a record missing from a scenario, or another plot under
// the same number, is named.
void MatchRecords(const std::vector<Scenario>& scenarios)
{
    // Each list is compared with the first one only; if all equal the first, they equal one
    // another. At least one scenario is required.
    const Scenario& first = scenarios.front();
    for (size_t k = 1; k < scenarios.size(); ++k) {
        const Scenario& other = scenarios[k];
        // Going up to the longer list finds a surplus record on either side. With lists of 3 and 4
        // records, i = 3 exists in one only, and the tests below must return before either list is
        // indexed.
        const size_t n = std::max(first.records.size(), other.records.size());
        for (size_t i = 0; i < n; ++i) {
            if (i >= first.records.size()) {
                throw ReportError(other.path + " has record " + Describe(other.records[i], false) + ", which " +
                                  first.path + " has not: the scenarios must hold the same plot records");
            }
            if (i >= other.records.size()) {
                throw ReportError(first.path + " has record " + Describe(first.records[i], false) + ", which " +
                                  other.path + " has not: the scenarios must hold the same plot records");
            }
            const ReportRecord& a = first.records[i];
            const ReportRecord& b = other.records[i];
            // Compared position by position, so the order counts too. The simulated years are not
            // compared: scenarios may differ in length, and the year axis takes the longest.
            if (a.record != b.record || a.plotName != b.plotName || a.plotNumber != b.plotNumber) {
                throw ReportError(first.path + " has record " + Describe(a, false) + " where " + other.path +
                                  " has record " + Describe(b, false) +
                                  ": the scenarios must hold the same plot records");
            }
        }
    }
}

struct Summary {
    double mean = 0, p05 = 0, p95 = 0;
};

// An empty list gives zeros, which also avoids dividing by zero. For 8, 4, 0 and 0 the mean is 12
// / 4 = 3 and the 95th percentile 4 + 0.85 * 4 = 7.4.
Summary Summarise(const std::vector<double>& values)
{
    Summary s;
    if (values.empty()) return s;
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(values.size());
    s.p05 = Percentile(values, 0.05);
    s.p95 = Percentile(values, 0.95);
    return s;
}

// One scenario's record over its replicates: per year and species ("" the stand), the basal
// area, the stems and (for the stand) the leaf-area index of each replicate.
struct RecordValues {
    // Sorted and without duplicates; this list is the denominator of every mean.
    std::vector<long long> replicates;
    // Year and species lead to a map from replicate to basal area (index 0) and stems (index 1). A
    // replicate without a row has no entry; OverReplicates fills in the 0.
    std::map<std::pair<long long, std::string>, std::map<long long, std::array<double, 2>>> stand;
    // Year, then replicate, then leaf-area index.
    std::map<long long, std::map<long long, double>> lai;
    // Years to mark with a vertical line, each once and ascending, taken over all replicates
    // together.
    std::vector<long long> cutYears;
};

// Collects the record's raw values from whichever tables the results hold; an absent table leaves
// its part empty. `all` is the species name under which the stand total is kept, and it must be
// the same text that ScenarioCharts gives to the menu.
RecordValues ValuesOf(sqlite3* db, const ReportRecord& rec, bool french, const std::string& all)
{
    RecordValues v;
    // The parameters are doubles, and SQLite compares integers and reals by value, so 3.0 matches
    // record 3.
    const std::vector<double> key = {static_cast<double>(rec.record)};
    std::set<long long> replicates;
    // The plot table names replicates that may have no stand row at all. Leaving them out would
    // shrink the denominator and raise the means.
    if (HasTable(db, "plot")) {
        for (const json& r : Rows(db, "SELECT DISTINCT replicate FROM plot WHERE record = ?1", key))
            if (r["replicate"].is_number()) replicates.insert(r["replicate"].get<long long>());
    }
    if (HasTable(db, "stand")) {
        for (const json& r : Rows(db,
                                  "SELECT s.replicate, s.year, " + ReportSpeciesName(db, french, "s") +
                                      " AS species, s.basal_area_m2_per_ha, s.stems_per_ha FROM stand s"
                                      " WHERE s.record = ?1",
                                  key)) {
            // A row without a replicate number is counted as replicate 1.
            const long long rep = r["replicate"].is_number() ? r["replicate"].get<long long>() : 1;
            const long long year = r["year"].get<long long>();
            replicates.insert(rep);
            const std::array<double, 2> values = {Number(r, "basal_area_m2_per_ha"), Number(r, "stems_per_ha")};
            v.stand[{year, r["species"].get<std::string>()}][rep] = values;
            // operator[] starts a new total at {0, 0}, and every species row of the year adds to
            // it: 12.5 and 7.5 m²/ha give 20. The total is formed within each replicate, since
            // percentiles of species cannot be added up afterwards.
            auto& total = v.stand[{year, all}][rep];
            total[0] += values[0];
            total[1] += values[1];
        }
    }
    if (HasTable(db, "canopy")) {
        for (const json& r : Rows(db, "SELECT replicate, year, leaf_area_index FROM canopy WHERE record = ?1", key)) {
            v.lai[r["year"].get<long long>()][r["replicate"].get<long long>()] = Number(r, "leaf_area_index");
        }
    }
    if (HasTable(db, "thinning")) {
        for (const json& r : Rows(db, "SELECT DISTINCT year FROM thinning WHERE record = ?1 ORDER BY year", key))
            v.cutYears.push_back(r["year"].get<long long>());
    }
    // And the years in which a management rule cut or planted, in some replicate.
    if (HasTable(db, "management")) {
        // Starting from the thinning years, the set removes duplicates and sorts: thinning in 10
        // and 30 and a rule in 20 and 30 give 10, 20, 30.
        std::set<long long> years(v.cutYears.begin(), v.cutYears.end());
        for (const json& r : Rows(db,
                                  "SELECT DISTINCT year FROM management WHERE record = ?1 AND (stems_removed_per_ha > 0"
                                  " OR stems_planted_per_ha > 0)",
                                  key))
            years.insert(r["year"].get<long long>());
        v.cutYears.assign(years.begin(), years.end());
    }
    v.replicates.assign(replicates.begin(), replicates.end());
    return v;
}

// The values of every replicate, 0 for a replicate without a row.
std::vector<double> OverReplicates(const std::vector<long long>& replicates,
                                   const std::map<long long, std::array<double, 2>>& rows, int which)
{
    // One value per replicate in the list, whatever `rows` holds, so the mean is always over the
    // same number. `which` is 0 for basal area and 1 for stems.
    std::vector<double> values;
    for (long long rep : replicates) {
        const auto it = rows.find(rep);
        values.push_back(it == rows.end() ? 0.0 : it->second[static_cast<size_t>(which)]);
    }
    return values;
}

// The format "d" writes years as plain integers, without a thousands separator.
json YearAxis(bool french, long long years)
{
    json axis = {{"field", "year"}, {"type", "quantitative"}, {"title", Tr(french, "Year", "Année")},
                 {"axis", {{"format", "d"}}}};
    // A fixed range from 0 makes all charts of the record comparable, and `nice` is off so that
    // the axis ends at the last year and not at a round number beyond it. With no known length the
    // data set the range.
    if (years > 0) axis["scale"] = {{"domain", {0, years}}, {"nice", false}};
    return axis;
}

// Domain and range run in the order of the scenarios, so a scenario keeps its colour in every
// chart, even where it has no rows. Colours repeat when there are more scenarios than colours; the
// list of colours must not be empty.
json ScenarioColour(bool french, const json& labels)
{
    json range = json::array();
    const std::span<const char* const> colours = SpeciesColours();
    for (size_t k = 0; k < labels.size(); ++k) range.push_back(colours[k % colours.size()]);
    return {{"field", "scenario"},
            {"type", "nominal"},
            {"title", Tr(french, "Scenario", "Scénario")},
            {"scale", {{"domain", labels}, {"range", range}}},
            {"legend", {{"orient", "bottom"}}}};
}

// The parameter is named "species" because the filter in ScenarioCharts compares each row's
// species with it. The stand total stands first and is selected at the start; the other names
// follow in the sorted order of the set, which also contains the total and hence the test.
json SpeciesMenu(bool french, const std::string& all, const std::set<std::string>& species)
{
    json options = json::array({all});
    for (const std::string& s : species)
        if (s != all) options.push_back(s);
    return {{"name", "species"},
            {"value", all},
            {"bind", {{"input", "select"}, {"options", options}, {"name", Tr(french, "Species ", "Espèce ")}}}};
}

// A layer with its own data: a rule with an x and no y runs over the full height of the chart. It
// has no species filter, so the interventions stay visible whichever species is chosen.
json Cuts(const json& cuts, bool french, const json& colour)
{
    return {{"data", {{"values", cuts}}},
            {"mark", {{"type", "rule"}, {"strokeDash", {4, 3}}, {"strokeWidth", 1.2}}},
            {"encoding",
             {{"x", {{"field", "year"}, {"type", "quantitative"}}},
              {"color", colour},
              {"tooltip",
               {{{"field", "scenario"}, {"title", Tr(french, "scenario", "scénario")}},
                {{"field", "year"}, {"title", Tr(french, "intervention", "intervention")}}}}}}};
}

// Builds the charts of the record at `index` in every scenario. MatchRecords must have passed,
// since the index is used on each scenario's list. All rows are first gathered in long form,
// labelled by scenario, and the views then filter and colour them.
std::vector<ReportChart> ScenarioCharts(std::vector<Scenario>& scenarios, size_t index, bool french)
{
    const std::string all = Tr(french, "all species", "toutes les espèces");
    const ReportRecord& rec = scenarios.front().records[index];
    json labels = json::array();
    json rows = json::array();
    json lai = json::array();
    json cuts = json::array();
    std::set<std::string> species;
    // Runs parallel to `scenarios`: means[k] holds scenario k's mean basal area and stems by year
    // and species, for the differences below.
    std::vector<std::map<std::pair<long long, std::string>, std::array<double, 2>>> means;
    bool everyLai = true;
    long long years = 0;
    for (Scenario& s : scenarios) {
        const ReportRecord& r = s.records[index];
        // The axis covers the longest scenario; the lines of a shorter one end earlier.
        years = std::max(years, r.years);
        labels.push_back(s.label);
        const RecordValues v = ValuesOf(s.db.get(), r, french, all);
        auto& mean = means.emplace_back();
        for (const auto& [key, reps] : v.stand) {
            species.insert(key.second);
            const Summary ba = Summarise(OverReplicates(v.replicates, reps, 0));
            const Summary stems = Summarise(OverReplicates(v.replicates, reps, 1));
            // Only the means are kept for the differences; the percentiles go to the rows alone,
            // as a difference of percentiles would not be a percentile of the difference.
            mean[key] = {ba.mean, stems.mean};
            rows.push_back({{"scenario", s.label}, {"year", key.first}, {"species", key.second},
                            {"basal_area_mean", ba.mean}, {"basal_area_p05", ba.p05}, {"basal_area_p95", ba.p95},
                            {"stems_mean", stems.mean}, {"stems_p05", stems.p05}, {"stems_p95", stems.p95},
                            {"replicates", v.replicates.size()}});
        }
        // One scenario without leaf-area values is enough to drop that chart for the record, so it
        // never compares only some of them.
        everyLai = everyLai && !v.lai.empty();
        for (const auto& [year, reps] : v.lai) {
            std::vector<double> values;
            // The same rule as in OverReplicates: a replicate without a row for the year counts as
            // 0.
            for (long long rep : v.replicates) values.push_back(reps.count(rep) ? reps.at(rep) : 0.0);
            const Summary l = Summarise(values);
            lai.push_back({{"scenario", s.label}, {"year", year}, {"lai_mean", l.mean}, {"lai_p05", l.p05},
                           {"lai_p95", l.p95}});
        }
        for (long long year : v.cutYears) cuts.push_back({{"scenario", s.label}, {"year", year}});
    }
    // The difference of each scenario's mean from the first's, over the years and species
    // both have.
    json diff = json::array();
    // Starts at 1 because the first scenario is the reference. With a reference mean of 20 m²/ha
    // and 17.5 here, the difference is -2.5.
    for (size_t k = 1; k < means.size(); ++k) {
        for (const auto& [key, m] : means[k]) {
            const auto base = means.front().find(key);
            // A year or species the reference does not have gives no point at all; counting it as
            // 0 would show a full stand as a difference.
            if (base == means.front().end()) continue;
            diff.push_back({{"scenario", scenarios[k].label}, {"year", key.first}, {"species", key.second},
                            {"basal_area_diff", m[0] - base->second[0]}, {"stems_diff", m[1] - base->second[1]}});
        }
    }
    const json colour = ScenarioColour(french, labels);
    // The record number makes the ids unique over the page, as in "record-3-scenario_stems".
    const std::string prefix = "record-" + std::to_string(rec.record) + "-";
    std::vector<ReportChart> charts;
    const std::string band = Tr(french, "each scenario's mean over its replicates (line) and 5–95 % band",
                                "moyenne de chaque scénario sur ses répétitions (trait) et bande de 5 à 95 %");
    // `datum.species` is the row's field and the bare `species` the menu's parameter. Each layer
    // on the stand rows needs this filter, or the total and all species would be drawn together.
    const json chosen = {{"filter", "datum.species == species"}};
    const struct {
        const char* kind;
        const char* field;
        const char* en;
        const char* fr;
        const char* axisEn;
        const char* axisFr;
    } kinds[] = {
        {"scenario_basal_area", "basal_area", "Basal area", "Surface terrière", "Basal area (m²/ha)",
         "Surface terrière (m²/ha)"},
        {"scenario_stems", "stems", "Stems per hectare", "Tiges à l'hectare", "Stems per hectare (stems/ha)",
         "Tiges à l'hectare (tiges/ha)"},
    };
    for (const auto& k : kinds) {
        // The stem of the field names: "stems" reads stems_p05, stems_p95 and stems_mean, so a new
        // kind needs its three fields in the rows above.
        const std::string f = k.field;
        // Axis and colour are shared by the layers; the band comes first so that the line is drawn
        // over it. Both charts carry all the rows here, and the page writer stores the identical
        // set once.
        json view = {{"title", {{"text", Tr(french, k.en, k.fr)}, {"subtitle", band}, {"anchor", "start"}}},
                     {"width", kWidth},
                     {"height", kHeight},
                     {"data", {{"values", rows}}},
                     {"params", {SpeciesMenu(french, all, species)}},
                     {"encoding", {{"x", YearAxis(french, years)}, {"color", colour}}},
                     {"layer",
                      {{{"transform", {chosen}},
                        {"mark", {{"type", "area"}, {"opacity", 0.18}}},
                        {"encoding",
                         {{"y", {{"field", f + "_p05"}, {"type", "quantitative"}, {"title", Tr(french, k.axisEn, k.axisFr)}}},
                          {"y2", {{"field", f + "_p95"}}}}}},
                       {{"transform", {chosen}},
                        {"mark", {{"type", "line"}, {"strokeWidth", 2}, {"tooltip", true}}},
                        {"encoding", {{"y", {{"field", f + "_mean"}, {"type", "quantitative"}}}}}}}}};
        // Added only when there are interventions, so no layer with an empty data set is made.
        if (!cuts.empty()) view["layer"].push_back(Cuts(cuts, french, colour));
        charts.push_back({prefix + k.kind, k.kind, std::move(view)});
    }
    // No species menu or filter here: the leaf-area index is held for the stand as a whole.
    if (everyLai && !lai.empty()) {
        json view = {{"title",
                      {{"text", Tr(french, "Leaf-area index", "Indice de surface foliaire")},
                       {"subtitle", band},
                       {"anchor", "start"}}},
                     {"width", kWidth},
                     {"height", kHeight},
                     {"data", {{"values", lai}}},
                     {"encoding", {{"x", YearAxis(french, years)}, {"color", colour}}},
                     {"layer",
                      {{{"mark", {{"type", "area"}, {"opacity", 0.18}}},
                        {"encoding",
                         {{"y",
                           {{"field", "lai_p05"},
                            {"type", "quantitative"},
                            {"title", Tr(french, "Leaf-area index of the light profile (m²/m²)",
                                         "Indice de surface foliaire du profil de lumière (m²/m²)")}}},
                          {"y2", {{"field", "lai_p95"}}}}}},
                       {{"mark", {{"type", "line"}, {"strokeWidth", 2}, {"tooltip", true}}},
                        {"encoding", {{"y", {{"field", "lai_mean"}, {"type", "quantitative"}}}}}}}}};
        if (!cuts.empty()) view["layer"].push_back(Cuts(cuts, french, colour));
        charts.push_back({prefix + "scenario_leaf_area", "scenario_leaf_area", std::move(view)});
    }
    // Empty when no scenario shares a year and species with the first, and then neither difference
    // chart is made.
    if (!diff.empty()) {
        const std::string base = scenarios.front().label;
        const struct {
            const char* kind;
            const char* field;
            const char* en;
            const char* fr;
            const char* axisEn;
            const char* axisFr;
        } diffs[] = {
            {"scenario_basal_area_difference", "basal_area_diff", "Basal area: difference of the means",
             "Surface terrière : différence des moyennes", "Difference of basal area (m²/ha)",
             "Différence de surface terrière (m²/ha)"},
            {"scenario_stems_difference", "stems_diff", "Stems per hectare: difference of the means",
             "Tiges à l'hectare : différence des moyennes", "Difference of stems (stems/ha)",
             "Différence de tiges (tiges/ha)"},
        };
        for (const auto& d : diffs) {
            // Here x and colour belong to the line's layer and are not shared, because the zero
            // line's single row has neither a year nor a scenario. A rule with only a y runs
            // across the whole width.
            json view = {{"title",
                          {{"text", Tr(french, d.en, d.fr)},
                           {"subtitle", Tr(french, "each scenario's mean minus that of ", "moyenne de chaque scénario moins celle de ") + base},
                           {"anchor", "start"}}},
                         {"width", kWidth},
                         {"height", kHeight},
                         {"data", {{"values", diff}}},
                         {"params", {SpeciesMenu(french, all, species)}},
                         {"layer",
                          {{{"data", {{"values", json::array({{{"zero", 0}}})}}},
                            {"mark", {{"type", "rule"}, {"color", "#555555"}}},
                            {"encoding", {{"y", {{"field", "zero"}, {"type", "quantitative"}}}}}},
                           {{"transform", {chosen}},
                            {"mark", {{"type", "line"}, {"strokeWidth", 2}, {"tooltip", true}}},
                            {"encoding",
                             {{"x", YearAxis(french, years)},
                              {"y", {{"field", d.field}, {"type", "quantitative"}, {"title", Tr(french, d.axisEn, d.axisFr)}}},
                              {"color", colour}}}}}}};
            charts.push_back({prefix + d.kind, d.kind, std::move(view)});
        }
    }
    return charts;
}

// The inputs and options of each scenario, one row each.
ReportTable InputsTable(const std::vector<Scenario>& scenarios, bool french)
{
    ReportTable t;
    t.id = "scenarios";
    // Counted from 1: the sixth column, the replicates, and those after it are set right. Adding a
    // column before it means changing this number.
    t.numbersFrom = 6;
    t.title = Tr(french, "Scenarios", "Scénarios");
    t.head = {Tr(french, "Scenario", "Scénario"),         Tr(french, "Results", "Résultats"),
              Tr(french, "Run file", "Fichier de simulation"), Tr(french, "Climate", "Climat"),
              Tr(french, "Intervention file", "Fichier d'interventions"), Tr(french, "Replicates", "Répétitions"),
              Tr(french, "Seed", "Graine"),               Tr(french, "Status", "État")};
    for (const Scenario& s : scenarios) {
        const json& run = s.run;
        std::string climate = Text(run, "climate_file");
        if (climate.empty()) climate = Tr(french, "normals of the run file", "normales du fichier de simulation");
        const double warming = Number(run, "warming_c_per_century");
        const double rain = Number(run, "precipitation_change_pct_per_century");
        // The trend is described when either part differs from 0; missing columns read as 0 and
        // add nothing. The text then runs like "; trend 2.5 °C and 5.0 % of precipitation per
        // century from year 10".
        if (warming != 0 || rain != 0) {
            climate += Tr(french, "; trend ", "; tendance ") + ReportNumber(warming, 1, french) +
                       Tr(french, " °C and ", " °C et ") + ReportNumber(rain, 1, french) +
                       Tr(french, " % of precipitation per century from year ",
                          " % de précipitations par siècle dès l'année ") +
                       Text(run, "trend_from_year");
        }
        std::string thin = Text(run, "intervention_file");
        if (thin.empty()) thin = Tr(french, "none", "aucun");
        std::string seed = Text(run, "seed");
        // Without a seed the column shows the run's `rng` value in its place.
        if (seed.empty()) seed = Text(run, "rng");
        // Eight cells in the order of the headings above; the two lists must be changed together.
        t.rows.push_back({s.label, s.path, Text(run, "run_file"), climate, thin, Text(run, "replicates"), seed,
                          ReportStatus(Text(run, "status"), french)});
    }
    return t;
}

}  // namespace

// Linear interpolation between the two nearest ranks, for p from 0 to 1. The list is taken by
// value because it is sorted here, and the caller's order must not change.
double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // The position counts from 0 over n - 1 steps. For 0, 10, 20 and p = 0.95, h = 1.9, lo = 1 and
    // hi = 2, giving 10 + 0.9 * 10 = 19.
    const double h = (static_cast<double>(values.size()) - 1) * p;
    const auto lo = static_cast<size_t>(std::floor(h));
    // Limits the upper neighbour to the last value, which matters for p = 1 and for a single
    // value; the result is then that value itself.
    const size_t hi = std::min(lo + 1, values.size() - 1);
    return values[lo] + (h - static_cast<double>(lo)) * (values[hi] - values[lo]);
}

// Opens all results, checks that they match and builds one page from them. `results` must not be
// empty, since its first entry is the reference for records, language and differences. Problems
// are thrown as ReportError.
ReportPage ScenarioPage(const std::vector<std::string>& results, const std::vector<std::string>& labels)
{
    // No labels at all is allowed; otherwise the counts must agree, which is checked before any
    // result is opened.
    if (!labels.empty() && labels.size() != results.size()) {
        throw ReportError(std::to_string(results.size()) + " results and " + std::to_string(labels.size()) +
                          " labels: give one --label per result, in their order");
    }
    std::vector<Scenario> scenarios;
    std::map<std::string, int> stems;
    // Counted over all results beforehand, because the label of the first one depends on whether a
    // later one has the same stem.
    for (const std::string& r : results) ++stems[std::filesystem::path(r).stem().string()];
    for (size_t k = 0; k < results.size(); ++k) {
        Scenario s;
        s.path = results[k];
        const std::string stem = std::filesystem::path(results[k]).stem().string();
        // A given label wins, then the file's stem, and the full path where the stem is shared or
        // empty. `a/run.db` and `b/run.db` are thus labelled by their paths, and so is a directory
        // written as `runs/`.
        s.label = !labels.empty() ? labels[k] : stems[stem] > 1 || stem.empty() ? results[k] : stem;
        s.db = OpenResult(results[k]);
        if (HasTable(s.db.get(), "run")) {
            const json rows = Rows(s.db.get(), "SELECT * FROM run LIMIT 1");
            if (!rows.empty()) s.run = rows[0];
        }
        s.records = ReportRecords(s.db.get());
        // The charts tell scenarios apart by label alone, so two equal labels would merge their
        // lines. The same path given twice without labels ends here too.
        for (const Scenario& before : scenarios) {
            if (before.label == s.label)
                throw ReportError("two scenarios are labelled " + s.label + ": give each its own --label");
        }
        scenarios.push_back(std::move(s));
    }
    // Must run before the charts are built, as the loop below uses the first scenario's record
    // positions for all of them.
    MatchRecords(scenarios);

    ReportPage page;
    // The first scenario's language holds for the whole page, whatever the others were run in.
    const std::string language = Text(scenarios.front().run, "language");
    page.french = !language.empty() && (language[0] == 'f' || language[0] == 'F');
    const bool fr = page.french;
    std::string names;
    for (const Scenario& s : scenarios) names += (names.empty() ? "" : ", ") + s.label;
    page.title = std::string(fr ? "Scénarios de QUARN : " : "QUARN scenarios: ") + names;
    page.tables.push_back(InputsTable(scenarios, fr));
    for (size_t i = 0; i < scenarios.front().records.size(); ++i) {
        // A copy, so that the change for the heading does not reach the scenario's own record.
        ReportRecord rec = scenarios.front().records[i];
        rec.replicates = 1;  // the heading names no replicates: each scenario has its own
        page.sections.push_back({rec, ScenarioCharts(scenarios, i, fr), {}});
    }
    return page;
}
