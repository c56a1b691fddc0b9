// The charts of one plot record: stand development (basal area by species, stems), the
// diameter distribution and the map of the trees at the first, middle and last output year,
// leaf area and light, the weather (degree-days, drought, the year's temperature and
// precipitation, drawn or from a climate series), deaths and new stems per year,
// and the replicates' mean with its 5-95 % band when the results hold an ensemble.
#include "export/report_charts.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/report_source.h"

namespace {

using nlohmann::json;

const char* Tr(bool french, const char* en, const char* fr) { return french ? fr : en; }

constexpr int kWidth = 420;
constexpr int kHeight = 220;
constexpr int kCell = 240;  // side of one map or one diameter panel, px

// The display name of a species in the run's language (catalogue names join words with _).
std::string SpeciesName(sqlite3* db, bool french, const std::string& table)
{
    // The result is an SQL expression, not a name: callers paste it into a SELECT, and `table`
    // must be the alias their query gives the table. Without a species table it yields "species 7"
    // for number 7.
    if (!HasTable(db, "species")) return "'species ' || " + table + ".species_number";
    // The fallbacks run from the name in the chosen language to the code, then to "species 7". An
    // empty name counts as missing because nullif turns it into NULL, which coalesce passes over.
    const std::string column = french ? "name_fr" : "name_en";
    return "coalesce((SELECT replace(coalesce(nullif(sp." + column +
           ", ''), sp.code), '_', ' ') FROM species sp"
           " WHERE sp.record = " +
           table + ".record AND sp.species_number = " + table +
           ".species_number LIMIT 1),"
           " 'species ' || " +
           table + ".species_number)";
}

json YearAxis(bool french, long long years)
{
    // The field must be called year in the rows of the chart. It is plotted as a quantity, so gaps
    // between output years keep their true length, and the format "d" prints whole numbers.
    json axis = {{"field", "year"},
                 {"type", "quantitative"},
                 {"title", Tr(french, "Year", "Année")},
                 {"axis", {{"format", "d"}}}};
    // A fixed domain gives the charts of one record the same time axis even when their rows cover
    // different years. With "nice" off the axis ends exactly at `years`; when `years` is 0 the
    // domain is left to Vega-Lite.
    if (years > 0) axis["scale"] = {{"domain", {0, years}}, {"nice", false}};
    return axis;
}

// One panel per year, headed "Year 150".
json YearHeader(bool french)
{
    // labelExpr is an expression that Vega evaluates, which is why the word carries its own single
    // quotes inside the string: "'Year ' + datum.value". The null title drops the heading with the
    // field's name above the panels.
    return {{"field", "year"},
            {"type", "ordinal"},
            {"title", nullptr},
            {"header",
             {{"labelExpr", std::string(Tr(french, "'Year '", "'Année '")) + " + datum.value"},
              {"labelFontSize", 12},
              {"labelFontWeight", "bold"}}}};
}

// Forty distinct colours (Vega's tableau20 and category20b), one per species of the record in
// the order of their numbers, so that a species keeps its colour from chart to chart.
constexpr const char* kSpeciesColours[] = {
    "#4c78a8", "#9ecae9", "#f58518", "#ffbf79", "#54a24b", "#88d27a", "#b79a20", "#f2cf5b",
    "#439894", "#83bcb6", "#e45756", "#ff9d98", "#79706e", "#bab0ac", "#d67195", "#fcbfd2",
    "#b279a2", "#d6a5c9", "#9e765f", "#d8b5a5", "#393b79", "#5254a3", "#6b6ecf", "#9c9ede",
    "#637939", "#8ca252", "#b5cf6b", "#cedb9c", "#8c6d31", "#bd9e39", "#e7ba52", "#e7cb94",
    "#843c39", "#ad494a", "#d6616b", "#e7969c", "#7b4173", "#a55194", "#ce6dbd", "#de9ed6"};

// Colour by species: `all` names every species of the record (the colours), `shown` those the
// record's charts hold (the legend, one chart of its own at the head of the record).
struct SpeciesNames {
    json all = json::array();
    json shown = json::array();
};

json SpeciesColour(bool french, const SpeciesNames& names)
{
    // The range is built as long as the domain, so position k in `all` fixes the colour of species
    // k. After forty species the colours start again: k = 40 gets the same one as k = 0. The
    // legend is off because SpeciesLegend draws a single one for the record.
    json range = json::array();
    for (size_t k = 0; k < names.all.size(); ++k)
        range.push_back(kSpeciesColours[k % std::size(kSpeciesColours)]);
    return {{"field", "species"},
            {"type", "nominal"},
            {"title", Tr(french, "Species", "Espèce")},
            {"scale", {{"domain", names.all}, {"range", range}}},
            {"legend", nullptr}};
}

json Titled(const std::string& title, const std::string& subtitle)
{
    json t = {{"text", title}, {"anchor", "start"}};
    // The key is left out rather than set to an empty text, so a chart without a subtitle has none
    // in its specification.
    if (!subtitle.empty()) t["subtitle"] = subtitle;
    return t;
}

// The common start of a chart: title, size and data. It is not complete until the caller has added
// a mark or layers and the encoding. `data` is taken by value, so callers that need their rows
// again pass a copy and the others move them in.
json Chart(const std::string& title, const std::string& subtitle, json data)
{
    return {{"title", Titled(title, subtitle)},
            {"width", kWidth},
            {"height", kHeight},
            {"data", {{"values", std::move(data)}}}};
}

// The first, middle and last of a sorted list of years (fewer when the list is shorter).
std::vector<double> FirstMiddleLast(const json& rows)
{
    // The rows must be sorted by year and hold a number in "year", as the DISTINCT queries of the
    // callers give them.
    std::vector<double> years;
    for (const json& r : rows) years.push_back(r["year"].get<double>());
    if (years.size() <= 3) return years;
    // The middle is taken by position, not by value, and an even count takes the lower of the two:
    // for the 16 years 0, 10, … 150 the index is 15 / 2 = 7, which gives 0, 70 and 150.
    return {years.front(), years[(years.size() - 1) / 2], years.back()};
}

// The years travel as doubles because they are also query parameters; the cast prints 150 rather
// than 150.000000.
std::string YearList(const std::vector<double>& years)
{
    std::string list;
    for (double y : years) list += (list.empty() ? "" : ", ") + std::to_string(static_cast<long long>(y));
    return list;
}

// Placeholders for the years of an IN list. They start at ?3 because ?1 and ?2 are the record and
// replicate from Context::key, so n = 3 gives "?3, ?4, ?5". Callers append the years to the key in
// the same order, and return early when there are none.
std::string InList(size_t n)
{
    std::string list;
    for (size_t i = 0; i < n; ++i) list += (i > 0 ? ", ?" : "?") + std::to_string(i + 3);
    return list;
}

// What the chart functions share for one record. `rec` is a reference, so the record must outlive
// the context, while `names` is a copy. The order of the values in key() is a contract with the
// queries: ?1 is the record and ?2 the replicate.
struct Context {
    sqlite3* db;
    const ReportRecord& rec;
    bool french;
    SpeciesNames names;
    std::string sub;  // subtitle: which replicate the chart shows
    std::vector<double> key() const
    {
        return {static_cast<double>(rec.record), static_cast<double>(rec.replicate)};
    }
    // Turns a count on the plot into a count per hectare: 400 m² gives 10000 / 400 = 25, so 2
    // stems become 50 per hectare. With an area of 0 the count is kept as it is, and
    // DeathAndBirthCharts then changes its axis titles to match.
    double perHa() const { return rec.areaM2 > 0 ? 10000.0 / rec.areaM2 : 1.0; }  // 1: counts on the plot
};

// The species of the record's charts with their colours, four to a row.
void SpeciesLegend(const Context& c, std::vector<ReportChart>& charts)
{
    constexpr int kColumns = 4;
    constexpr int kColumnWidth = 230;
    constexpr int kRowHeight = 18;
    // Each species gets its place in pixels, filled row by row. The sixth one (k = 5) falls in
    // column 1 of row 1: px = 1 * 230 + 8 = 238 and py = 1 * 18 + 9 = 27, the middle of its row.
    json rows = json::array();
    for (size_t k = 0; k < c.names.shown.size(); ++k) {
        rows.push_back({{"species", c.names.shown[k]},
                        {"px", static_cast<int>(k % kColumns) * kColumnWidth + 8},
                        {"py", static_cast<int>(k / kColumns) * kRowHeight + kRowHeight / 2}});
    }
    if (rows.empty()) return;
    // Rounded up to whole rows: 5 species need (5 + 3) / 4 = 2 rows, or 36 px. It has to be worked
    // out here, before the rows are moved into the view.
    const int height = static_cast<int>((rows.size() + kColumns - 1) / kColumns) * kRowHeight;
    // A null scale makes Vega-Lite take the values as pixel positions directly, so px and py mean
    // what was computed above and no axes are drawn.
    const json x = {{"field", "px"}, {"type", "quantitative"}, {"scale", nullptr}};
    const json y = {{"field", "py"}, {"type", "quantitative"}, {"scale", nullptr}};
    // Two layers over the same rows: a circle in the species' colour and, 10 px to its right, the
    // name. The circles use the same SpeciesColour as the other charts, with the domain `all`, so
    // the colours agree although only the species in `shown` are listed.
    json view = {
        {"title", Titled(Tr(c.french, "Species", "Espèces"), "")},
        {"width", kColumns * kColumnWidth},
        {"height", height},
        {"data", {{"values", std::move(rows)}}},
        {"view", {{"stroke", nullptr}}},
        {"layer",
         {{{"mark", {{"type", "circle"}, {"size", 110}, {"opacity", 1}}},
           {"encoding", {{"x", x}, {"y", y}, {"color", SpeciesColour(c.french, c.names)}}}},
          {{"mark",
            {{"type", "text"}, {"align", "left"}, {"baseline", "middle"}, {"dx", 10}, {"fontSize", 12}}},
           {"encoding", {{"x", x}, {"y", y}, {"text", {{"field", "species"}}}}}}}}};
    charts.push_back({"", "species", std::move(view)});
}

// Basal area and stems come from one query and differ only in the field they plot, so both charts
// are made by the loop below, each with its own copy of the rows. The caller checks that the stand
// table exists.
void StandCharts(const Context& c, std::vector<ReportChart>& charts)
{
    const json rows = Rows(c.db,
                           "SELECT s.year, s.species_number, " + SpeciesName(c.db, c.french, "s") +
                               " AS species, s.basal_area_m2_per_ha, s.stems_per_ha FROM stand s"
                               " WHERE s.record = ?1 AND s.replicate = ?2 ORDER BY s.year, s.species_number",
                           c.key());
    if (rows.empty()) return;
    const struct {
        const char* kind;
        const char* field;
        const char* en;
        const char* fr;
        const char* axisEn;
        const char* axisFr;
    } kinds[] = {
        {"basal_area", "basal_area_m2_per_ha", "Basal area by species", "Surface terrière par espèce",
         "Basal area (m²/ha)", "Surface terrière (m²/ha)"},
        {"stems", "stems_per_ha", "Stems per hectare by species", "Tiges à l'hectare par espèce",
         "Stems per hectare (stems/ha)", "Tiges à l'hectare (tiges/ha)"},
    };
    for (const auto& k : kinds) {
        json view = Chart(Tr(c.french, k.en, k.fr), c.sub, rows);
        // A species without a row in some year gets a 0 there. Otherwise its area would run
        // straight across the gap: with rows for years 0 and 100 only, it would still have a
        // height in year 50 while the others are stacked there. species_number is in the grouping
        // so that the added rows carry it too and can be ordered.
        view["transform"] = {
            {{"impute", k.field}, {"key", "year"}, {"groupby", {"species", "species_number"}}, {"value", 0}}};
        view["mark"] = {{"type", "area"}, {"tooltip", true}};
        // Stacking follows species_number, the order in which the colours and the legend are made
        // as well, and not the alphabetical order of the names, which changes with the language.
        view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                            {"y",
                             {{"field", k.field},
                              {"type", "quantitative"},
                              {"stack", "zero"},
                              {"title", Tr(c.french, k.axisEn, k.axisFr)}}},
                            {"color", SpeciesColour(c.french, c.names)},
                            {"order", {{"field", "species_number"}, {"type", "quantitative"}}}};
        charts.push_back({"", k.kind, std::move(view)});
    }
}

