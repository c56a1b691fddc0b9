// The charts of one plot record: stand development (basal area by species, stems), the
// diameter distribution and the map of the trees at the first, middle and last output year,
// leaf area and light, the weather (degree-days, drought, the year's temperature and
// precipitation, drawn or from a climate series), deaths and new stems per year,
// and the replicates' mean with its 5-95 % band when the results hold an ensemble.
#include "html_report/report_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "html_report/report_source.h"

namespace {

using nlohmann::json;

// Both texts are literals at every call, so the returned pointer stays valid. A caller that joins
// two results must make one a std::string first, since two char pointers cannot be added.
const char* Tr(bool french, const char* en, const char* fr) { return french ? fr : en; }

// Width of a chart over years, in px. BarYears divides by it too, so a new width can change how
// many years share one bar of the yearly counts.
constexpr int kWidth = 420;
constexpr int kHeight = 220;
constexpr int kCell = 240;  // side of one map or one diameter panel, px

// The display name of a species in the run's language (catalogue names join words with _).
std::string SpeciesName(sqlite3* db, bool french, const std::string& table)
{
    // Returns an SQL expression, not a name: it is pasted into a SELECT whose alias `table` must
    // have the columns record and species_number. The name falls back to the species' code when
    // the language's column is null or empty, then to the number when the catalogue has no row for
    // it, as in "species 12". Without a species table only the number is left.
    if (!HasTable(db, "species")) return "'species ' || " + table + ".species_number";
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
    // The format "d" prints a year as 1500, without a separator of thousands.
    json axis = {{"field", "year"},
                 {"type", "quantitative"},
                 {"title", Tr(french, "Year", "Année")},
                 {"axis", {{"format", "d"}}}};
    // The axis covers the whole run even when a table has rows for a few years only, so the charts
    // of a record line up; with nice off it ends exactly at the last year. A length of 0 means
    // unknown, and the data then set the domain.
    if (years > 0) axis["scale"] = {{"domain", {0, years}}, {"nice", false}};
    return axis;
}

// One panel per year, headed "Year 150".
json YearHeader(bool french)
{
    // labelExpr is a Vega expression, so the word keeps its own single quotes inside the string:
    // 'Year ' + datum.value gives "Year 150". The null title removes the field's name above the
    // panels.
    return {{"field", "year"},
            {"type", "ordinal"},
            {"title", nullptr},
            {"header",
             {{"labelExpr", std::string(Tr(french, "'Year '", "'Année '")) + " + datum.value"},
              {"labelFontSize", 12},
              {"labelFontWeight", "bold"}}}};
}

// 37 colours, one per species of the record in the order of their numbers, so that a species
// keeps its colour from chart to chart. Chosen one by one from the sRGB cube, each the farthest
// (CIEDE2000) from those before it and from the page's white and the black of the totals: any two
// are at least 16 apart (the test holds them to 15). A record with more species repeats them.
constexpr const char* kSpeciesColours[] = {
    "#1f77b4", "#e11e00", "#008700", "#f000f0", "#d29600", "#781e4b", "#694b00", "#00c3b4",
    "#b4e13c", "#ff96a5", "#0000e1", "#004b3c", "#b4b4ff", "#877878", "#2dc3ff", "#a5a587",
    "#4b4b69", "#f00069", "#781e0f", "#ff874b", "#5a8787", "#2df096", "#878700", "#9678b4",
    "#d2b4a5", "#a5693c", "#ff96ff", "#695aff", "#5a5a4b", "#962da5", "#2d4b00", "#004b69",
    "#f0d278", "#a5c3c3", "#694b4b", "#a5a5b4", "#69b45a"};

// Colour by species: `all` names every species of the record (the colours), `shown` those the
// record's charts hold (the legend, one chart of its own at the head of the record).
struct SpeciesNames {
    // In the order of the species numbers, as RecordCharts fills it. The position in this list
    // picks the colour, here and in the regeneration chart, so another order would recolour every
    // chart.
    json all = json::array();
    // Each species here is in `all` too, because RecordCharts joins these numbers to the
    // catalogue's before it fills `all`.
    json shown = json::array();
};

json SpeciesColour(bool french, const SpeciesNames& names)
{
    // Vega-Lite matches domain and range by position, so the range is made as long as the domain.
    // With 40 species, those at positions 37 to 39 take the colours 0 to 2 again.
    json range = json::array();
    for (size_t k = 0; k < names.all.size(); ++k)
        range.push_back(kSpeciesColours[k % std::size(kSpeciesColours)]);
    // The domain is every species of the record, not those of the one chart; otherwise a colour
    // would depend on which species happen to be in its rows. The legend is off because
    // SpeciesLegend draws one for the whole record.
    return {{"field", "species"},
            {"type", "nominal"},
            {"title", Tr(french, "Species", "Espèce")},
            {"scale", {{"domain", names.all}, {"range", range}}},
            {"legend", nullptr}};
}

json Titled(const std::string& title, const std::string& subtitle)
{
    // An object rather than a plain string, so that OneReplicate can still set
    // view["title"]["subtitle"] once the chart is built.
    json t = {{"text", title}, {"anchor", "start"}};
    if (!subtitle.empty()) t["subtitle"] = subtitle;
    return t;
}

json Chart(const std::string& title, const std::string& subtitle, json data)
{
    // The rows come by value: a function that draws two charts from the same rows passes a copy to
    // each, one that has finished with them moves them in.
    return {{"title", Titled(title, subtitle)},
            {"width", kWidth},
            {"height", kHeight},
            {"data", {{"values", std::move(data)}}}};
}

// The first, middle and last of a sorted list of years (fewer when the list is shorter).
std::vector<double> FirstMiddleLast(const json& rows)
{
    std::vector<double> years;
    // The rows must be distinct years in ascending order, as the queries of both callers give them
    // (SELECT DISTINCT with ORDER BY).
    for (const json& r : rows) years.push_back(r["year"].get<double>());
    if (years.size() <= 3) return years;
    // With n years the middle is index (n - 1) / 2: the fifth of ten, the second of four. From
    // four years on it is neither the first nor the last, so no year is returned twice.
    return {years.front(), years[(years.size() - 1) / 2], years.back()};
}

std::string YearList(const std::vector<double>& years)
{
    std::string list;
    // The years are doubles because they are also bound as query parameters. Without the cast,
    // to_string would write 150.000000 for 150.
    for (double y : years) list += (list.empty() ? "" : ", ") + std::to_string(static_cast<long long>(y));
    return list;
}

std::string InList(size_t n)
{
    // The placeholders start at ?3 because Context::key() fills ?1 and ?2: three years give "?3,
    // ?4, ?5". The caller must append the years to the key in the same order, and returns before
    // this point when there are none.
    std::string list;
    for (size_t i = 0; i < n; ++i) list += (i > 0 ? ", ?" : "?") + std::to_string(i + 3);
    return list;
}

// A text as a string literal of Vega's expressions.
std::string ExprString(const std::string& text)
{
    // A quote or a backslash within the text gets a backslash before it. The French subtitle of
    // the leaf-area chart holds "l'imprime", whose apostrophe would otherwise end the literal and
    // break the expression.
    std::string quoted = "'";
    for (char ch : text) {
        if (ch == '\'' || ch == '\\') quoted += '\\';
        quoted += ch;
    }
    return quoted + "'";
}

// What the chart functions of one record share, filled by RecordCharts before the first of them
// runs and only read by them. It neither owns nor closes `db`, and `rec` refers to the caller's
// record, so a Context must not outlive that call.
struct Context {
    sqlite3* db;
    const ReportRecord& rec;
    bool french;
    SpeciesNames names;
    // Must be complete before key() is called: its size decides, through choosing(), whether ?2
    // names one replicate or lets all of them through.
    json replicates = json::array();  // the record's replicates: a menu when there are several
    json cutYears = json::array();    // years of an intervention, as {"year": y}
    json ruleYears = json::array();   // years a management rule cut or planted, as {"year": y, "rule": names}
    bool choosing() const { return replicates.size() > 1; }
    // ?1 the record, ?2 the replicate shown (0: every replicate, the menu picks one).
    std::vector<double> key() const
    {
        return {static_cast<double>(rec.record), choosing() ? 0.0 : static_cast<double>(rec.replicate)};
    }
    // On a plot of 400 m² one stem stands for 10000 / 400 = 25 stems/ha. The axis titles of
    // DeathAndBirthCharts test the same areaM2 > 0 to name the unit, so the two conditions must
    // stay alike.
    double perHa() const { return rec.areaM2 > 0 ? 10000.0 / rec.areaM2 : 1.0; }  // 1: counts on the plot
};

// The rows of `alias`'s table for the record and the replicates its charts offer.
std::string Where(const std::string& alias)
{
    // With ?2 = 0 the bracket is true for every row; with ?2 = 3 only replicate 3 passes. The
    // leading space and the brackets let callers put WHERE right before it and more AND conditions
    // after it.
    return " " + alias + ".record = ?1 AND (?2 = 0 OR " + alias + ".replicate = ?2)";
}

// A chart of one replicate says which: with several replicates a menu under the chart picks it
// (the rows of every replicate are in the chart's data) and the subtitle follows the menu.
// `before` is the rest of the subtitle.
void OneReplicate(const Context& c, json& view, const std::string& before)
{
    // With one replicate the query has already kept its rows alone, so neither menu nor filter is
    // needed, and an empty `before` leaves the title without a subtitle.
    if (!c.choosing()) {
        if (!before.empty()) view["title"]["subtitle"] = before;
        return;
    }
    const std::string n = std::to_string(c.replicates.size());
    // Sets the whole list of parameters, so a view with a parameter of its own must not come
    // through here; EnsembleCharts, which has one, does not call this. The name `replicate` is the
    // one that the filter and the subtitle below read, and the chart's rows need a column of that
    // name.
    view["params"] = {{{"name", "replicate"},
                       {"value", c.rec.replicate},
                       {"bind",
                        {{"input", "select"},
                         {"options", c.replicates},
                         {"name", Tr(c.french, "Replicate ", "Répétition ")}}}}};
    json transform = view.value("transform", json::array());
    // The filter goes before the transforms already in the view, such as the impute of the stand
    // charts or the crown area of the map, so that these work on the rows of the chosen replicate
    // only.
    transform.insert(transform.begin(), json{{"filter", "datum.replicate == replicate"}});
    view["transform"] = std::move(transform);
    // An expression instead of a text, so that it is evaluated again when the menu changes. With
    // "years 0, 50, 100" before it and 20 replicates it reads "years 0, 50, 100; replicate 3 of
    // 20"; with nothing before it, "replicate 3 of 20".
    view["title"]["subtitle"] = {
        {"expr", ExprString(before + (before.empty() ? "" : "; ") + Tr(c.french, "replicate ", "répétition ")) +
                     " + replicate + " + ExprString(Tr(c.french, " of ", " sur ") + n)}};
}

// The years of an intervention as dashed rules over a chart of years, and those in which a
// management rule cut or planted as solid ones, naming the rules.
void MarkCuts(const Context& c, json& view)
{
    if (c.cutYears.empty() && c.ruleYears.empty()) return;
    // Rules can only be added to a list of layers. The mark, its encoding and its transforms
    // become the first layer, while title, size, data and parameters stay outside. The replicate
    // filter thus goes with the chart's own rows; the rules' rows have no replicate column. A view
    // that has layers already, as the ensemble's, is only added to.
    if (!view.contains("layer")) {
        json layer = json::object();
        for (const char* part : {"mark", "encoding", "transform"}) {
            if (!view.contains(part)) continue;
            layer[part] = std::move(view[part]);
            // A moved value leaves its key behind, so the key is removed; otherwise the view would
            // still have a mark beside its layers.
            view.erase(part);
        }
        view["layer"] = json::array({std::move(layer)});
    }
    const std::string what = Tr(c.french, "intervention", "intervention");
    // Each set of rules brings its own data in place of the chart's rows. An x without a y makes a
    // rule run over the whole height of the plot, and being added last it is drawn over the chart.
    if (!c.cutYears.empty()) {
        view["layer"].push_back(
            {{"data", {{"values", c.cutYears}}},
             {"mark", {{"type", "rule"}, {"color", "#333333"}, {"strokeDash", {4, 3}}, {"strokeWidth", 1.2}}},
             {"encoding",
              {{"x", {{"field", "year"}, {"type", "quantitative"}}},
               {"tooltip", {{{"field", "year"}, {"title", what}}}}}}});
    }
    // A layer apart from the interventions, since its rows also carry the names of the rules for
    // the tooltip. A year that is in both lists gets both lines.
    if (!c.ruleYears.empty()) {
        view["layer"].push_back(
            {{"data", {{"values", c.ruleYears}}},
             {"mark", {{"type", "rule"}, {"color", "#7b3294"}, {"strokeWidth", 1.4}, {"opacity", 0.8}}},
             {"encoding",
              {{"x", {{"field", "year"}, {"type", "quantitative"}}},
               {"tooltip",
                {{{"field", "year"}, {"title", Tr(c.french, "Year", "Année")}},
                 {{"field", "rule"}, {"title", Tr(c.french, "Management rule", "Règle d'aménagement")}}}}}}});
    }
}

// The species of the record's charts with their colours, four to a row.
void SpeciesLegend(const Context& c, std::vector<ReportChart>& charts)
{
    constexpr int kColumns = 4;
    constexpr int kColumnWidth = 230;
    constexpr int kRowHeight = 18;
    json rows = json::array();
    // Species k stands in column k % 4 of line k / 4, as a centre in pixels: the sixth, k = 5, is
    // at px = 1 * 230 + 8 = 238 and py = 1 * 18 + 9 = 27.
    for (size_t k = 0; k < c.names.shown.size(); ++k) {
        rows.push_back({{"species", c.names.shown[k]},
                        {"px", static_cast<int>(k % kColumns) * kColumnWidth + 8},
                        {"py", static_cast<int>(k / kColumns) * kRowHeight + kRowHeight / 2}});
    }
    if (rows.empty()) return;
    // Rounded up to full lines: 9 species need (9 + 3) / 4 = 3 lines, 54 px. It has to be worked
    // out here, before the rows are moved into the view.
    const int height = static_cast<int>((rows.size() + kColumns - 1) / kColumns) * kRowHeight;
    // With a null scale the values are used as pixels as they stand, and y grows downwards, so the
    // species read from the top left, line by line.
    const json x = {{"field", "px"}, {"type", "quantitative"}, {"scale", nullptr}};
    const json y = {{"field", "py"}, {"type", "quantitative"}, {"scale", nullptr}};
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

void StandCharts(const Context& c, std::vector<ReportChart>& charts)
{
    // One query serves both charts below: the rows stay const and each chart takes a copy. They
    // must be complete for every replicate on offer, since the page filters them itself and cannot
    // query again.
    const json rows = Rows(c.db,
                           "SELECT s.replicate, s.year, s.species_number, " + SpeciesName(c.db, c.french, "s") +
                               " AS species, s.basal_area_m2_per_ha, s.stems_per_ha FROM stand s"
                               " WHERE" + Where("s") + " ORDER BY s.replicate, s.year, s.species_number",
                           c.key());
    if (rows.empty()) return;
    // `field` must be a column of the query above; the same name is imputed and drawn.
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
        json view = Chart(Tr(c.french, k.en, k.fr), "", rows);
        // Stacked areas need a value for each species in each year. In a year without a row for a
        // species, the area would run straight from the year before to the year after; impute puts
        // a 0 there, within each replicate. species_number is in the grouping so that the added
        // rows have it too, for the stacking order below.
        view["transform"] = {{{"impute", k.field},
                              {"key", "year"},
                              {"groupby", {"replicate", "species", "species_number"}},
                              {"value", 0}}};
        view["mark"] = {{"type", "area"}, {"tooltip", true}};
        // Stacking by species number keeps the layers in the order of the legend and the same in
        // both charts, instead of by name, which differs between the languages.
        view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                            {"y",
                             {{"field", k.field},
                              {"type", "quantitative"},
                              {"stack", "zero"},
                              {"title", Tr(c.french, k.axisEn, k.axisFr)}}},
                            {"color", SpeciesColour(c.french, c.names)},
                            {"order", {{"field", "species_number"}, {"type", "quantitative"}}}};
        OneReplicate(c, view, "");
        // After OneReplicate, so that the transforms it has just completed move into the chart's
        // layer together.
        MarkCuts(c, view);
        charts.push_back({"", k.kind, std::move(view)});
    }
}