void DiameterChart(const Context& c, std::vector<ReportChart>& charts)
{
    // Only years with living stems in some class are candidates, so none of the three panels comes
    // out empty.
    const json yearRows = Rows(c.db,
                               "SELECT DISTINCT year FROM size_class WHERE record = ?1 AND replicate = ?2"
                               " AND stems_per_ha > 0 ORDER BY year",
                               c.key());
    const std::vector<double> years = FirstMiddleLast(yearRows);
    // Needed before the second query, whose IN list would otherwise be empty.
    if (years.empty()) return;
    // Positions must match InList: record and replicate first, then the years. For record 2,
    // replicate 1 and the years 0, 70 and 150 the list is 2, 1, 0, 70, 150.
    std::vector<double> params = c.key();
    params.insert(params.end(), years.begin(), years.end());
    json rows = Rows(c.db,
                     "SELECT z.year, z.species_number, " + SpeciesName(c.db, c.french, "z") +
                         " AS species, z.dbh_min_cm, z.dbh_max_cm, z.stems_per_ha FROM size_class z"
                         " WHERE z.record = ?1 AND z.replicate = ?2 AND z.stems_per_ha > 0 AND z.year IN (" +
                         InList(years.size()) + ") ORDER BY z.year, z.dbh_min_cm, z.species_number",
                     params);
    // The open top class is drawn as wide as the highest closed class.
    double width = 0;
    // Starts below 0 so that a class beginning at 0 cm counts too. The loop keeps the width of the
    // closed class with the largest lower limit, whatever order the rows are in; a class whose
    // upper limit is not a number is the open one and is passed over.
    double below = -1;
    for (const json& r : rows) {
        const double lo = r["dbh_min_cm"].get<double>();
        if (r["dbh_max_cm"].is_number() && lo > below) {
            below = lo;
            width = r["dbh_max_cm"].get<double>() - lo;
        }
    }
    // No closed class was found when the chosen years hold only trees of the open class; its bar
    // is then 10 cm wide.
    if (!(width > 0)) width = 10;
    // Adds the class label for the tooltip and gives the open class an upper limit, since the bar
    // needs both ends. If the highest closed class is 40 to 50 cm, the open one from 50 is drawn
    // from 50 to 60 but still labelled "≥ 50 cm". Labels round the limits to whole centimetres;
    // the bars keep the exact values.
    for (json& r : rows) {
        const double lo = r["dbh_min_cm"].get<double>();
        std::string label = std::to_string(static_cast<long long>(std::lround(lo)));
        if (r["dbh_max_cm"].is_number()) {
            label += "–" +
                     std::to_string(static_cast<long long>(std::lround(r["dbh_max_cm"].get<double>()))) +
                     " cm";
        } else {
            r["dbh_max_cm"] = lo + width;
            label = "≥ " + label + " cm";
        }
        r["class"] = label;
    }
    // "binned" tells Vega-Lite that the rows are classes already, so it draws each bar from
    // dbh_min_cm to dbh_max_cm and does no counting of its own. The specification is written out
    // instead of starting from Chart because width and height here are those of one panel,
    // repeated for each year.
    json view = {
        {"title",
         Titled(Tr(c.french, "Diameter distribution", "Distribution des diamètres"),
                Tr(c.french, "years ", "années ") + YearList(years) + (c.sub.empty() ? "" : "; " + c.sub))},
        {"data", {{"values", std::move(rows)}}},
        {"width", kCell},
        {"height", 200},
        {"mark", {{"type", "bar"}, {"tooltip", true}}},
        {"encoding",
         {{"column", YearHeader(c.french)},
          {"x",
           {{"field", "dbh_min_cm"},
            {"type", "quantitative"},
            {"bin", "binned"},
            {"title",
             Tr(c.french, "Diameter at breast height (cm)", "Diamètre à hauteur de poitrine (cm)")}}},
          {"x2", {{"field", "dbh_max_cm"}}},
          {"y",
           {{"field", "stems_per_ha"},
            {"type", "quantitative"},
            {"stack", "zero"},
            {"title", Tr(c.french, "Stems per hectare (stems/ha)", "Tiges à l'hectare (tiges/ha)")}}},
          {"color", SpeciesColour(c.french, c.names)},
          {"order", {{"field", "species_number"}, {"type", "quantitative"}}},
          {"tooltip",
           {{{"field", "species"}, {"title", Tr(c.french, "species", "espèce")}},
            {{"field", "class"}, {"title", Tr(c.french, "diameter class", "classe de diamètre")}},
            {{"field", "stems_per_ha"},
             {"title", Tr(c.french, "stems/ha", "tiges/ha")},
             {"format", ".1f"}}}}}}};
    charts.push_back({"", "diameters", std::move(view)});
}

void MapChart(const Context& c, std::vector<ReportChart>& charts)
{
    // Years come from the tree table itself, which may hold fewer output years than the stand
    // table when it was filled only every few of them.
    const json yearRows = Rows(
        c.db, "SELECT DISTINCT year FROM tree WHERE record = ?1 AND replicate = ?2 ORDER BY year", c.key());
    const std::vector<double> years = FirstMiddleLast(yearRows);
    if (years.empty()) return;
    std::vector<double> params = c.key();
    params.insert(params.end(), years.begin(), years.end());
    // Within a year the widest crowns come first. Circles are drawn in the order of the rows, so
    // small crowns end up on top of large ones and stay visible and within reach of the pointer.
    const json rows = Rows(c.db,
                           "SELECT t.year, t.tree_id, t.species_number, " + SpeciesName(c.db, c.french, "t") +
                               " AS species, t.dbh_cm, t.height_m, t.crown_width_m, t.x_m, t.y_m FROM tree t"
                               " WHERE t.record = ?1 AND t.replicate = ?2 AND t.year IN (" +
                               InList(years.size()) + ") ORDER BY t.year, t.crown_width_m DESC, t.tree_id",
                           params);
    // The plot is drawn to scale: its side, and each crown as a circle of its width.
    double side = std::sqrt(c.rec.areaM2);
    // The plot is taken as a square, and its side is stretched to the farthest tree when a
    // coordinate lies beyond it, so that no tree falls outside the frame. Missing coordinates are
    // passed over.
    for (const json& r : rows) {
        if (r["x_m"].is_number()) side = std::max(side, r["x_m"].get<double>());
        if (r["y_m"].is_number()) side = std::max(side, r["y_m"].get<double>());
    }
    // Without an area and without a positive coordinate there is no side to divide by on the next
    // line. The negated test also catches NaN, which a plain comparison with 0 would let through.
    if (!(side > 0)) side = 1;
    // A plot of 900 m² has a side of 30 m, which gives 240 / 30 = 8 pixels per metre.
    const double pxPerM = kCell / side;
    const std::string area = "PI / 4 * pow(datum.crown_width_m * " + std::to_string(pxPerM) + ", 2)";
    // Both axes share this domain and both are kCell long, so a metre is the same length across
    // and up. Rounding the domain to nice numbers would change the scale and make pxPerM wrong.
    const json metres = {{"domain", {0, side}}, {"nice", false}, {"zero", true}};
    json view = {
        {"title",
         Titled(Tr(c.french, "Map of the plot: crowns to scale", "Carte de la placette : cimes à l'échelle"),
                Tr(c.french, "years ", "années ") + YearList(years) + (c.sub.empty() ? "" : "; " + c.sub))},
        {"data", {{"values", rows}}},
        {"transform", {{{"calculate", area}, {"as", "crown_px2"}}}},
        {"width", kCell},
        {"height", kCell},
        {"mark", {{"type", "circle"}, {"opacity", 0.65}, {"stroke", "#333333"}, {"strokeWidth", 0.4}}},
        {"encoding",
         {{"column", YearHeader(c.french)},
          {"x", {{"field", "x_m"}, {"type", "quantitative"}, {"scale", metres}, {"title", "x (m)"}}},
          {"y", {{"field", "y_m"}, {"type", "quantitative"}, {"scale", metres}, {"title", "y (m)"}}},
          {"size",
           {{"field", "crown_px2"}, {"type", "quantitative"}, {"scale", nullptr}, {"legend", nullptr}}},
          {"color", SpeciesColour(c.french, c.names)},
          {"tooltip",
           {{{"field", "species"}, {"title", Tr(c.french, "species", "espèce")}},
            {{"field", "tree_id"}, {"title", Tr(c.french, "tree", "arbre")}},
            {{"field", "dbh_cm"}, {"title", Tr(c.french, "dbh (cm)", "dhp (cm)")}, {"format", ".1f"}},
            {{"field", "height_m"}, {"title", Tr(c.french, "height (m)", "hauteur (m)")}, {"format", ".1f"}},
            {{"field", "crown_width_m"},
             {"title", Tr(c.french, "crown width (m)", "largeur de cime (m)")},
             {"format", ".2f"}}}}}}};
    charts.push_back({"", "map", std::move(view)});
}