// The diameter distribution as a density: stems/ha per cm of class width, so that a narrow
// class is not drawn as a sliver of a wide one; the class bounds on the axis.
void DiameterChart(const Context& c, std::vector<ReportChart>& charts)
{
    // Only years with stems in some class count, so the first, middle and last are picked among
    // years that have bars to show.
    const json yearRows = Rows(c.db,
                               "SELECT DISTINCT z.year FROM size_class z WHERE" + Where("z") +
                                   " AND z.stems_per_ha > 0 ORDER BY z.year",
                               c.key());
    const std::vector<double> years = FirstMiddleLast(yearRows);
    if (years.empty()) return;
    // The key first, then the years: the order that the placeholders ?1, ?2 and, from InList, ?3
    // onwards expect.
    std::vector<double> params = c.key();
    params.insert(params.end(), years.begin(), years.end());
    json rows = Rows(c.db,
                     "SELECT z.replicate, z.year, z.species_number, " + SpeciesName(c.db, c.french, "z") +
                         " AS species, z.dbh_min_cm, z.dbh_max_cm, z.stems_per_ha FROM size_class z"
                         " WHERE" + Where("z") + " AND z.stems_per_ha > 0 AND z.year IN (" +
                         InList(years.size()) + ") ORDER BY z.replicate, z.year, z.dbh_min_cm, z.species_number",
                     params);
    // The open top class is drawn as wide as the highest closed class.
    double width = 0;
    // Lower bound of the highest closed class found so far. It starts under zero so that a class
    // beginning at 0 counts as well.
    double below = -1;
    std::vector<double> bounds;
    for (const json& r : rows) {
        const double lo = r["dbh_min_cm"].get<double>();
        bounds.push_back(lo);
        if (r["dbh_max_cm"].is_number()) {
            bounds.push_back(r["dbh_max_cm"].get<double>());
            if (lo > below) {
                below = lo;
                width = r["dbh_max_cm"].get<double>() - lo;
            }
        }
    }
    // Without a closed class among the rows the open one is drawn 10 cm wide. This also keeps the
    // divisor of the density below above zero.
    if (!(width > 0)) width = 10;
    const auto cm = [](double v) {
        // Tenths of a centimetre as "12.5", or "12" when whole.
        const long tenths = std::lround(v * 10);
        std::string text = std::to_string(tenths / 10);
        if (tenths % 10 != 0) {
            text += '.';
            text += static_cast<char>('0' + std::labs(tenths % 10));
        }
        return text;
    };
    // A second pass, because the width for the open class is known only once all rows are read. It
    // gives each row its class label and its density: 30 stems/ha in the class from 10 to 20 cm
    // become 30 / 10 = 3 per cm.
    for (json& r : rows) {
        const double lo = r["dbh_min_cm"].get<double>();
        std::string label = cm(lo);
        if (r["dbh_max_cm"].is_number()) {
            label += "–" + cm(r["dbh_max_cm"].get<double>()) + " cm";
        } else {
            // If the highest closed class is 40 to 50 cm, an open class from 50 cm gets 60 as its
            // upper bound. The bound serves the drawing and the density; the label still says "≥
            // 50 cm".
            r["dbh_max_cm"] = lo + width;
            bounds.push_back(lo + width);
            label = "≥ " + label + " cm";
        }
        r["class"] = label;
        r["stems_per_ha_per_cm"] = r["stems_per_ha"].get<double>() / (r["dbh_max_cm"].get<double>() - lo);
    }
    // unique removes equal neighbours only, hence the sort before it. Most bounds come many times,
    // once per species, year and replicate and from the classes on both sides.
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // Bounds closer than the labels can stand (0.5 and 1 cm) keep the lower one only.
    std::vector<double> ticks;
    // The distance is taken from the last tick kept, not from the last bound: of 0.5, 1, 5 and 10
    // the ticks are 0.5, 5 and 10, since 1 lies only 0.5 above the first.
    for (double b : bounds) {
        if (ticks.empty() || b - ticks.back() >= 3) ticks.push_back(b);
    }
    // Not made by Chart: with one panel per year, width and height are those of a single panel.
    // "binned" on x, with x2 as the other side, tells Vega-Lite that the rows hold the bounds of
    // each bar, so it makes no classes of its own.
    json view = {
        {"title",
         Titled(Tr(c.french, "Diameter distribution", "Distribution des diamètres"), "")},
        {"data", {{"values", std::move(rows)}}},
        {"width", kCell},
        {"height", 200},
        {"mark", {{"type", "bar"}, {"tooltip", true}, {"stroke", "white"}, {"strokeWidth", 0.3}}},
        {"encoding",
         {{"column", YearHeader(c.french)},
          {"x",
           {{"field", "dbh_min_cm"},
            {"type", "quantitative"},
            {"bin", "binned"},
            {"axis",
             {{"values", ticks},
              {"labelAngle", 0},
              {"labelExpr", c.french ? "replace('' + datum.value, '.', ',')" : "'' + datum.value"}}},
            {"title",
             Tr(c.french, "Diameter at breast height (cm), class bounds",
                "Diamètre à hauteur de poitrine (cm), bornes des classes")}}},
          {"x2", {{"field", "dbh_max_cm"}}},
          {"y",
           {{"field", "stems_per_ha_per_cm"},
            {"type", "quantitative"},
            {"stack", "zero"},
            {"title", Tr(c.french, "Stems/ha per cm of class width", "Tiges/ha par cm de largeur de classe")}}},
          {"color", SpeciesColour(c.french, c.names)},
          {"order", {{"field", "species_number"}, {"type", "quantitative"}}},
          {"tooltip",
           {{{"field", "species"}, {"title", Tr(c.french, "species", "espèce")}},
            {{"field", "class"}, {"title", Tr(c.french, "diameter class", "classe de diamètre")}},
            {{"field", "stems_per_ha"}, {"title", Tr(c.french, "stems/ha", "tiges/ha")}, {"format", ".1f"}},
            {{"field", "stems_per_ha_per_cm"},
             {"title", Tr(c.french, "stems/ha per cm", "tiges/ha par cm")},
             {"format", ".2f"}}}}}}};
    OneReplicate(c, view, Tr(c.french, "years ", "années ") + YearList(years));
    charts.push_back({"", "diameters", std::move(view)});
}