// A line over the years of one value per year.
json LineChart(const Context& c, const std::string& title, const std::string& axis, const std::string& field,
               json rows)
{
    // The rows are moved into the view here, so their number must be read back from the view when
    // the marks are set below.
    json view = Chart(title, c.sub, std::move(rows));
    // Points mark the years when they are few (the traced years of the light profile).
    view["mark"] = {{"type", "line"}, {"point", view["data"]["values"].size() < 40}, {"tooltip", true}};
    view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                        {"y", {{"field", field}, {"type", "quantitative"}, {"title", axis}}}};
    return view;
}

void CanopyCharts(const Context& c, std::vector<ReportChart>& charts)
{
    // The index is the leaf area summed over the species divided by the plot's area, passed as ?3:
    // 1200 m² of leaves on 400 m² give 3. Without a known area there is nothing to divide by and
    // the chart is left out.
    if (HasTable(c.db, "stand") && c.rec.areaM2 > 0) {
        json rows =
            Rows(c.db,
                 "SELECT year, sum(leaf_area_m2_per_plot) / ?3 AS leaf_area_index FROM stand"
                 " WHERE record = ?1 AND replicate = ?2 GROUP BY year ORDER BY year",
                 {static_cast<double>(c.rec.record), static_cast<double>(c.rec.replicate), c.rec.areaM2});
        if (!rows.empty()) {
            charts.push_back({"", "leaf_area",
                              LineChart(c, Tr(c.french, "Leaf-area index", "Indice de surface foliaire"),
                                        Tr(c.french, "Leaf-area index (m² of leaves/m² of ground)",
                                           "Indice de surface foliaire (m² de feuilles/m² de sol)"),
                                        "leaf_area_index", std::move(rows))});
        }
    }
    // The inner query finds the layer separately for each year, because the lowest valid layer can
    // differ between years. If layers 1 and 2 hold -1 and layer 3 holds 0.08, the year's point is
    // 0.08.
    if (HasTable(c.db, "light")) {
        // The ground is the lowest layer of the profile above it (lower layers are marked
        // by a negative light).
        json rows =
            Rows(c.db,
                 "SELECT l.year, l.available_light, l.leaf_area_index_above FROM light l"
                 " WHERE l.record = ?1 AND l.replicate = ?2 AND l.layer = (SELECT min(m.layer) FROM light m"
                 " WHERE m.record = l.record AND m.replicate = l.replicate AND m.year = l.year"
                 " AND m.available_light >= 0) ORDER BY l.year",
                 c.key());
        if (!rows.empty()) {
            charts.push_back({"", "ground_light",
                              LineChart(c, Tr(c.french, "Light at the ground", "Lumière au sol"),
                                        Tr(c.french, "Light at the ground (proportion of full sun)",
                                           "Lumière au sol (fraction du plein soleil)"),
                                        "available_light", std::move(rows))});
        }
    }
}

// Two line charts from one query. Both calls copy the rows, so neither may move them. The caller
// checks that the climate table exists.
void ClimateCharts(const Context& c, std::vector<ReportChart>& charts)
{
    const json rows =
        Rows(c.db,
             "SELECT year, degree_days, drought_index FROM climate WHERE record = ?1 AND replicate = ?2"
             " ORDER BY year",
             c.key());
    if (rows.empty()) return;
    charts.push_back({"", "degree_days",
                      LineChart(c, Tr(c.french, "Degree-days", "Degrés-jours"),
                                Tr(c.french, "Degree-days above 5.56 °C (°C·days)",
                                   "Degrés-jours au-dessus de 5,56 °C (°C·jours)"),
                                "degree_days", rows)});
    charts.push_back({"", "drought",
                      LineChart(c, Tr(c.french, "Drought index", "Indice de sécheresse"),
                                Tr(c.french, "Drought index (dry days / days of the growing season)",
                                   "Indice de sécheresse (jours secs / jours de la saison de croissance)"),
                                "drought_index", rows)});
}

// The year's weather: mean monthly temperature and total precipitation, each year's point
// marked by where its months came from (drawn from the normals, or given by a climate series).
void WeatherCharts(const Context& c, std::vector<ReportChart>& charts)
{
    if (!HasTable(c.db, "climate_month")) return;
    // Results may have a climate_month table without the source column, and a query naming it
    // would then fail. The table's own column list is asked first; without the column all years
    // are labelled as drawn.
    const bool sourced = !Rows(c.db, "SELECT 1 FROM pragma_table_info('climate_month') WHERE name = 'source'").empty();
    const std::string drawn = Tr(c.french, "drawn from the normals", "tiré des normales");
    const std::string given = Tr(c.french, "from the climate series", "de la série climatique");
    // One month from a series is enough to mark the whole year: the comparison gives 1 or 0, so 3
    // such months out of 12 sum to 3, which is above 0. The labels are pasted between single
    // quotes in the SQL, so a translation must not contain an apostrophe.
    const std::string source = sourced ? "CASE WHEN sum(source = 'series') > 0 THEN '" + given + "' ELSE '" + drawn + "' END"
                                       : "'" + drawn + "'";
    // With two arguments max works on each row, so a month with negative precipitation adds 0 to
    // the year's total instead of lowering it.
    json rows = Rows(c.db,
                     "SELECT year, avg(temperature_c) AS temperature_c, sum(max(precipitation_cm, 0)) AS "
                     "precipitation_cm, " + source + " AS source FROM climate_month"
                     " WHERE record = ?1 AND replicate = ?2 GROUP BY year ORDER BY year",
                     c.key());
    if (rows.empty()) return;
    // The domain names both labels, even if the record has only one of them. Each source therefore
    // keeps its colour from record to record. The texts must equal those the query returns, which
    // is why both use the same variables.
    const json colour = {{"field", "source"},
                         {"type", "nominal"},
                         {"title", Tr(c.french, "Months", "Mois")},
                         {"scale", {{"domain", {drawn, given}}, {"range", {"#9c9ede", "#e45756"}}}},
                         {"legend", {{"orient", "bottom"}}}};
    // Makes one chart of a line with points over it. Position is set for both layers together, but
    // colour only for the points: on the line it would split the series into one line per source.
    // The vertical axis need not include 0, so variation between years stays readable.
    const auto view = [&](const char* title, const char* axis, const char* field) {
        json v = Chart(title, c.sub, rows);
        v["layer"] = {{{"mark", {{"type", "line"}, {"color", "#bab0ac"}}}},
                      {{"mark", {{"type", "point"}, {"filled", true}, {"size", 14}, {"tooltip", true}}},
                       {"encoding", {{"color", colour}}}}};
        v["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                         {"y", {{"field", field}, {"type", "quantitative"}, {"title", axis}, {"scale", {{"zero", false}}}}}};
        return v;
    };
    charts.push_back({"", "temperature",
                      view(Tr(c.french, "Temperature of the year", "Température de l'année"),
                           Tr(c.french, "Mean of the 12 monthly temperatures (°C)",
                              "Moyenne des 12 températures mensuelles (°C)"),
                           "temperature_c")});
    charts.push_back({"", "precipitation",
                      view(Tr(c.french, "Precipitation of the year", "Précipitations de l'année"),
                           Tr(c.french, "Total of the 12 months (cm)", "Total des 12 mois (cm)"),
                           "precipitation_cm")});
}

// The rows must hold the values in stems_per_ha, whatever the chart's unit is, and the field that
// `colour` refers to. Rows of the same year are stacked.
json YearlyBars(const Context& c, const std::string& title, const std::string& axis, json rows, json colour)
{
    json view = Chart(title, c.sub, std::move(rows));
    // The axis runs from year 0 to `years`, hence years + 1 bars. For 100 years a bar is floor(420
    // / 101) = 4 px wide; for 500 the quotient falls below 1 and the width stays at 1 px, so the
    // bars overlap rather than vanish.
    const double barWidth =
        std::max(1.0, std::floor(static_cast<double>(kWidth) / std::max(1LL, c.rec.years + 1)));
    view["mark"] = {{"type", "bar"}, {"width", barWidth}, {"tooltip", true}};
    view["encoding"] = {
        {"x", YearAxis(c.french, c.rec.years)},
        {"y", {{"field", "stems_per_ha"}, {"type", "quantitative"}, {"stack", "zero"}, {"title", axis}}},
        {"color", std::move(colour)}};
    return view;
}

void DeathAndBirthCharts(const Context& c, std::vector<ReportChart>& charts)
{
    // ?3 is the factor from the plot to the hectare, used by both queries below.
    std::vector<double> params = c.key();
    params.push_back(c.perHa());
    if (HasTable(c.db, "mortality")) {
        // These words serve both as the values of the cause column in the SQL and as the domain of
        // the colour scale, so they have to be the same text in both places.
        const std::string stress = Tr(c.french, "stress", "stress");
        const std::string chance = Tr(c.french, "chance", "hasard");
        // The table has one column per cause, while the chart wants one row per cause; the two
        // halves of the UNION ALL turn columns into rows. HAVING leaves out years without deaths
        // of that cause. With 2 trees dead of stress on 400 m², the row holds 2 * 25 = 50.
        json rows = Rows(c.db,
                         "SELECT year, '" + stress +
                             "' AS cause, sum(dead_stress_per_plot) * ?3 AS stems_per_ha FROM mortality"
                             " WHERE record = ?1 AND replicate = ?2 GROUP BY year HAVING sum(dead_stress_per_plot) > 0"
                             " UNION ALL SELECT year, '" +
                             chance +
                             "' AS cause, sum(dead_chance_per_plot) * ?3 AS stems_per_ha"
                             " FROM mortality WHERE record = ?1 AND replicate = ?2 GROUP BY year HAVING "
                             "sum(dead_chance_per_plot) > 0"
                             " ORDER BY year, cause",
                         params);
        if (!rows.empty()) {
            const json colour = {
                {"field", "cause"},
                {"type", "nominal"},
                {"title", Tr(c.french, "Cause of death", "Cause de mort")},
                {"scale", {{"domain", {stress, chance}}, {"range", {"#b2182b", "#878787"}}}}};
            charts.push_back(
                {"", "mortality",
                 YearlyBars(c, Tr(c.french, "Deaths per year", "Morts par année"),
                            c.rec.areaM2 > 0
                                ? Tr(c.french, "Dead stems (stems/ha/year)", "Tiges mortes (tiges/ha/an)")
                                : Tr(c.french, "Dead stems (stems on the plot/year)",
                                     "Tiges mortes (tiges sur la placette/an)"),
                            std::move(rows), colour)});
        }
    }
    // Unlike the deaths, new stems are shown by species, with the record's common colours. Species
    // with no new stems in a year give no row.
    if (HasTable(c.db, "regeneration")) {
        json rows = Rows(c.db,
                         "SELECT r.year, r.species_number, " + SpeciesName(c.db, c.french, "r") +
                             " AS species, r.new_stems_per_plot * ?3 AS stems_per_ha FROM regeneration r"
                             " WHERE r.record = ?1 AND r.replicate = ?2 AND r.new_stems_per_plot > 0 ORDER BY r.year, "
                             "r.species_number",
                         params);
        if (!rows.empty()) {
            charts.push_back({"", "regeneration",
                              YearlyBars(c, Tr(c.french, "New stems per year", "Nouvelles tiges par année"),
                                         c.rec.areaM2 > 0 ? Tr(c.french, "New stems (stems/ha/year)",
                                                               "Nouvelles tiges (tiges/ha/an)")
                                                          : Tr(c.french, "New stems (stems on the plot/year)",
                                                               "Nouvelles tiges (tiges sur la placette/an)"),
                                         std::move(rows), SpeciesColour(c.french, c.names))});
        }
    }
}

void EnsembleCharts(const Context& c, std::vector<ReportChart>& charts)
{
    if (!HasTable(c.db, "ensemble_stand")) return;
    // The table already sums up the replicates, so the record is the only key. Species number 0
    // stands for the whole stand and gets a label of its own; SpeciesName would call it "species
    // 0".
    const json rows =
        Rows(c.db,
             "SELECT e.year, e.species_number, e.replicates, CASE WHEN e.species_number = 0 THEN '" +
                 std::string(Tr(c.french, "all species", "toutes les espèces")) + "' ELSE " +
                 SpeciesName(c.db, c.french, "e") +
                 " END AS species, e.basal_area_m2_per_ha_mean, e.basal_area_m2_per_ha_p05,"
                 " e.basal_area_m2_per_ha_p95, e.stems_per_ha_mean, e.stems_per_ha_p05, e.stems_per_ha_p95"
                 " FROM ensemble_stand e WHERE e.record = ?1 ORDER BY e.year, e.species_number",
             {static_cast<double>(c.rec.record)});
    // The title states the largest number of replicates found in the rows.
    long long replicates = 0;
    for (const json& r : rows) {
        if (r["replicates"].is_number()) replicates = std::max(replicates, r["replicates"].get<long long>());
    }
    // A single replicate has no spread to show, so a band needs at least two.
    if (rows.empty() || replicates < 2) return;
    const std::string over = Tr(c.french, " over ", " sur ") + std::to_string(replicates) +
                             Tr(c.french, " replicates", " répétitions");
    const std::string band =
        Tr(c.french, "mean of the stand (black) with its 5–95 % band, and the mean of each species",
           "moyenne du peuplement (noir) avec sa bande de 5 à 95 %, et la moyenne de chaque espèce");
    // `prefix` is the common part of three column names: "stems_per_ha" leads to
    // stems_per_ha_mean, stems_per_ha_p05 and stems_per_ha_p95. The query above must select all
    // three for each entry.
    const struct {
        const char* kind;
        const char* prefix;
        const char* en;
        const char* fr;
        const char* axisEn;
        const char* axisFr;
    } kinds[] = {
        {"ensemble_basal_area", "basal_area_m2_per_ha", "Basal area", "Surface terrière",
         "Basal area (m²/ha)", "Surface terrière (m²/ha)"},
        {"ensemble_stems", "stems_per_ha", "Stems per hectare", "Tiges à l'hectare",
         "Stems per hectare (stems/ha)", "Tiges à l'hectare (tiges/ha)"},
    };
    for (const auto& k : kinds) {
        const std::string mean = std::string(k.prefix) + "_mean";
        const json y = {
            {"field", mean}, {"type", "quantitative"}, {"title", Tr(c.french, k.axisEn, k.axisFr)}};
        // The stand's total and the species share one set of rows, so each layer filters its own
        // part. Without the filters the total would be drawn as one more species.
        const json total = {{"filter", "datum.species_number == 0"}};
        json view = Chart(Tr(c.french, k.en, k.fr) + over, band, rows);
        view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)}};
        // Layers are painted in this order: the grey band at the back, then the species' means,
        // then the black mean of the stand on top.
        view["layer"] = {
            {{"transform", {total}},
             {"mark", {{"type", "area"}, {"color", "#888888"}, {"opacity", 0.3}}},
             {"encoding",
              {{"y",
                {{"field", std::string(k.prefix) + "_p05"},
                 {"type", "quantitative"},
                 {"title", Tr(c.french, k.axisEn, k.axisFr)}}},
               {"y2", {{"field", std::string(k.prefix) + "_p95"}}}}}},
            {{"transform", {{{"filter", "datum.species_number != 0"}}}},
             {"mark", {{"type", "line"}, {"strokeWidth", 1.2}, {"tooltip", true}}},
             {"encoding", {{"y", y}, {"color", SpeciesColour(c.french, c.names)}}}},
            {{"transform", {total}},
             {"mark", {{"type", "line"}, {"color", "black"}, {"strokeWidth", 2.5}, {"tooltip", true}}},
             {"encoding", {{"y", y}}}}};
        charts.push_back({"", k.kind, std::move(view)});
    }
}

}  // namespace