void MapChart(const Context& c, std::vector<ReportChart>& charts)
{
    const json yearRows =
        Rows(c.db, "SELECT DISTINCT t.year FROM tree t WHERE" + Where("t") + " ORDER BY t.year", c.key());
    const std::vector<double> years = FirstMiddleLast(yearRows);
    if (years.empty()) return;
    std::vector<double> params = c.key();
    params.insert(params.end(), years.begin(), years.end());
    // Widest crowns first within a year: circles are drawn in the order of the rows, so the small
    // crowns come out on top of the large ones instead of vanishing under them.
    const json rows = Rows(c.db,
                           "SELECT t.replicate, t.year, t.tree_id, t.species_number, " +
                               SpeciesName(c.db, c.french, "t") +
                               " AS species, t.dbh_cm, t.height_m, t.crown_width_m, t.x_m, t.y_m FROM tree t"
                               " WHERE" + Where("t") + " AND t.year IN (" + InList(years.size()) +
                               ") ORDER BY t.replicate, t.year, t.crown_width_m DESC, t.tree_id",
                           params);
    // The plot is drawn to scale: its side, and each crown as a circle of its width, cut at the
    // plot's edge.
    double side = std::sqrt(c.rec.areaM2);
    // A tree whose coordinate lies beyond the side widens the map, so that its centre is not cut
    // off. Without a known area the side starts at 0 and the coordinates alone set it. The trees
    // of all chosen years and replicates count, which gives every panel the same scale.
    for (const json& r : rows) {
        if (r["x_m"].is_number()) side = std::max(side, r["x_m"].get<double>());
        if (r["y_m"].is_number()) side = std::max(side, r["y_m"].get<double>());
    }
    // Reached with neither an area nor a positive coordinate; the scale below divides by the side.
    if (!(side > 0)) side = 1;
    // Vega measures a circle by its area in square pixels, so the crown's width is turned into
    // one. On a side of 20 m the scale is 240 / 20 = 12 px per metre; a crown 5 m wide is 60 px
    // across, an area of PI / 4 * 3600, about 2827. The null scale of `size` then uses that number
    // unchanged.
    const double pxPerM = kCell / side;
    const std::string area = "PI / 4 * pow(datum.crown_width_m * " + std::to_string(pxPerM) + ", 2)";
    // Shared by x and y, and both are kCell long, so a metre has one length in both directions.
    // nice must stay off: a domain rounded up would no longer fit pxPerM, and the crowns would be
    // too large for the map.
    const json metres = {{"domain", {0, side}}, {"nice", false}, {"zero", true}};
    json view = {
        {"title",
         Titled(Tr(c.french, "Map of the plot: crowns to scale", "Carte de la placette : cimes à l'échelle"), "")},
        {"data", {{"values", rows}}},
        {"transform", {{{"calculate", area}, {"as", "crown_px2"}}}},
        {"width", kCell},
        {"height", kCell},
        {"mark",
         {{"type", "circle"}, {"opacity", 0.65}, {"stroke", "#333333"}, {"strokeWidth", 0.4}, {"clip", true}}},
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
    OneReplicate(c, view, Tr(c.french, "years ", "années ") + YearList(years));
    charts.push_back({"", "map", std::move(view)});
}

// A line over the years of one value per year.
json LineChart(const Context& c, const std::string& title, const std::string& axis, const std::string& field,
               json rows, const std::string& subtitle = "")
{
    // The subtitle is left to OneReplicate. The limit for the points below grows with the
    // replicates because the data hold the rows of all of them: with 10 replicates, points are
    // drawn for fewer than 400 rows, which is 40 years each.
    json view = Chart(title, "", std::move(rows));
    // Points mark the years when they are few (the traced years of the light profile).
    view["mark"] = {{"type", "line"},
                    {"point", view["data"]["values"].size() < 40 * std::max<size_t>(1, c.replicates.size())},
                    {"tooltip", true}};
    view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                        {"y", {{"field", field}, {"type", "quantitative"}, {"title", axis}}}};
    // Needs the column replicate in the rows besides year and `field`, as soon as the record has
    // several replicates.
    OneReplicate(c, view, subtitle);
    return view;
}