// Gives one entry per plot record, not per replicate. An entry describes the first replicate, the
// one RecordCharts then draws, and counts the others. If the plot table yields nothing, the
// entries are put together from the tables that have a record, a replicate and a year.
std::vector<ReportRecord> ReportRecords(sqlite3* db)
{
    // Every column but the keys may be missing from a CSV file written by hand.
    std::vector<ReportRecord> records;
    // The order matters: replicates of a record must follow each other, because only the last
    // entry is compared, and the lowest replicate must come first, because its values are the ones
    // kept.
    for (const json& r : Rows(db, "SELECT * FROM plot ORDER BY record, replicate")) {
        // value() with a null default copes with a missing column and an empty field alike:
        // neither is a number, so record and replicate fall back to 1.
        const json key = r.value("record", json());
        const json rep = r.value("replicate", json());
        const long long record = key.is_number() ? key.get<long long>() : 1;
        const long long replicate = rep.is_number() ? rep.get<long long>() : 1;
        // A further replicate only raises the count of the entry already made; its other columns
        // are not read.
        if (!records.empty() && records.back().record == record) {
            ++records.back().replicates;
            continue;
        }
        ReportRecord rec;
        rec.record = record;
        rec.replicate = replicate;
        // The column is tested through value() before r[...] reads it, since indexing a constant
        // JSON object by a key it lacks is not allowed. A field that fails its test keeps the
        // default of ReportRecord.
        if (r.value("plot_name", json()).is_string()) rec.plotName = r["plot_name"].get<std::string>();
        if (r.value("plot_number", json()).is_number()) rec.plotNumber = r["plot_number"].get<long long>();
        if (r.value("area_m2", json()).is_number()) rec.areaM2 = r["area_m2"].get<double>();
        if (r.value("years", json()).is_number()) rec.years = r["years"].get<long long>();
        if (r.value("note", json()).is_string()) rec.note = r["note"].get<std::string>();
        records.push_back(rec);
    }
    if (!records.empty()) return records;
    // Results written without the plot table (--tables): the records the other tables name,
    // over the years they cover.
    std::string years;
    for (const char* table :
         {"stand", "size_class", "tree", "climate", "light", "mortality", "regeneration"}) {
        if (!HasTable(db, table)) continue;
        // Joins one SELECT per existing table. Repeated rows do no harm, since only the minimum
        // and maximum per record are taken, so UNION ALL can skip the work of removing them.
        years +=
            std::string(years.empty() ? "" : " UNION ALL ") + "SELECT record, replicate, year FROM " + table;
    }
    // With none of these tables the query below would have an empty FROM clause.
    if (years.empty()) return records;
    for (const json& r : Rows(db, "SELECT record, min(replicate) AS replicate, max(year) AS years FROM (" +
                                      years + ") GROUP BY record ORDER BY record")) {
        // Only the number, the lowest replicate and the last year can be recovered this way. Name,
        // area and note keep their defaults, and the replicates are not counted.
        ReportRecord rec;
        rec.record = r["record"].is_number() ? r["record"].get<long long>() : 1;
        rec.replicate = r["replicate"].is_number() ? r["replicate"].get<long long>() : 1;
        rec.years = r["years"].is_number() ? r["years"].get<long long>() : 0;
        records.push_back(rec);
    }
    return records;
}