void CanopyCharts(const Context& c, std::vector<ReportChart>& charts)
{
    // This function tests its two tables itself, because a result may hold one without the other;
    // each gives its own chart.
    if (HasTable(c.db, "canopy")) {
        json rows = Rows(c.db,
                         "SELECT k.replicate, k.year, k.leaf_area_index FROM canopy k WHERE" + Where("k") +
                             " ORDER BY k.replicate, k.year",
                         c.key());
        if (!rows.empty()) {
            json view = LineChart(c, Tr(c.french, "Leaf-area index", "Indice de surface foliaire"),
                                  Tr(c.french, "Leaf-area index of the light profile (m²/m²)",
                                     "Indice de surface foliaire du profil de lumière (m²/m²)"),
                                  "leaf_area_index", std::move(rows),
                                  Tr(c.french, "the stand's value, as Print.txt prints it",
                                     "la valeur du peuplement, comme Print.txt l'imprime"));
            MarkCuts(c, view);
            charts.push_back({"", "leaf_area", std::move(view)});
        }
    }
    // The inner query runs for each replicate and year and finds the lowest layer whose light is
    // not negative; the outer one takes the light of that layer. With -1 in layers 1 and 2 and
    // 0.08 in layer 3, layer 3 is the ground and 0.08 is drawn.
    if (HasTable(c.db, "light")) {
        // The ground is the lowest layer of the profile above it (lower layers are marked
        // by a negative light).
        json rows =
            Rows(c.db,
                 "SELECT l.replicate, l.year, l.available_light, l.leaf_area_index_above FROM light l"
                 " WHERE" + Where("l") + " AND l.layer = (SELECT min(m.layer) FROM light m"
                 " WHERE m.record = l.record AND m.replicate = l.replicate AND m.year = l.year"
                 " AND m.available_light >= 0) ORDER BY l.replicate, l.year",
                 c.key());
        if (!rows.empty()) {
            charts.push_back({"", "ground_light",
                              LineChart(c, Tr(c.french, "Light at the ground", "Lumière au sol"),
                                        Tr(c.french, "Light at the ground (proportion of full sun)",
                                           "Lumière au sol (fraction du plein soleil)"),
                                        "available_light", std::move(rows),
                                        Tr(c.french, "traced in the log years only (logint)",
                                           "relevée les années du journal seulement (logint)"))});
        }
    }
}

void ClimateCharts(const Context& c, std::vector<ReportChart>& charts)
{
    // Read once for both charts: the rows are const, so each LineChart gets a copy of them and
    // drops nothing the other needs.
    const json rows = Rows(c.db,
                           "SELECT k.replicate, k.year, k.degree_days, k.drought_index FROM climate k WHERE" +
                               Where("k") + " ORDER BY k.replicate, k.year",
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
    // A table without the column source would make a query that names it fail, so the columns are
    // looked up first. When it is missing, every year gets the label `drawn`.
    const bool sourced = !Rows(c.db, "SELECT 1 FROM pragma_table_info('climate_month') WHERE name = 'source'").empty();
    // These two texts are put between single quotes in the SQL and also form the domain of the
    // colours. They must therefore be the same in both places and hold no single quote, in either
    // language.
    const std::string drawn = Tr(c.french, "drawn from the normals", "tiré des normales");
    const std::string given = Tr(c.french, "from the climate series", "de la série climatique");
    // The comparison is 1 or 0 for each month, so the sum counts the months from a series: a
    // single one is enough to mark the year as `given`, and only a sum of 0 leaves it as `drawn`.
    const std::string source = sourced ? "CASE WHEN sum(source = 'series') > 0 THEN '" + given + "' ELSE '" + drawn + "' END"
                                       : "'" + drawn + "'";
    // max with two arguments is SQLite's function of one row, not the aggregate: a negative month
    // counts as 0 in the year's total. The grouping makes one row per replicate and year out of
    // the months.
    json rows = Rows(c.db,
                     "SELECT replicate, year, avg(temperature_c) AS temperature_c, sum(max(precipitation_cm, 0)) AS "
                     "precipitation_cm, " + source + " AS source FROM climate_month m"
                     " WHERE" + Where("m") + " GROUP BY replicate, year ORDER BY replicate, year",
                     c.key());
    if (rows.empty()) return;
    // Both labels are always in the domain, so a source keeps its colour in a run that has only
    // one of them.
    const json colour = {{"field", "source"},
                         {"type", "nominal"},
                         {"title", Tr(c.french, "Months", "Mois")},
                         {"scale", {{"domain", {drawn, given}}, {"range", {"#9c9ede", "#e45756"}}}},
                         {"legend", {{"orient", "bottom"}}}};
    // Only the points take the colour. On the line it would make one line per source, each jumping
    // over the years of the other; so the line is plain grey and joins all years. The rows are
    // copied, as the function is called twice. The y axis need not start at 0, which lets small
    // differences between years show.
    const auto view = [&](const char* title, const char* axis, const char* field) {
        json v = Chart(title, "", rows);
        v["layer"] = {{{"mark", {{"type", "line"}, {"color", "#bab0ac"}}}},
                      {{"mark", {{"type", "point"}, {"filled", true}, {"size", 14}, {"tooltip", true}}},
                       {"encoding", {{"color", colour}}}}};
        v["encoding"] = {{"x", YearAxis(c.french, c.rec.years)},
                         {"y", {{"field", field}, {"type", "quantitative"}, {"title", axis}, {"scale", {{"zero", false}}}}}};
        OneReplicate(c, v, "");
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

// Years per bar of the yearly counts: 1, 2, 5, 10, ... so that each bar is at least 4 px wide.
long long BarYears(long long years)
{
    // The first step whose bar is wide enough: over 200 years one year has 420 / 200 = 2.1 px, two
    // have 4.2, so p is 2. An unknown length of 0 counts as one year, which avoids a division by
    // zero and gives p = 1.
    for (long long p : {1LL, 2LL, 5LL, 10LL, 20LL, 50LL}) {
        if (static_cast<double>(kWidth) * static_cast<double>(p) / static_cast<double>(std::max(1LL, years)) >= 4)
            return p;
    }
    // Taken for runs of more than 420 * 50 / 4 = 5250 years.
    return 100;
}

// SQL of the first year of the bar that holds `year` (years from 1).
std::string BarStart(long long p, const std::string& year)
{
    // Rests on the integer division of SQL: with p = 5, year 7 gives (7 - 1) / 5 = 1, then 1 * 5 +
    // 1 = 6, so the years 6 to 10 share the bar that starts at 6. The result goes into both the
    // SELECT and, by position, the GROUP BY.
    return p == 1 ? year : "((" + year + " - 1) / " + std::to_string(p) + ") * " + std::to_string(p) + " + 1";
}

// Bars of stems per year, stacked by `colour`; a bar of several years shows their yearly mean.
json YearlyBars(const Context& c, const std::string& title, const std::string& axis, json rows, json colour,
                long long p)
{
    // `year` is here the first year of a bar, from BarStart with the same p. The end is the start
    // of the next bar, so bars touch: with p = 5 the bar from 6 ends at 11.
    for (json& r : rows) r["year_end"] = r["year"].get<long long>() + p;
    json view = Chart(title, "", std::move(rows));
    view["mark"] = {{"type", "bar"}, {"tooltip", true}};
    json x = YearAxis(c.french, c.rec.years);
    // The rows hold both sides of each bar, year and year_end, so Vega-Lite must not group them
    // again.
    x["bin"] = "binned";
    view["encoding"] = {
        {"x", x},
        {"x2", {{"field", "year_end"}}},
        {"y", {{"field", "stems_per_ha"}, {"type", "quantitative"}, {"stack", "zero"}, {"title", axis}}},
        {"color", std::move(colour)}};
    // Only names the mean: stems_per_ha must have been divided by p already, as the queries of
    // DeathAndBirthCharts do.
    OneReplicate(c, view,
                 p == 1 ? "" : Tr(c.french, "each bar: the mean of ", "chaque barre : la moyenne de ") + std::to_string(p) +
                                   Tr(c.french, " years", " ans"));
    MarkCuts(c, view);
    return view;
}

void DeathAndBirthCharts(const Context& c, std::vector<ReportChart>& charts)
{
    std::vector<double> params = c.key();
    // ?3 in every query of this function; the record and the replicate stay ?1 and ?2, as Where
    // needs them.
    params.push_back(c.perHa());
    const long long p = BarYears(c.rec.years);
    // Turns the stems on the plot summed over a bar into a yearly rate. On 400 m² with p = 2, a
    // sum of 3 gives 3 * 25 / 2.0 = 37.5 stems/ha a year. The ".0" keeps the division in real
    // numbers.
    const std::string per = " * ?3 / " + std::to_string(p) + ".0";
    // The three causes are written into the SQL between single quotes and are the domain of the
    // colours further down, so they must hold no single quote and be the same text in both places.
    const std::string stress = Tr(c.french, "stress", "stress");
    const std::string chance = Tr(c.french, "chance", "hasard");
    const std::string cut = Tr(c.french, "cut", "coupe");
    std::string deaths;
    // Stress and chance are two columns of one table but have to be rows of their own to be
    // stacked, hence one SELECT for each. HAVING drops the bars with no dead stem, so they make no
    // empty entries.
    if (HasTable(c.db, "mortality")) {
        deaths = "SELECT m.replicate, " + BarStart(p, "m.year") + " AS year, '" + stress +
                 "' AS cause, sum(m.dead_stress_per_plot)" + per + " AS stems_per_ha FROM mortality m WHERE" +
                 Where("m") + " GROUP BY 1, 2 HAVING sum(m.dead_stress_per_plot) > 0 UNION ALL SELECT m.replicate, " +
                 BarStart(p, "m.year") + ", '" + chance + "', sum(m.dead_chance_per_plot)" + per +
                 " FROM mortality m WHERE" + Where("m") + " GROUP BY 1, 2 HAVING sum(m.dead_chance_per_plot) > 0";
    }
    // Trees cut by the interventions and by the management rules are deaths of their own cause
    // (the rules' stems per ha back to the plot's, when its area is known).
    std::string cuts;
    // Gathers the cut stems as a count on the plot, from one or both tables; the conversion to
    // stems/ha follows for the two together.
    if (HasTable(c.db, "thinning")) {
        cuts = "SELECT t.replicate, t.year, t.removed_stems_per_plot AS n FROM thinning t WHERE" + Where("t");
    }
    // This table counts per hectare while `per` starts from stems on the plot, so ?4 converts
    // back: 50 stems/ha on 400 m² are 50 * 0.04 = 2 stems. That needs the area, and without one
    // the rules' cuts are left out. ?4 is bound only here, together with the SQL that uses it.
    if (HasTable(c.db, "management") && c.rec.areaM2 > 0) {
        cuts += (cuts.empty() ? "" : " UNION ALL ") +
                std::string("SELECT m.replicate, m.year, m.stems_removed_per_ha * ?4 FROM management m WHERE") + Where("m");
        params.push_back(c.rec.areaM2 / 10000);
    }
    if (!cuts.empty()) {
        // The interventions and the rules are summed in one outer query, so a bar with both has a
        // single row for the cause `cut`.
        deaths += (deaths.empty() ? "" : " UNION ALL ") + std::string("SELECT x.replicate, ") + BarStart(p, "x.year") +
                  ", '" + cut + "', sum(x.n)" + per + " FROM (" + cuts + ") x GROUP BY 1, 2 HAVING sum(x.n) > 0";
    }
    if (!deaths.empty()) {
        json rows = Rows(c.db, "SELECT * FROM (" + deaths + ") ORDER BY 1, 2, 3", params);
        if (!rows.empty()) {
            // All three causes stay in the domain even if one has no rows, so that each keeps its
            // colour from record to record.
            const json colour = {
                {"field", "cause"},
                {"type", "nominal"},
                {"title", Tr(c.french, "Cause of death", "Cause de mort")},
                {"scale", {{"domain", {stress, chance, cut}}, {"range", {"#b2182b", "#878787", "#e69f00"}}}}};
            charts.push_back(
                {"", "mortality",
                 YearlyBars(c, Tr(c.french, "Deaths and cuts per year", "Morts et coupes par année"),
                            c.rec.areaM2 > 0
                                ? Tr(c.french, "Dead or cut stems (stems/ha/year)", "Tiges mortes ou coupées (tiges/ha/an)")
                                : Tr(c.french, "Dead or cut stems (stems on the plot/year)",
                                     "Tiges mortes ou coupées (tiges sur la placette/an)"),
                            std::move(rows), colour, p)});
        }
    }
    if (HasTable(c.db, "regeneration")) {
        // The species that gave most new stems by their name, the others together.
        constexpr int kTop = 5;
        // Asks for one species more than kTop: the sixth row is never drawn by name, its presence
        // tells that there are more than five. Equal sums are ordered by species number, so the
        // choice does not change from one call to the next.
        const json top = Rows(c.db,
                              "SELECT r.species_number, " + SpeciesName(c.db, c.french, "r") +
                                  " AS species FROM regeneration r WHERE" + Where("r") +
                                  " GROUP BY r.species_number HAVING sum(r.new_stems_per_plot) > 0"
                                  " ORDER BY sum(r.new_stems_per_plot) DESC, r.species_number LIMIT " +
                                  std::to_string(kTop + 1),
                              c.key());
        const std::string others = Tr(c.french, "other species", "autres espèces");
        std::string numbers;
        json domain = json::array();
        json range = json::array();
        for (size_t k = 0; k < top.size(); ++k) {
            // Six species are all named; of more, the five first.
            if (top.size() > static_cast<size_t>(kTop) && k == static_cast<size_t>(kTop)) break;
            // Numbers rather than names go into the SQL list, so nothing needs quoting there.
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(top[k]["species_number"].get<long long>());
            domain.push_back(top[k]["species"]);
            // The colour follows the position in names.all, as in SpeciesColour, not the rank in
            // this chart, so a species looks the same here as in the other charts. Position 40
            // takes colour 40 % 37 = 3.
            const auto at = std::find(c.names.all.begin(), c.names.all.end(), top[k]["species"]);
            range.push_back(kSpeciesColours[static_cast<size_t>(at - c.names.all.begin()) % std::size(kSpeciesColours)]);
        }
        const bool grouped = top.size() > static_cast<size_t>(kTop);
        if (grouped) {
            // Added after the named species to both lists at once, since domain and range are
            // matched by position.
            domain.push_back(others);
            range.push_back("#b0b0b0");
        }
        // The grouping by the third column uses this expression, so all species outside the list
        // fall into one row per bar and their stems are summed. Without a rest each species simply
        // has its name.
        const std::string group = grouped ? "CASE WHEN r.species_number IN (" + numbers + ") THEN " +
                                                SpeciesName(c.db, c.french, "r") + " ELSE '" + others + "' END"
                                          : SpeciesName(c.db, c.french, "r");
        json rows = Rows(c.db,
                         "SELECT r.replicate, " + BarStart(p, "r.year") + " AS year, " + group +
                             " AS species, sum(r.new_stems_per_plot)" + per +
                             " AS stems_per_ha FROM regeneration r WHERE" + Where("r") +
                             " AND r.new_stems_per_plot > 0 GROUP BY 1, 2, 3 ORDER BY 1, 2, 3",
                         params);
        if (!rows.empty()) {
            // Has a legend of its own, unlike the other species charts: its grey group is not in
            // the legend at the head of the record.
            const json colour = {{"field", "species"},
                                 {"type", "nominal"},
                                 {"title", Tr(c.french, "Species", "Espèce")},
                                 {"scale", {{"domain", domain}, {"range", range}}},
                                 {"legend", {{"orient", "bottom"}, {"columns", 3}}}};
            charts.push_back({"", "regeneration",
                              YearlyBars(c, Tr(c.french, "New stems per year", "Nouvelles tiges par année"),
                                         c.rec.areaM2 > 0 ? Tr(c.french, "New stems (stems/ha/year)",
                                                               "Nouvelles tiges (tiges/ha/an)")
                                                          : Tr(c.french, "New stems (stems on the plot/year)",
                                                               "Nouvelles tiges (tiges sur la placette/an)"),
                                         std::move(rows), colour, p)});
        }
    }
}

void EnsembleCharts(const Context& c, std::vector<ReportChart>& charts)
{
    if (!HasTable(c.db, "ensemble_stand")) return;
    // The name of the rows with species number 0. It is written into the SQL, heads the menu and
    // is its starting value, so one text must serve all three, without a single quote.
    const std::string all = Tr(c.french, "all species", "toutes les espèces");
    // Only the record is bound: these rows are already means and percentiles over the replicates,
    // so neither Where nor OneReplicate has a part here.
    const json rows =
        Rows(c.db,
             "SELECT e.year, e.species_number, e.replicates, CASE WHEN e.species_number = 0 THEN '" + all +
                 "' ELSE " + SpeciesName(c.db, c.french, "e") +
                 " END AS species, e.basal_area_m2_per_ha_mean, e.basal_area_m2_per_ha_p05,"
                 " e.basal_area_m2_per_ha_p95, e.stems_per_ha_mean, e.stems_per_ha_p05, e.stems_per_ha_p95"
                 " FROM ensemble_stand e WHERE e.record = ?1 ORDER BY e.year, e.species_number",
             {static_cast<double>(c.rec.record)});
    // The rows repeat each species once per year. The menu takes each name at its first
    // appearance, after the entry for all species, and the largest number of replicates found goes
    // into the title.
    long long replicates = 0;
    json choices = json::array({all});
    for (const json& r : rows) {
        if (r["replicates"].is_number()) replicates = std::max(replicates, r["replicates"].get<long long>());
        if (r["species_number"] != 0 && std::find(choices.begin(), choices.end(), r["species"]) == choices.end())
            choices.push_back(r["species"]);
    }
    // One replicate has no spread to show, so a band needs at least two.
    if (rows.empty() || replicates < 2) return;
    const std::string over = Tr(c.french, " over ", " sur ") + std::to_string(replicates) +
                             Tr(c.french, " replicates", " répétitions");
    const std::string band = Tr(c.french,
                                "mean (black) and 5–95 % band of the species chosen below (all species: the stand), "
                                "and the mean of each species",
                                "moyenne (noir) et bande de 5 à 95 % de l'espèce choisie sous le graphique (toutes "
                                "les espèces : le peuplement), et la moyenne de chaque espèce");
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
        // The column names are put together from the prefix: basal_area_m2_per_ha gives _mean,
        // _p05 and _p95. A new kind needs all three in the query above.
        const std::string mean = std::string(k.prefix) + "_mean";
        const json y = {
            {"field", mean}, {"type", "quantitative"}, {"title", Tr(c.french, k.axisEn, k.axisFr)}};
        // Shared by the band and the black line, so both follow the menu together. band_species is
        // the parameter set below and holds a display name, not a number.
        const json chosen = {{"filter", "datum.species == band_species"}};
        json view = Chart(Tr(c.french, k.en, k.fr) + over, band, rows);
        view["params"] = {{{"name", "band_species"},
                           {"value", all},
                           {"bind",
                            {{"input", "select"},
                             {"options", choices},
                             {"name", Tr(c.french, "Band of ", "Bande de ")}}}}};
        view["encoding"] = {{"x", YearAxis(c.french, c.rec.years)}};
        // Layers are drawn in this order: the grey band at the back, then the coloured mean of
        // each species, without the total, then the black mean of the chosen one in front. They
        // share the x of the encoding above.
        view["layer"] = {
            {{"transform", {chosen}},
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
            {{"transform", {chosen}},
             {"mark", {{"type", "line"}, {"color", "black"}, {"strokeWidth", 2.5}, {"tooltip", true}}},
             {"encoding", {{"y", y}}}}};
        // The view has its layers already, so the rules are only added on top of them.
        MarkCuts(c, view);
        charts.push_back({"", k.kind, std::move(view)});
    }
}

}  // namespace

// A view of a constant array that lives as long as the program, so callers may keep it.
std::span<const char* const> SpeciesColours() { return kSpeciesColours; }

std::string ReportSpeciesName(sqlite3* db, bool french, const std::string& table)
{
    // Opens the function of the unnamed namespace to other sources. The result is SQL for a query
    // with the alias `table`, not a name to print.
    return SpeciesName(db, french, table);
}

std::string ReportStatus(const std::string& status, bool french)
{
    // The stored words are the English ones. One that the list below does not know comes back
    // unchanged in French as well.
    if (!french) return status;
    if (status == "completed") return "terminée";
    if (status == "running") return "en cours";
    if (status == "interrupted") return "interrompue";
    if (status == "failed") return "échouée";
    return status;
}

std::string ReportNumber(double value, int decimals, bool french)
{
    char text[64];
    // At most 63 characters are kept. No separator of thousands is written, so turning every point
    // into a comma is enough for French: 1234.56 with one decimal gives "1234.6" or "1234,6".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (french) std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

namespace {

// The intervention records applied, one row per year and record (the replicates' means).
void InterventionTable(sqlite3* db, const ReportRecord& rec, bool french, std::vector<ReportTable>& tables)
{
    if (!HasTable(db, "thinning")) return;
    // The same factor as Context::perHa(), with 1 for an unknown area; the heading of the stems
    // column below switches its unit on the same test.
    const double perHa = rec.areaM2 > 0 ? 10000.0 / rec.areaM2 : 1.0;
    // One group is one intervention as it was specified, so the replicates that applied it fall
    // together and are averaged. Sorting by the lowest rowid keeps the interventions of a year in
    // the order they were written. The column order needs its quotes because the word is an SQL
    // keyword.
    const json rows = Rows(db,
                           "SELECT t.year, " + SpeciesName(db, french, "t") +
                               " AS species, t.mode, t.\"order\" AS descending, t.basal_area_to_remove_pct AS pct,"
                               " t.dbh_min_cm, t.dbh_max_cm, count(*) AS replicates,"
                               " avg(t.removed_stems_per_plot) * ?2 AS stems, avg(t.removed_basal_area_m2_per_ha) AS ba"
                               " FROM thinning t WHERE t.record = ?1 GROUP BY t.year, t.species_number, t.mode,"
                               " t.\"order\", t.basal_area_to_remove_pct, t.dbh_min_cm, t.dbh_max_cm"
                               " ORDER BY t.year, min(t.rowid)",
                           {static_cast<double>(rec.record), perHa});
    if (rows.empty()) return;
    // A null or a text counts as 0, so a gap in a table does not stop the report when the value is
    // read as a number.
    const auto number = [](const json& v) { return v.is_number() ? v.get<double>() : 0.0; };
    ReportTable t;
    t.id = "record-" + std::to_string(rec.record) + "-interventions";
    t.numbersFrom = 4;
    t.title = Tr(french, "Interventions", "Interventions");
    t.head = {Tr(french, "Year", "Année"), Tr(french, "Species", "Espèce"), Tr(french, "Rule", "Règle"),
              rec.areaM2 > 0 ? Tr(french, "Stems removed (stems/ha)", "Tiges enlevées (tiges/ha)")
                             : Tr(french, "Stems removed (on the plot)", "Tiges enlevées (sur la placette)"),
              Tr(french, "Basal area removed (m²/ha)", "Surface terrière enlevée (m²/ha)")};
    long long replicates = 0;
    for (const json& r : rows) {
        // Anything but a number becomes -1 and ends in the last branch, with the order of the tree
        // list. For mode 2 the finished text reads "30 % of the basal area, diameters 10.0 to 25.0
        // cm, largest first".
        const long long mode = r["mode"].is_number() ? r["mode"].get<long long>() : -1;
        std::string rule = ReportNumber(number(r["pct"]), 0, french) +
                           Tr(french, " % of the basal area, ", " % de la surface terrière, ");
        if (mode == 0) {
            rule += Tr(french, "smallest first", "les plus petits d'abord");
        } else if (mode == 1) {
            rule += Tr(french, "largest first", "les plus gros d'abord");
        } else if (mode == 2) {
            rule += Tr(french, "diameters ", "diamètres de ") + ReportNumber(number(r["dbh_min_cm"]), 1, french) +
                    Tr(french, " to ", " à ") + ReportNumber(number(r["dbh_max_cm"]), 1, french) + " cm, " +
                    (number(r["descending"]) == 1 ? Tr(french, "largest first", "les plus gros d'abord")
                                                  : Tr(french, "smallest first", "les plus petits d'abord"));
        } else {
            rule += Tr(french, "in the order of the tree list", "dans l'ordre de la liste d'arbres");
        }
        replicates = std::max(replicates, r["replicates"].get<long long>());
        // The cells must follow the order of t.head above: year, species, rule, stems, basal area.
        t.rows.push_back({std::to_string(r["year"].get<long long>()), r["species"].get<std::string>(), rule,
                          ReportNumber(number(r["stems"]), 1, french), ReportNumber(number(r["ba"]), 2, french)});
    }
    // Written only when some line is a mean of several rows; with one replicate the figures are
    // its own.
    if (replicates > 1) {
        t.note = Tr(french, "Stems and basal area removed: the mean of the ", "Tiges et surface terrière enlevées : la moyenne des ") +
                 std::to_string(replicates) + Tr(french, " replicates.", " répétitions.");
    }
    tables.push_back(std::move(t));
}

// The applications of the management rules, one row per year and rule in the order applied:
// what they removed and planted and the value of their condition (the replicates' means, and
// in how many replicates the rule applied that year, when there are several).
void ManagementTable(sqlite3* db, const ReportRecord& rec, bool french, std::vector<ReportTable>& tables)
{
    if (!HasTable(db, "management")) return;
    // Removed and planted stems are stored per hectare here, so no area is needed, unlike in
    // InterventionTable. avg skips nulls; a condition that is null in every replicate stays null
    // and is printed as "-" below.
    const json rows = Rows(db,
                           "SELECT m.year, m.rule, count(*) AS replicates, avg(m.stems_removed_per_ha) AS stems,"
                           " avg(m.basal_area_removed_m2_per_ha) AS ba, avg(m.stems_planted_per_ha) AS planted,"
                           " avg(m.condition_value) AS condition FROM management m WHERE m.record = ?1"
                           " GROUP BY m.year, m.rule ORDER BY m.year, min(m.rowid)",
                           {static_cast<double>(rec.record)});
    if (rows.empty()) return;
    const auto number = [](const json& v) { return v.is_number() ? v.get<double>() : 0.0; };
    const bool several = rec.replicates > 1;
    ReportTable t;
    t.id = "record-" + std::to_string(rec.record) + "-management";
    t.numbersFrom = 3;
    t.title = Tr(french, "Management rules applied", "Règles d'aménagement appliquées");
    t.head = {Tr(french, "Year", "Année"), Tr(french, "Rule", "Règle"),
              Tr(french, "Stems removed (stems/ha)", "Tiges enlevées (tiges/ha)"),
              Tr(french, "Basal area removed (m²/ha)", "Surface terrière enlevée (m²/ha)"),
              Tr(french, "Stems planted (stems/ha)", "Tiges plantées (tiges/ha)"),
              Tr(french, "Condition value", "Valeur de la condition")};
    // The heading and each row get this extra cell under the same condition; the two must stay
    // together or the columns would not match.
    if (several) t.head.push_back(Tr(french, "Replicates", "Répétitions"));
    for (const json& r : rows) {
        std::vector<std::string> row = {std::to_string(r["year"].get<long long>()),
                                        r["rule"].is_string() ? r["rule"].get<std::string>() : "",
                                        ReportNumber(number(r["stems"]), 1, french),
                                        ReportNumber(number(r["ba"]), 2, french),
                                        ReportNumber(number(r["planted"]), 1, french),
                                        r["condition"].is_number() ? ReportNumber(number(r["condition"]), 2, french) : "-"};
        if (several) {
            // Reads "3 of 20": the rows found for this rule and year against all replicates of the
            // record.
            row.push_back(std::to_string(r["replicates"].get<long long>()) + Tr(french, " of ", " sur ") +
                          std::to_string(rec.replicates));
        }
        t.rows.push_back(std::move(row));
    }
    t.note = Tr(french, "Every application of a rule, also those that removed and planted nothing",
                "Chaque application d'une règle, même celles qui n'ont rien enlevé ni planté") +
             std::string(several ? Tr(french, "; removed, planted and condition: the mean of the replicates in which "
                                              "the rule applied that year.",
                                      " ; enlevé, planté et condition : la moyenne des répétitions où la règle "
                                      "s'est appliquée cette année-là.")
                                 : ".");
    tables.push_back(std::move(t));
}

}  // namespace

std::vector<ReportTable> RecordTables(sqlite3* db, const ReportRecord& rec, bool french)
{
    std::vector<ReportTable> tables;
    // Each function adds one table, or nothing when its source is missing or has no row for the
    // record, so the result may be empty.
    InterventionTable(db, rec, french, tables);
    ManagementTable(db, rec, french, tables);
    return tables;
}

std::vector<ReportRecord> ReportRecords(sqlite3* db)
{
    // Every column but the keys may be missing from a CSV file written by hand.
    std::vector<ReportRecord> records;
    // Sorted by record, then replicate, so the rows of one record are neighbours and its lowest
    // replicate comes first. That one supplies the name, area, length and note; the others only
    // raise the count. Replicates 1, 2 and 3 thus give one entry, of replicate 1.
    for (const json& r : Rows(db, "SELECT * FROM plot ORDER BY record, replicate")) {
        // value() gives a null when the column is missing, which fails the test for a number, so
        // the key becomes 1: a table without keys is read as one record with one replicate.
        const json key = r.value("record", json());
        const json rep = r.value("replicate", json());
        const long long record = key.is_number() ? key.get<long long>() : 1;
        const long long replicate = rep.is_number() ? rep.get<long long>() : 1;
        if (!records.empty() && records.back().record == record) {
            ++records.back().replicates;
            continue;
        }
        ReportRecord rec;
        rec.record = record;
        rec.replicate = replicate;
        // The test with value() must come first: reading a missing key of a const object with []
        // is undefined. A column that is missing or of another type leaves the member at its
        // default.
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
        // UNION ALL may repeat the same keys from table to table; that does no harm, since the
        // query below takes only the lowest replicate and the highest year of each record.
        years +=
            std::string(years.empty() ? "" : " UNION ALL ") + "SELECT record, replicate, year FROM " + table;
    }
    if (years.empty()) return records;
    for (const json& r : Rows(db, "SELECT record, min(replicate) AS replicate, max(year) AS years FROM (" +
                                      years + ") GROUP BY record ORDER BY record")) {
        // Area, name and note keep their defaults, as no other table is asked for them. The lowest
        // replicate is the one the charts will show, because RecordCharts offers a menu only with
        // a plot table.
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
    std::string present;
    // The tables from which the charts draw species by name. UNION, unlike UNION ALL, keeps each
    // number once, so no species comes twice in the legend.
    for (const char* table : {"stand", "tree", "regeneration", "size_class"}) {
        if (!HasTable(db, table)) continue;
        present += std::string(present.empty() ? "" : " UNION ") + "SELECT species_number FROM " + table +
                   " WHERE record = ?1";
    }
    std::string catalogue =
        HasTable(db, "species") ? "SELECT species_number FROM species WHERE record = ?1" : "";
    // Adds the species found in the results to the catalogue's, so that one the catalogue lacks
    // still gets a colour. Without a catalogue these are all there is.
    if (!present.empty()) catalogue += (catalogue.empty() ? "" : " UNION ") + present;
    const std::string name = SpeciesName(db, french, "n");
    // The wrapping query gives the alias n the two columns that SpeciesName reads, with the record
    // taken from the parameter. The order by number fixes the colours; numbers of 0 or less are
    // left out.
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
    // Takes a copy of the names, so both lists have to be filled before this line.
    Context c{db, rec, french, names};
    if (HasTable(db, "plot")) {
        for (const json& r : Rows(db, "SELECT DISTINCT replicate FROM plot WHERE record = ?1 ORDER BY replicate",
                                  {static_cast<double>(rec.record)})) {
            if (r["replicate"].is_number()) c.replicates.push_back(r["replicate"]);
        }
    }
    // Results without a plot table still get one replicate here, so the list is never empty
    // afterwards. The queries below use c.key(), which depends on its size, and therefore have to
    // come after this line.
    if (c.replicates.empty()) c.replicates.push_back(rec.replicate);
    // Reads the years once for all charts of the record; MarkCuts then draws them where it is
    // called.
    if (HasTable(db, "thinning")) {
        for (const json& r : Rows(db, "SELECT DISTINCT t.year FROM thinning t WHERE" + Where("t") + " ORDER BY t.year",
                                  c.key()))
            c.cutYears.push_back({{"year", r["year"]}});
    }
    // Only applications that removed or planted something are marked on the charts, whereas
    // ManagementTable lists the others as well.
    if (HasTable(db, "management")) {
        // The rules of each year in the order applied, each once.
        for (const json& r : Rows(db,
                                  "SELECT m.year, m.rule FROM management m WHERE" + Where("m") +
                                      " AND (m.stems_removed_per_ha > 0 OR m.stems_planted_per_ha > 0)"
                                      " GROUP BY m.year, m.rule ORDER BY m.year, min(m.rowid)",
                                  c.key())) {
            const std::string rule = r["rule"].is_string() ? r["rule"].get<std::string>() : "";
            // The rows are sorted by year, so comparing with the last entry is enough to find the
            // same year. Two rules applied in year 40 become one entry with the names joined by a
            // comma, and so one line on the chart.
            if (!c.ruleYears.empty() && c.ruleYears.back()["year"] == r["year"]) {
                c.ruleYears.back()["rule"] = c.ruleYears.back()["rule"].get<std::string>() + ", " + rule;
            } else {
                c.ruleYears.push_back({{"year", r["year"]}, {"rule", rule}});
            }
        }
    }

    // The order of these calls is the order of the charts in the result, from the legend to the
    // map. The functions called without a condition look for their tables themselves; the others
    // query at once and rely on the test here.
    std::vector<ReportChart> charts;
    SpeciesLegend(c, charts);
    EnsembleCharts(c, charts);
    if (HasTable(db, "stand")) StandCharts(c, charts);
    if (HasTable(db, "size_class")) DiameterChart(c, charts);
    CanopyCharts(c, charts);
    if (HasTable(db, "climate")) ClimateCharts(c, charts);
    WeatherCharts(c, charts);
    DeathAndBirthCharts(c, charts);
    if (HasTable(db, "tree")) MapChart(c, charts);
    // Makes ids such as "record-2-stems". They stay distinct because each kind is added at most
    // once per record; a new chart needs a kind of its own.
    for (ReportChart& chart : charts) chart.id = "record-" + std::to_string(rec.record) + "-" + chart.kind;
    return charts;
}