std::vector<ReportChart> RecordCharts(sqlite3* db, const ReportRecord& rec, bool french)
{
    // The species of the record, and those that any chart names, in the order of their numbers.
    SpeciesNames names;
    // Holds the SQL that lists the species found in the tables with species of their own. UNION
    // removes duplicates, so a species in both stand and tree is listed once.
    std::string present;
    for (const char* table : {"stand", "tree", "regeneration", "size_class"}) {
        if (!HasTable(db, table)) continue;
        present += std::string(present.empty() ? "" : " UNION ") + "SELECT species_number FROM " + table +
                   " WHERE record = ?1";
    }
    std::string catalogue =
        HasTable(db, "species") ? "SELECT species_number FROM species WHERE record = ?1" : "";
    // The species found in the tables are added to the catalogue, so one that the species table
    // lacks, or all of them when that table is missing, still has a place in the colour domain.
    if (!present.empty()) catalogue += (catalogue.empty() ? "" : " UNION ") + present;
    // The alias n is the subquery built in namesOf. That subquery supplies record as ?1 beside
    // species_number, because the expression looks up names by both columns.
    const std::string name = SpeciesName(db, french, "n");
    // Runs a list of species numbers through the name lookup and appends the names in the order of
    // their numbers. An empty list of numbers is no valid subquery and leaves `list` as it is.
    // Numbers of 0 and below are left out, as they are no species.
    const auto namesOf = [&](const std::string& numbers, json& list) {
        if (numbers.empty()) return;
        for (const json& r :
             Rows(db,
                  "SELECT " + name + " AS species FROM (SELECT ?1 AS record, species_number FROM (" +
                      numbers + ")) n WHERE n.species_number > 0 ORDER BY n.species_number",
                  {static_cast<double>(rec.record)})) {
            list.push_back(r["species"]);
        }
    };
    namesOf(catalogue, names.all);
    namesOf(present, names.shown);
    // `names` is copied into the context, so both lists must be complete before this line.
    Context c{db, rec, french, names, ""};
    // Charts of a single replicate say which one they show, such as "replicate 1 of 20".
    // EnsembleCharts does not use this subtitle, as it covers all of them.
    if (rec.replicates > 1) {
        c.sub = Tr(french, "replicate ", "répétition ") + std::to_string(rec.replicate) +
                Tr(french, " of ", " sur ") + std::to_string(rec.replicates);
    }

    std::vector<ReportChart> charts;
    // The calls set the order of the charts in the list. A table is tested here when the
    // function's own query takes it for granted; the other functions test their tables themselves,
    // as they can still draw one chart without the other or need more than one condition.
    SpeciesLegend(c, charts);
    EnsembleCharts(c, charts);
    if (HasTable(db, "stand")) StandCharts(c, charts);
    if (HasTable(db, "size_class")) DiameterChart(c, charts);
    CanopyCharts(c, charts);
    if (HasTable(db, "climate")) ClimateCharts(c, charts);
    WeatherCharts(c, charts);
    DeathAndBirthCharts(c, charts);
    if (HasTable(db, "tree")) MapChart(c, charts);
    // The functions leave the id empty and it is filled in here, once for all charts. The kinds
    // differ within a record and the number differs between records, so an id such as
    // "record-2-stems" is unique.
    for (ReportChart& chart : charts) chart.id = "record-" + std::to_string(rec.record) + "-" + chart.kind;
    return charts;
}
