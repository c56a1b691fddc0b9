// `quarn report`: the CSV reader behind CSV results, the choice of charts from the tables a
// result holds, the page's escaping and language, the embedded chart libraries, and the rule
// that an existing file is replaced only when it is an earlier page.
#include "html_report/report.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <tuple>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/sha256.h"
#include "html_report/report_assets.h"
#include "html_report/report_charts.h"
#include "html_report/report_page.h"
#include "html_report/report_source.h"
#include "support/test_support.h"

namespace {

// A result of one record on 400 m2 with two species over 20 years, every table filled.
const char* kResultSql = R"(
CREATE TABLE run (run_file TEXT, language TEXT, status TEXT, replicates INTEGER);
INSERT INTO run VALUES ('two.run', 'en', 'completed', 1);
CREATE TABLE plot (record INTEGER, replicate INTEGER, plot_name TEXT, plot_number INTEGER, area_m2 REAL,
                   years INTEGER, output_interval_years INTEGER, note TEXT);
INSERT INTO plot VALUES (1, 1, 'Small</script><b>', 7, 400, 20, 10, 'a note');
CREATE TABLE species (record INTEGER, species_number INTEGER, code TEXT, name_en TEXT, name_fr TEXT);
INSERT INTO species VALUES (1, 1, 'ERS', 'Sugar_maple', 'Erable_à_sucre'), (1, 2, 'HEG', 'Beech', 'Hêtre');
CREATE TABLE stand (record INTEGER, replicate INTEGER, year INTEGER, species_number INTEGER, stems_per_ha REAL,
                    basal_area_m2_per_ha REAL, biomass_kg_per_ha REAL, leaf_area_m2_per_plot REAL,
                    relative_importance_pct REAL);
INSERT INTO stand VALUES (1, 1, 0, 1, 500, 10, 1, 800, 0.5), (1, 1, 10, 1, 450, 12, 1, 900, 0.6),
                         (1, 1, 10, 2, 100, 2, 1, 100, 0.4), (1, 1, 20, 1, 400, 14, 1, 950, 0.7);
CREATE TABLE canopy (record INTEGER, replicate INTEGER, year INTEGER, leaf_area_index REAL);
INSERT INTO canopy VALUES (1, 1, 0, 1.75), (1, 1, 10, 2.0), (1, 1, 20, 2.25);
CREATE TABLE size_class (record INTEGER, replicate INTEGER, year INTEGER, species_number INTEGER,
                         dbh_min_cm REAL, dbh_max_cm REAL, stems_per_ha REAL);
INSERT INTO size_class VALUES (1, 1, 0, 1, 0, 5, 300), (1, 1, 0, 1, 70, NULL, 25), (1, 1, 20, 2, 5, 10, 50);
CREATE TABLE tree (record INTEGER, replicate INTEGER, year INTEGER, tree_id INTEGER, species_number INTEGER,
                   dbh_cm REAL, height_m REAL, crown_base_m REAL, crown_width_m REAL, leaf_area_m2 REAL,
                   biomass_kg REAL, x_m REAL, y_m REAL);
INSERT INTO tree VALUES (1, 1, 0, 1, 1, 12, 10, 4, 3, 20, 50, 5, 5), (1, 1, 20, 1, 1, 15, 12, 5, 4, 25, 70, 5, 5);
CREATE TABLE climate (record INTEGER, replicate INTEGER, year INTEGER, degree_days REAL, drought_index REAL);
INSERT INTO climate VALUES (1, 1, 1, 2000, 0.1), (1, 1, 2, 1900, 0.2);
CREATE TABLE light (record INTEGER, replicate INTEGER, year INTEGER, layer INTEGER, height_m REAL,
                    leaf_area_index_above REAL, available_light REAL);
INSERT INTO light VALUES (1, 1, 0, 1, -99, 3, -99), (1, 1, 0, 2, 0.2, 2.5, 0.1), (1, 1, 0, 3, 0.4, 2.4, 0.12);
CREATE TABLE mortality (record INTEGER, replicate INTEGER, year INTEGER, species_number INTEGER,
                        dead_stress_per_plot INTEGER, dead_chance_per_plot INTEGER);
INSERT INTO mortality VALUES (1, 1, 3, 1, 2, 0), (1, 1, 4, 2, 0, 1);
CREATE TABLE regeneration (record INTEGER, replicate INTEGER, year INTEGER, species_number INTEGER,
                           stems_drawn INTEGER, new_stems_per_plot INTEGER);
INSERT INTO regeneration VALUES (1, 1, 5, 2, 3, 3);
CREATE TABLE thinning (record INTEGER, replicate INTEGER, year INTEGER, species_number INTEGER, mode INTEGER,
                       "order" INTEGER, basal_area_to_remove_pct INTEGER, dbh_min_cm REAL, dbh_max_cm REAL,
                       removed_stems_per_plot INTEGER, removed_basal_area_m2_per_ha REAL);
INSERT INTO thinning VALUES (1, 1, 10, 1, 2, 1, 30, 20, 100, 4, 1.5), (1, 1, 10, 2, 0, 0, 50, 0, 0, 0, 0);
CREATE TABLE climate_month (record INTEGER, replicate INTEGER, year INTEGER, month INTEGER, temperature_c REAL,
                            precipitation_cm REAL, source TEXT);
INSERT INTO climate_month VALUES (1, 1, 1, 1, -10, 8, 'drawn'), (1, 1, 1, 7, 20, -1, 'drawn'),
                                 (1, 1, 2, 1, -8, 6, 'series'), (1, 1, 2, 7, 22, 9, 'drawn');
)";

// Writes a results database to a scratch directory and returns its path. `extraSql` runs after the
// fixture in the same call, so a test can update, drop or add to tables that are already filled.
// SQL that fails is reported as a test failure with SQLite's message, and the path is returned all
// the same.
std::string MakeResult(const std::string& extraSql = "")
{
    const std::string path = MakeScratchDir() + "/results.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The two scripts go to SQLite as one string, and sqlite3_exec stops at the first statement
    // that fails. EXPECT is used rather than ASSERT because an ASSERT needs a function returning
    // void.
    EXPECT_EQ(sqlite3_exec(db, (std::string(kResultSql) + extraSql).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    // Closed before the path is returned, so that the command under test opens the database itself
    // and no handle is left open here.
    sqlite3_close(db);
    return path;
}

// What one run of the command leaves behind: its exit status and the whole text of its two
// streams, so that tests can compare messages exactly.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the command in this process on a single result, passed through `options.result`;
// `Scenarios` passes a list through `options.results` instead. With `force` left false, an
// existing file that is not an earlier page is refused.
Outcome Report(const std::string& result, const std::string& output, bool force = false)
{
    ReportOptions options;
    options.result = result;
    options.output = output;
    options.force = force;
    std::ostringstream out;
    std::ostringstream err;
    const int status = ReportCommand(options, out, err);
    return {status, out.str(), err.str()};
}

// The kinds of chart the page holds (data-chart of each chart's element).
std::set<std::string> ChartKinds(const std::string& page)
{
    // A set, so a kind drawn for several records counts once and the order on the page does not
    // matter.
    std::set<std::string> kinds;
    // The expression is a named object because the iterator keeps a pointer to it; a temporary
    // would be gone before the first step of the loop.
    const std::regex chart("data-chart=\"([a-z_]+)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), chart), end; it != end; ++it)
        kinds.insert((*it)[1]);
    return kinds;
}

// The page's data: the charts' views, the data sets they share, the names each view uses.
nlohmann::json PageJson(const std::string& page)
{
    // The page must hold this element. The JSON runs from just after the tag to the next closing
    // script tag, which works only because the page keeps that sequence out of its data; otherwise
    // the text would be cut short and the parse would throw.
    const std::string tag = "id=\"report-views\">";
    const size_t start = page.find(tag) + tag.size();
    return nlohmann::json::parse(page.substr(start, page.find("</script>", start) - start));
}

// The charts' Vega-Lite views, by element id, each data set in its place as the page's script
// puts it.
nlohmann::json ViewsJson(const std::string& page)
{
    const nlohmann::json all = PageJson(page);
    // A copy, because the resolving below rewrites the specifications while it still reads the
    // data sets out of `all`.
    nlohmann::json views = all.at("views");
    // Puts the rows back into one specification and then into each of its layers. The lambda
    // receives itself as `self`, since a lambda cannot call itself by its own name.
    const auto resolve = [&](nlohmann::json& spec, const auto& self) -> void {
        if (spec.contains("data") && spec["data"].contains("name")) {
            // A data set is stored as a list of field names and rows of bare values. Fields
            // ["leaf_area_index", "year"] with the row [2.0, 10] become {"leaf_area_index": 2.0,
            // "year": 10}. `at` throws if a set is not there or a row is shorter than the fields.
            const nlohmann::json& set = all.at("datasets").at(spec["data"]["name"].get<std::string>());
            nlohmann::json rows = nlohmann::json::array();
            for (const nlohmann::json& values : set.at("rows")) {
                nlohmann::json row = nlohmann::json::object();
                for (size_t k = 0; k < set.at("fields").size(); ++k) row[set["fields"][k].get<std::string>()] = values.at(k);
                rows.push_back(std::move(row));
            }
            // The reference by name gives way to inline values, the form that `DataOf` reads.
            spec["data"] = {{"values", std::move(rows)}};
        }
        // A layer can carry data of its own, as the marks of the intervention years do, so the
        // layers are resolved too and not only the view around them.
        if (spec.contains("layer"))
            for (nlohmann::json& layer : spec["layer"]) self(layer, self);
    };
    for (auto& [id, view] : views.items()) resolve(view, resolve);
    return views;
}

// The rows a chart draws.
nlohmann::json DataOf(const nlohmann::json& view) { return view.at("data").at("values"); }

// The views as JSON text, their rows in place.
std::string ViewsOf(const std::string& page) { return ViewsJson(page).dump(); }

// The element of the views as the page holds it.
std::string ViewsElement(const std::string& page)
{
    // The returned text begins at the attribute, after the tag's own opening bracket, so a '<'
    // found in it belongs to the data.
    const size_t start = page.find("id=\"report-views\">");
    const size_t end = page.find("</script>", start);
    return page.substr(start, end - start);
}

}  // namespace

TEST(ReportCsv, ReadsQuotedFieldsAndTypesEachValue)
{
    // One file covers the cases that splitting on commas and line ends would get wrong: a comma, a
    // doubled quote and a line break inside quotes, CRLF beside plain LF, an exponent, and fields
    // with nothing in them.
    const std::string file =
        WriteScratchFile("plot.csv",
                         "record,plot_name,area_m2,note\r\n1,\"Hill, north\",400.5,\"said "
                         "\"\"dry\"\"\"\r\n2,Flat,1e3,\"two\nlines\"\n3,,7,\n");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    LoadCsvTable(db, file, "plot");
    // SQLite's typeof shows how each value was stored. The JSON comparison alone would not, since
    // 1 and 1.0 compare equal there.
    const nlohmann::json rows =
        Rows(db,
             "SELECT record, typeof(record) AS t1, plot_name, area_m2, typeof(area_m2) AS t2,"
             " note FROM plot ORDER BY record");
    sqlite3_close(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["t1"], "integer");
    EXPECT_EQ(rows[0]["plot_name"], "Hill, north");
    EXPECT_EQ(rows[0]["area_m2"], 400.5);
    EXPECT_EQ(rows[0]["t2"], "real");
    EXPECT_EQ(rows[0]["note"], "said \"dry\"");
    EXPECT_EQ(rows[1]["area_m2"], 1000.0);
    EXPECT_EQ(rows[1]["note"], "two\nlines");
    // A field with nothing between its commas is loaded as NULL and not as an empty text; the last
    // field of the row, after the trailing comma, is treated the same way.
    EXPECT_TRUE(rows[2]["plot_name"].is_null());
    EXPECT_EQ(rows[2]["area_m2"], 7);
    EXPECT_TRUE(rows[2]["note"].is_null());
}

TEST(ReportCsv, NamesTheFileAndLineOfAMalformedRecord)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a,b\n1,2\n3\n", ", line 3: 1 fields where the header names 2"},
        {"a,b\n1,\"2\n3,4\n", ", line 2: a quoted field is never closed"},
        {"a,b\n\"1\"x,2\n", ", line 2, field 1: text after the closing quote of a quoted field"},
        {"a,,c\n", ", line 1, field 2: an empty column name"},
        {"", ": no header row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = WriteScratchFile("bad.csv", c.text);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        try {
            LoadCsvTable(db, file, "bad");
            // ADD_FAILURE does not leave the function, so the database is still closed and the
            // remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            // The message starts with the path of the file, so the table holds only what follows
            // it.
            EXPECT_EQ(std::string(e.what()), file + c.message);
        }
        sqlite3_close(db);
    }
}

// Takes the fixture from database to page and checks the chart list, the escaping and the numbers
// behind the charts whose data are worked out rather than copied.
TEST(ReportPage, DrawsEveryChartOfAFullResultAndEscapesItsText)
{
    const std::string result = MakeResult();
    const std::string page = MakeScratchDir() + "/report.html";
    const Outcome o = Report(result, page);
    ASSERT_EQ(o.status, 0) << o.err;
    // The summary counts the 13 kinds listed below; the fixture holds one record, so each kind is
    // drawn once.
    EXPECT_EQ(o.out, "quarn report: " + page + ": 1 plot records, 13 charts\n");
    const std::string html = ReadFileText(page);
    EXPECT_EQ(ChartKinds(html), (std::set<std::string>{"species", "basal_area", "stems", "diameters",
                                                       "leaf_area", "ground_light", "degree_days", "drought",
                                                       "temperature", "precipitation", "mortality",
                                                       "regeneration", "map"}));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // page begins with the line by which the command later recognises its own pages.
    EXPECT_EQ(html.rfind(kReportFirstLine, 0), 0u);
    // Text of the results never closes an element of the page.
    EXPECT_NE(html.find("<h2>Record 1: Small&lt;/script&gt;&lt;b&gt; (plot 7, 400 m², 20 years)</h2>"),
              std::string::npos);
    // The plot name holds a closing script tag on purpose. Inside the data no '<' may stay as it
    // is; a raw closing tag would end the element early, which the parse in `ViewsJson` would then
    // reject.
    EXPECT_EQ(ViewsElement(html).find('<', 1), std::string::npos);
    const std::string views = ViewsOf(html);
    // The species table stores the name with an underscore, which the page shows as a space.
    EXPECT_NE(views.find("\"Sugar maple\""), std::string::npos);
    const nlohmann::json v = ViewsJson(html);
    // The ground is the lowest layer with light; the leaf-area index is the stand's, as the
    // canopy table holds it (not the trees' leaf area over the plot, 2.5 in year 10).
    EXPECT_EQ(DataOf(v["record-1-ground_light"])[0]["available_light"], 0.1);
    const nlohmann::json lai = DataOf(v["record-1-leaf_area"]);
    // ASSERT rather than EXPECT, because the lines below index into the rows.
    ASSERT_EQ(lai.size(), 3u);
    EXPECT_EQ(lai[1]["year"], 10);
    // The stand table has 900 and 100 m2 of leaves in year 10, and 1000 over 400 m2 would be 2.5.
    // A value of 2.0 can only come from the canopy table.
    EXPECT_EQ(lai[1]["leaf_area_index"], 2.0);
    // The map draws each crown to scale (240 px for the 20 m side of 400 m2), cut at the plot's
    // edge, and names the tree.
    EXPECT_EQ(v["record-1-map"]["transform"][0]["calculate"], "PI / 4 * pow(datum.crown_width_m * 12.000000, 2)");
    // The expression checked above is the area of a circle in square pixels: a crown 3 m wide is
    // 36 px across, about 1018 square pixels. Clipping keeps the crowns of trees near the edge
    // from spilling over the axes.
    EXPECT_EQ(v["record-1-map"]["mark"]["clip"], true);
    EXPECT_NE(views.find("{\"field\":\"tree_id\",\"title\":\"tree\"}"), std::string::npos);
    // The diameter classes as stems/ha per cm of their width, the open top class as wide as the
    // highest closed class; the bounds of the classes on the axis.
    const nlohmann::json classes = DataOf(v["record-1-diameters"]);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0]["stems_per_ha_per_cm"], 60.0);  // 300 stems/ha over 0-5 cm
    // The class has NULL as its upper bound in the table, and its label therefore names only the
    // lower one.
    EXPECT_EQ(classes[1]["class"], "≥ 70 cm");
    // The highest closed class, 5 to 10 cm, is 5 cm wide, so the open class is drawn from 70 to 75
    // and its 25 stems/ha become 25 / 5 = 5 per cm.
    EXPECT_EQ(classes[1]["dbh_max_cm"], 75.0);
    EXPECT_EQ(classes[1]["stems_per_ha_per_cm"], 5.0);
    EXPECT_EQ(classes[2]["class"], "5–10 cm");
    // Each bound appears once, in rising order, including the 75 that was worked out for the open
    // class. The gap between 10 and 70 stays on the axis as a gap.
    EXPECT_EQ(v["record-1-diameters"]["encoding"]["x"]["axis"]["values"], nlohmann::json({0, 5, 10, 70, 75}));
}

// The interventions: their years marked on the stand charts, the trees cut counted as deaths of
// their own cause, and a table of each record of the intervention file that applied.
TEST(ReportPage, ShowsTheInterventions)
{
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(MakeResult(), page).status, 0);
    const std::string html = ReadFileText(page);
    const nlohmann::json v = ViewsJson(html);
    for (const char* chart : {"record-1-basal_area", "record-1-stems", "record-1-leaf_area", "record-1-mortality"}) {
        SCOPED_TRACE(chart);
        const nlohmann::json& layers = v[chart]["layer"];
        // The first layer is the chart itself and the second the marks of the interventions.
        // Without a management table there is no third one.
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[1]["mark"]["type"], "rule");
        // Two rows of the thinning table fall in year 10, one for each species, but the year is
        // marked once.
        EXPECT_EQ(layers[1]["data"]["values"], nlohmann::json::parse(R"([{"year": 10}])"));
    }
    // Deaths per year: 2 of stress in year 3, 1 by chance in year 4, 4 cut in year 10 (25 per
    // tree on 400 m2).
    std::set<std::tuple<long long, std::string, double>> deaths;
    // Each row goes into the set, so a row with zero deaths, or a cause that should not be there,
    // would make the comparison fail.
    for (const nlohmann::json& r : DataOf(v["record-1-mortality"]))
        deaths.insert({r["year"].get<long long>(), r["cause"].get<std::string>(), r["stems_per_ha"].get<double>()});
    EXPECT_EQ(deaths, (std::set<std::tuple<long long, std::string, double>>{
                          {3, "stress", 50}, {4, "chance", 25}, {10, "cut", 100}}));
    // The row with mode 2 and order 1 names its diameter range and "largest first"; the row with
    // mode 0 and order 0 names no range and reads "smallest first". The Beech row is listed
    // although it removed nothing. The 4 stems on 400 m2 are shown as 100 per ha.
    EXPECT_NE(html.find("<table class=\"data\" id=\"record-1-interventions\">\n<tr><th>Year</th><th>Species</th>"
                        "<th>Rule</th><th>Stems removed (stems/ha)</th><th>Basal area removed (m²/ha)</th></tr>\n"
                        "<tr><td>10</td><td>Sugar maple</td><td>30 % of the basal area, diameters 20.0 to 100.0 cm, "
                        "largest first</td><td class=\"n\">100.0</td><td class=\"n\">1.50</td></tr>\n"
                        "<tr><td>10</td><td>Beech</td><td>50 % of the basal area, smallest first</td><td class=\"n\">0.0</td>"
                        "<td class=\"n\">0.00</td></tr>\n</table>"),
              std::string::npos);
}

// The management rules' applications: solid marks naming the rules in the years they cut or
// planted, their cuts among the deaths, and the table of every application (the replicates'
// means, and in how many each applied, when there are several).
TEST(ReportPage, ShowsTheManagementRulesApplied)
{
    // The four rows cover a cut, an application that changed nothing (year 12), a planting, and a
    // cut with a condition value whose rule name holds markup. Two rules share year 15.
    const std::string rows = R"(
CREATE TABLE management (record INTEGER, replicate INTEGER, year INTEGER, rule TEXT, stems_removed_per_ha REAL,
                         basal_area_removed_m2_per_ha REAL, stems_planted_per_ha REAL, condition_value REAL);
INSERT INTO management VALUES (1, 1, 10, 'thin', 100, 1.5, 0, NULL), (1, 1, 12, 'thin', 0, 0, 0, NULL),
                              (1, 1, 15, 'plant', 0, 0, 250, NULL), (1, 1, 15, 'trigger <b>', 50, 0.75, 0, 21.5);
)";
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(MakeResult(rows), page).status, 0);
    const std::string html = ReadFileText(page);
    const nlohmann::json v = ViewsJson(html);
    for (const char* chart : {"record-1-basal_area", "record-1-stems", "record-1-leaf_area", "record-1-mortality"}) {
        SCOPED_TRACE(chart);
        const nlohmann::json& layers = v[chart]["layer"];
        // Chart, interventions, then rules: the later checks rely on this order of the layers.
        ASSERT_EQ(layers.size(), 3u);
        EXPECT_EQ(layers[1]["data"]["values"], nlohmann::json::parse(R"([{"year": 10}])"));  // the intervention
        EXPECT_EQ(layers[2]["mark"]["type"], "rule");
        // Year 12 has no mark, since its rule neither cut nor planted. The two rules of year 15
        // share one mark with their names joined. The name appears unescaped here because parsing
        // the JSON has already undone the page's escaping.
        EXPECT_EQ(layers[2]["data"]["values"],
                  nlohmann::json::parse(R"([{"year": 10, "rule": "thin"}, {"year": 15, "rule": "plant, trigger <b>"}])"));
    }
    // Year 10: 4 trees of the intervention and 100 stems/ha of the rule; year 15: 50 of the trigger.
    std::set<std::tuple<long long, std::string, double>> deaths;
    for (const nlohmann::json& r : DataOf(v["record-1-mortality"]))
        deaths.insert({r["year"].get<long long>(), r["cause"].get<std::string>(), r["stems_per_ha"].get<double>()});
    // In year 10 the intervention's 4 stems are 100 per ha on this plot, and the rule's own 100
    // per ha make 200. The rule's figures are already per hectare and must not be scaled again.
    // The planting of year 15 adds nothing to the deaths.
    EXPECT_EQ(deaths, (std::set<std::tuple<long long, std::string, double>>{
                          {3, "stress", 50}, {4, "chance", 25}, {10, "cut", 200}, {15, "cut", 50}}));
    // The table lists the idle application of year 12 too, shows a NULL condition value as a dash,
    // and escapes the rule's name, which stands here in HTML text.
    EXPECT_NE(html.find("<table class=\"data\" id=\"record-1-management\">\n<tr><th>Year</th><th>Rule</th>"
                        "<th>Stems removed (stems/ha)</th><th>Basal area removed (m²/ha)</th><th>Stems planted "
                        "(stems/ha)</th><th>Condition value</th></tr>\n"
                        "<tr><td>10</td><td>thin</td><td class=\"n\">100.0</td><td class=\"n\">1.50</td>"
                        "<td class=\"n\">0.0</td><td class=\"n\">-</td></tr>\n"
                        "<tr><td>12</td><td>thin</td><td class=\"n\">0.0</td><td class=\"n\">0.00</td>"
                        "<td class=\"n\">0.0</td><td class=\"n\">-</td></tr>\n"
                        "<tr><td>15</td><td>plant</td><td class=\"n\">0.0</td><td class=\"n\">0.00</td>"
                        "<td class=\"n\">250.0</td><td class=\"n\">-</td></tr>\n"
                        "<tr><td>15</td><td>trigger &lt;b&gt;</td><td class=\"n\">50.0</td><td class=\"n\">0.75</td>"
                        "<td class=\"n\">0.0</td><td class=\"n\">21.50</td></tr>\n</table>"),
              std::string::npos)
        << html.substr(html.find("record-1-management"), 1200);

    // A second replicate that thinned more in year 10 and never in year 12, in French.
    const std::string two = MakeResult(rows + R"(
UPDATE run SET language = 'fr';
INSERT INTO plot VALUES (1, 2, 'Small', 7, 400, 20, 10, NULL);
INSERT INTO management VALUES (1, 2, 10, 'thin', 200, 2.5, 0, NULL);
)");
    ASSERT_EQ(Report(two, page, true).status, 0);
    // In year 10 the replicates cut 100 and 200 stems/ha and 1.5 and 2.5 m2/ha, hence the means
    // 150,0 and 2,00. Only one of them applied the rule in year 12, so the last column reads 1 of
    // 2.
    const std::string fr = ReadFileText(page);
    EXPECT_NE(fr.find("<th>Valeur de la condition</th><th>Répétitions</th></tr>\n"
                      "<tr><td>10</td><td>thin</td><td class=\"n\">150,0</td><td class=\"n\">2,00</td>"
                      "<td class=\"n\">0,0</td><td class=\"n\">-</td><td class=\"n\">2 sur 2</td></tr>\n"
                      "<tr><td>12</td><td>thin</td><td class=\"n\">0,0</td><td class=\"n\">0,00</td>"
                      "<td class=\"n\">0,0</td><td class=\"n\">-</td><td class=\"n\">1 sur 2</td></tr>\n"),
              std::string::npos)
        << fr.substr(fr.find("record-1-management"), 1500);
}

// With several replicates every chart of one replicate holds them all, a menu picks the one
// drawn and the subtitle names it; the charts of the ensemble pick the species of their band.
TEST(ReportPage, OffersAMenuOfTheReplicatesAndOfTheSpeciesOfTheBand)
{
    // The second replicate has rows in the stand and canopy tables only. The other charts must
    // offer the menu all the same, so the choices cannot depend on which replicates have rows in a
    // chart's own table.
    const std::string result = MakeResult(R"(
INSERT INTO plot VALUES (1, 2, 'Small', 7, 400, 20, 10, NULL);
INSERT INTO stand VALUES (1, 2, 10, 1, 300, 8, 1, 700, 0.5);
INSERT INTO canopy VALUES (1, 2, 10, 1.5);
CREATE TABLE ensemble_stand (record INTEGER, year INTEGER, species_number INTEGER, replicates INTEGER,
  basal_area_m2_per_ha_mean REAL, basal_area_m2_per_ha_sd REAL, basal_area_m2_per_ha_p05 REAL,
  basal_area_m2_per_ha_p50 REAL, basal_area_m2_per_ha_p95 REAL, stems_per_ha_mean REAL, stems_per_ha_sd REAL,
  stems_per_ha_p05 REAL, stems_per_ha_p50 REAL, stems_per_ha_p95 REAL);
INSERT INTO ensemble_stand VALUES (1, 10, 0, 2, 11, 1, 8, 10, 12, 500, 9, 480, 500, 520),
                                  (1, 10, 1, 2, 10, 1, 8, 10, 12, 375, 9, 300, 375, 450),
                                  (1, 10, 2, 2, 1, 1, 0, 1, 2, 50, 9, 0, 50, 100);
)");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    const nlohmann::json v = ViewsJson(ReadFileText(page));
    for (const char* chart : {"record-1-basal_area", "record-1-leaf_area", "record-1-diameters", "record-1-map",
                              "record-1-degree_days", "record-1-temperature", "record-1-mortality",
                              "record-1-regeneration"}) {
        SCOPED_TRACE(chart);
        const nlohmann::json& view = v.at(chart);
        ASSERT_EQ(view["params"].size(), 1u);
        EXPECT_EQ(view["params"][0]["name"], "replicate");
        // The menu starts at the first replicate, so the chart shows something before the reader
        // chooses.
        EXPECT_EQ(view["params"][0]["value"], 1);
        EXPECT_EQ(view["params"][0]["bind"]["options"], nlohmann::json({1, 2}));
        // A layered chart without a transform of its own carries the filter in its first layer,
        // the one with the replicate's data; the others carry it on the view.
        const nlohmann::json& transform = view.contains("layer") && !view.contains("transform")
                                              ? view["layer"][0]["transform"]
                                              : view["transform"];
        // The filter has to be the first step of the transform. The map has a further step that
        // works out the size of its crowns.
        EXPECT_EQ(transform[0]["filter"], "datum.replicate == replicate");
        // The subtitle is an expression and not fixed text, so it follows the menu's choice.
        EXPECT_NE(view["title"]["subtitle"]["expr"].get<std::string>().find("replicate ' + replicate + ' of 2'"),
                  std::string::npos);
    }
    // Both replicates are in the data, the menu chooses.
    std::set<long long> replicates;
    for (const nlohmann::json& r : DataOf(v["record-1-leaf_area"])) replicates.insert(r["replicate"].get<long long>());
    EXPECT_EQ(replicates, (std::set<long long>{1, 2}));
    const nlohmann::json& band = v["record-1-ensemble_basal_area"];
    EXPECT_EQ(band["params"][0]["name"], "band_species");
    // Species number 0 of the ensemble table stands for the whole stand and comes first; the
    // species follow by number, which puts Sugar maple (1) before Beech (2).
    EXPECT_EQ(band["params"][0]["bind"]["options"], nlohmann::json({"all species", "Sugar maple", "Beech"}));
    EXPECT_EQ(band["layer"][0]["transform"][0]["filter"], "datum.species == band_species");
}

// Any two of the species' colours are told apart: their CIEDE2000 distance (sRGB under D65)
// is at least 15, as is each colour's from the page's white.
TEST(ReportColours, EverySpeciesColourIsFarFromEveryOther)
{
    // CIE L*a*b* coordinates: lightness, and the two axes of colour on which the distance is
    // measured.
    struct Lab {
        double L, a, b;
    };
    // Turns "#rrggbb" into Lab: two hex digits per channel, the sRGB curve undone, the matrix to
    // XYZ, and a division by the white point of D65. White comes out with L at 100 and a and b
    // close to 0.
    const auto lab = [](const std::string& hex) {
        double rgb[3];
        for (int k = 0; k < 3; ++k) {
            const double c = std::stoi(hex.substr(1 + 2 * k, 2), nullptr, 16) / 255.0;
            rgb[k] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        const double X = (0.4124564 * rgb[0] + 0.3575761 * rgb[1] + 0.1804375 * rgb[2]) / 0.95047;
        const double Y = 0.2126729 * rgb[0] + 0.7151522 * rgb[1] + 0.0721750 * rgb[2];
        const double Z = (0.0193339 * rgb[0] + 0.1191920 * rgb[1] + 0.9503041 * rgb[2]) / 1.08883;
        // The straight piece for small values meets the cube root at t = 216/24389, where both
        // give 6/29, so dark colours cause no jump.
        const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : t * 841.0 / 108 + 4.0 / 29; };
        return Lab{116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
    };
    // The CIEDE2000 colour difference with its three weights at 1. It is symmetric in its
    // arguments, so each pair needs testing in one order only.
    const auto de2000 = [](const Lab& p, const Lab& q) {
        const double pi = std::acos(-1.0);
        const auto rad = [pi](double deg) { return deg * pi / 180; };
        const double c7 = std::pow((std::hypot(p.a, p.b) + std::hypot(q.a, q.b)) / 2, 7);
        // Stretches the a axis for colours of low chroma: g is 0.5 for two greys and falls towards
        // 0 for strong colours. The chromas and hues below are built on the stretched values.
        const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
        const double a1 = (1 + g) * p.a, a2 = (1 + g) * q.a;
        const double c1 = std::hypot(a1, p.b), c2 = std::hypot(a2, q.b);
        // Takes b before a, as atan2 does, and returns degrees from 0 up to 360, which the
        // comparisons with 180 and 360 below expect.
        const auto hue = [pi](double b, double a) {
            const double h = std::atan2(b, a) * 180 / pi;
            return h < 0 ? h + 360 : h;
        };
        // A grey has no hue, so it is given 0 here, and the steps below treat a pair with a grey
        // in it separately.
        const double h1 = c1 == 0 ? 0 : hue(p.b, a1), h2 = c2 == 0 ? 0 : hue(q.b, a2);
        // The hue difference is taken the short way round the circle: from 350 to 10 degrees, -340
        // becomes 20. With a grey in the pair it counts as 0.
        double dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
        if (c1 * c2 == 0) dh = 0;
        const double dL = q.L - p.L, dC = c2 - c1, dH = 2 * std::sqrt(c1 * c2) * std::sin(rad(dh / 2));
        const double L = (p.L + q.L) / 2, C = (c1 + c2) / 2;
        double H = h1 + h2;
        // The mean hue also has to respect the circle. For 350 and 10 the sum is 360 and the mean
        // 0, not 180; for 300 and 20 it is 340. With a grey in the pair the plain sum stays, which
        // is the hue of the other colour.
        if (c1 * c2 != 0) H = std::abs(h1 - h2) <= 180 ? H / 2 : (H < 360 ? (H + 360) / 2 : (H - 360) / 2);
        const double T = 1 - 0.17 * std::cos(rad(H - 30)) + 0.24 * std::cos(rad(2 * H)) +
                         0.32 * std::cos(rad(3 * H + 6)) - 0.20 * std::cos(rad(4 * H - 63));
        // Differences of lightness weigh most around L = 50, where this divisor is 1, and less
        // towards black and white.
        const double sl = 1 + 0.015 * (L - 50) * (L - 50) / std::sqrt(20 + (L - 50) * (L - 50));
        const double sc = 1 + 0.045 * C, sh = 1 + 0.015 * C * T;
        const double C7 = std::pow(C, 7);
        // The rotation term matters in the blues, around a hue of 275 degrees, where it ties the
        // differences of chroma and hue together. It fades out away from that hue and for weak
        // colours.
        const double rt = -std::sin(rad(60 * std::exp(-std::pow((H - 275) / 25, 2)))) * 2 *
                          std::sqrt(C7 / (C7 + std::pow(25.0, 7)));
        return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                         rt * (dC / sc) * (dH / sh));
    };
    // The formula against published pairs (Sharma, Wu and Dalal, 2005: pairs 1, 7, 17 and 25).
    const struct {
        Lab p, q;
        double distance;
    } published[] = {{{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
                     {{50, 0, 0}, {50, -1, 2}, 2.3669},
                     {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
                     {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644}};
    // The published distances have four decimals, so the tolerance is half a unit of the last one.
    // The formula is proved here before the palette is judged by it.
    for (const auto& c : published) EXPECT_NEAR(de2000(c.p, c.q), c.distance, 5e-5);

    const std::span<const char* const> colours = SpeciesColours();
    // The loops below would pass without testing anything on an empty list, so the length is
    // asserted first.
    ASSERT_GE(colours.size(), 37u);
    const Lab white = lab("#ffffff");
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_GE(de2000(lab(colours[i]), white), 15) << colours[i];
        // Starting at i + 1 tests each pair once and never a colour against itself, whose distance
        // is 0. 37 colours make 666 pairs.
        for (size_t j = i + 1; j < colours.size(); ++j)
            EXPECT_GE(de2000(lab(colours[i]), lab(colours[j])), 15) << colours[i] << " " << colours[j];
    }
}

// The year's weather: the mean of its months and their precipitation (a negative month as 0, as
// the model takes it), a year with any month from a climate series marked as such.
TEST(ReportPage, MarksTheYearsOfAClimateSeries)
{
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(MakeResult(), page).status, 0);
    const std::string views = ViewsOf(ReadFileText(page));
    // Year 1 has the months -10 and 20 degrees, a mean of 5 over the two months present, and 8 and
    // -1 cm of rain, which count as 8 + 0. The search in the dumped text works because the JSON
    // library writes an object's keys in alphabetical order.
    EXPECT_NE(views.find("{\"precipitation_cm\":8.0,\"replicate\":1,\"source\":\"drawn from the normals\","
                         "\"temperature_c\":5.0,\"year\":1}"),
              std::string::npos)
        << views;
    // One month of year 2 comes from the series and one was drawn; the single one is enough to
    // mark the year. The values are (-8 + 22) / 2 = 7 and 6 + 9 = 15.
    EXPECT_NE(views.find("{\"precipitation_cm\":15.0,\"replicate\":1,\"source\":\"from the climate series\","
                         "\"temperature_c\":7.0,\"year\":2}"),
              std::string::npos);
}

// The charts that draw the same rows share one data set; values keep 4 significant digits.
TEST(ReportPage, StoresEachDataSetOnceWithTheDigitsTheEyeSees)
{
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(MakeResult("UPDATE stand SET basal_area_m2_per_ha = 12.345678 WHERE year = 10 AND "
                                "species_number = 1;"),
                     page)
                  .status,
              0);
    // Reads the page's data unresolved, since `ViewsJson` would replace the very names that this
    // test compares.
    const nlohmann::json all = PageJson(ReadFileText(page));
    const nlohmann::json& views = all["views"];
    EXPECT_EQ(views["record-1-basal_area"]["data"], views["record-1-stems"]["data"]);
    EXPECT_EQ(views["record-1-temperature"]["data"], views["record-1-precipitation"]["data"]);
    EXPECT_EQ(views["record-1-degree_days"]["data"], views["record-1-drought"]["data"]);
    // The years of the interventions, one more data set, named by each chart that marks them.
    const nlohmann::json cuts = views["record-1-basal_area"]["layer"][1]["data"];
    EXPECT_EQ(cuts, views["record-1-mortality"]["layer"][1]["data"]);
    // The list of sets a chart uses must name its own rows and also those of its marks; a set
    // named only inside a layer counts as well.
    EXPECT_EQ(all["uses"]["record-1-stems"], nlohmann::json::array({views["record-1-stems"]["data"]["name"], cuts["name"]}));
    std::set<std::string> texts;
    // Inserting a text that is already in the set returns false, so two sets with equal content
    // under different names fail here.
    for (const auto& [name, rows] : all["datasets"].items()) EXPECT_TRUE(texts.insert(rows.dump()).second) << name;
    // Stored as the names of the fields once and the rows' values in their order.
    const nlohmann::json& stand = all["datasets"][views["record-1-basal_area"]["data"]["name"].get<std::string>()];
    // The fields stand in alphabetical order, and the values of each row follow that order; adding
    // a field shifts the positions of those after it.
    EXPECT_EQ(stand["fields"], nlohmann::json({"basal_area_m2_per_ha", "replicate", "species", "species_number",
                                               "stems_per_ha", "year"}));
    // The second row is Sugar maple in year 10. Its basal area, set to 12.345678 above, is kept to
    // four significant digits as 12.35.
    EXPECT_EQ(stand["rows"][1], nlohmann::json({12.35, 1, "Sugar maple", 1, 450.0, 10}));
}

TEST(ReportPage, NamesSpeciesInTheRunsLanguageAndDrawsTheReplicatesBand)
{
    // The language comes from the run table alone; the command gets no option for it. The ensemble
    // rows cover the whole stand (species 0) and one species, with 5 replicates.
    const std::string result = MakeResult(R"(
UPDATE run SET language = 'fr';
CREATE TABLE ensemble_stand (record INTEGER, year INTEGER, species_number INTEGER, replicates INTEGER,
  basal_area_m2_per_ha_mean REAL, basal_area_m2_per_ha_sd REAL, basal_area_m2_per_ha_p05 REAL,
  basal_area_m2_per_ha_p50 REAL, basal_area_m2_per_ha_p95 REAL, stems_per_ha_mean REAL, stems_per_ha_sd REAL,
  stems_per_ha_p05 REAL, stems_per_ha_p50 REAL, stems_per_ha_p95 REAL);
INSERT INTO ensemble_stand VALUES (1, 0, 0, 5, 10, 1, 8, 10, 12, 500, 9, 480, 500, 520),
                                  (1, 0, 1, 5, 10, 1, 8, 10, 12, 500, 9, 480, 500, 520);
)");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    const std::string html = ReadFileText(page);
    const std::string views = ViewsOf(html);
    EXPECT_NE(html.find("<html lang=\"fr\">"), std::string::npos);
    // Every word and number of the page in French: the run's status, the numbers' decimal comma
    // and grouping, the menu of each chart.
    EXPECT_NE(html.find("<tr><td>État</td><td>terminée</td></tr>"), std::string::npos);
    const nlohmann::json all = PageJson(html);
    EXPECT_EQ(all["locale"]["decimal"], ",");
    // French groups thousands with a no-break space, so a number cannot be split across two lines.
    EXPECT_EQ(all["locale"]["thousands"], "\u00a0");
    EXPECT_EQ(all["actions"]["PNG_ACTION"], "Enregistrer en PNG");
    // The status word as stored in the database must not show through anywhere on the page.
    EXPECT_EQ(html.find("completed"), std::string::npos);
    EXPECT_NE(views.find("\"Erable à sucre\""), std::string::npos);
    EXPECT_EQ(views.find("Sugar maple"), std::string::npos);
    // The 5 in the title is the ensemble table's replicates column; the plot table of this result
    // holds a single replicate.
    EXPECT_NE(views.find("Surface terrière sur 5 répétitions"), std::string::npos);
    EXPECT_NE(views.find("\"basal_area_m2_per_ha_p95\""), std::string::npos);
    const std::set<std::string> kinds = ChartKinds(html);
    EXPECT_TRUE(kinds.count("ensemble_basal_area") == 1 && kinds.count("ensemble_stems") == 1);
}

TEST(ReportPage, LeavesOutTheChartsOfAbsentTables)
{
    // Both mortality and thinning have to go for the mortality chart to vanish, because cut trees
    // are drawn there too. The stand table still has leaf areas, but without the canopy table
    // there is no leaf-area chart.
    const std::string result =
        MakeResult("DROP TABLE tree; DROP TABLE light; DROP TABLE mortality; DROP TABLE thinning;"
                   " DROP TABLE climate_month; DROP TABLE canopy;");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    EXPECT_EQ(ChartKinds(ReadFileText(page)),
              (std::set<std::string>{"species", "basal_area", "stems", "diameters", "degree_days", "drought",
                                     "regeneration"}));
}

TEST(ReportPage, FindsTheRecordsInTheOtherTablesWithoutThePlotTable)
{
    // The table stays but has no rows, so the record number has to come from the other tables.
    const std::string result = MakeResult("DELETE FROM plot;");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    const std::string html = ReadFileText(page);
    // Name, number, area and years all come from the plot table, so the heading shrinks to the
    // record's number.
    EXPECT_NE(html.find("<h2>Record 1</h2>"), std::string::npos);
    // Without the plot's area the counts of dead stems cannot be converted to a hectare, and the
    // axis says so by giving stems on the plot. The stand's values are stored per hectare already
    // and keep their charts.
    EXPECT_NE(ViewsOf(html).find("Dead or cut stems (stems on the plot/year)"), std::string::npos);
    EXPECT_EQ(ChartKinds(html).count("leaf_area"), 1u);
    EXPECT_EQ(ChartKinds(html).count("basal_area"), 1u);
}

TEST(ReportPage, ReadsACsvDirectoryAsItReadsADatabase)
{
    const std::string dir = MakeScratchDir();
    std::ofstream(dir + "/plot.csv")
        << "record,replicate,plot_name,plot_number,area_m2,years\n1,1,Csv,3,1000,10\n";
    // Each stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the report reads the directory.
    std::ofstream(dir + "/stand.csv")
        << "record,replicate,year,species_number,stems_per_ha,basal_area_m2_per_ha,"
           "leaf_area_m2_per_plot\n1,1,0,4,100,5.5,900\n1,1,10,4,90,6.5,950\n";
    // Other CSV files saved beside the tables (an analysis's own) are left out, and said so.
    std::ofstream(dir + "/my_summary.csv") << "a,b\n1\n\"open";
    // The name begins like that of a table but is not one. The other stray file is malformed, so
    // the status of 0 below also shows that such files are not parsed at all.
    std::ofstream(dir + "/stand_means.csv") << "record,year\n1,0\n";
    const std::string page = MakeScratchDir() + "/report.html";
    const Outcome o = Report(dir, page);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "quarn report: not tables of the run, left out: my_summary.csv, stand_means.csv\n");
    const std::string html = ReadFileText(page);
    // There are no species, canopy or climate files, so only the charts that plot and stand can
    // feed are left.
    EXPECT_EQ(ChartKinds(html), (std::set<std::string>{"species", "basal_area", "stems"}));
    EXPECT_NE(ViewsOf(html).find("\"basal_area_m2_per_ha\":6.5"), std::string::npos);
}

TEST(ReportCommand, ReplacesOnlyAnEarlierPageAndKeepsFileOnFailure)
{
    const std::string result = MakeResult();
    const std::string dir = MakeScratchDir();
    // An HTML file that does not start with the report's own first line; its name and extension
    // alone must not make it replaceable.
    const std::string mine = dir + "/notes.html";
    std::ofstream(mine) << "<p>my notes</p>\n";

    Outcome o = Report(result, mine);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "quarn report: " + mine +
                  " exists and is not a page of quarn report: give another -o, or --force to replace it\n");
    // The refusal must come before anything is written to the path.
    EXPECT_EQ(ReadFileText(mine), "<p>my notes</p>\n");

    const std::string page = dir + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    // The second run needs no force, because the file now begins with the line that marks a page
    // of the report.
    EXPECT_EQ(Report(result, page).status, 0);  // an earlier page is replaced

    // A result that cannot be read leaves the page as it was, and no temporary file behind.
    const std::string before = ReadFileText(page);
    // The page is one the command may replace, so only the unreadable result can stop it here; the
    // old page has to survive that failure.
    o = Report(dir + "/missing.db", page);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: cannot open " + dir + "/missing.db: no such file or directory\n");
    EXPECT_EQ(ReadFileText(page), before);

    EXPECT_EQ(Report(result, mine, true).status, 0);
    EXPECT_EQ(ReadFileText(mine).rfind(kReportFirstLine, 0), 0u);

    // Force lifts the rule about foreign files only. Writing over the results being read is
    // refused even with it.
    o = Report(result, result, true);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + result + " is the results file itself\n");
    // Nor is a table of a CSV directory.
    const std::string csv = MakeScratchDir();
    std::ofstream(csv + "/plot.csv") << "record,replicate\n1,1\n";
    o = Report(csv, csv + "/plot.csv", true);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + csv + "/plot.csv is a table of the results\n");
    EXPECT_EQ(ReadFileText(csv + "/plot.csv"), "record,replicate\n1,1\n");
    // The directory must hold just notes.html and report.html; a temporary file left by one of the
    // runs above would raise the count.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(ReportCommand, RefusesWhatIsNotAResult)
{
    // SQLite does not read a file's header when it opens it, so the error appears only at the
    // first query and has to be carried from there into the message.
    const std::string text = WriteScratchFile("results.db", "not a database at all, just some text\n");
    Outcome o = Report(text, MakeScratchDir() + "/r.html");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + text + ": file is not a database\n");

    // A directory is recognised by its plot.csv, so one without it is refused with a message of
    // its own instead of giving a page without charts.
    const std::string empty = MakeScratchDir();
    o = Report(empty, MakeScratchDir() + "/r.html");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + empty + " holds no plot.csv: not a directory of QUARN results\n");
}

// The embedded streams hold the files listed, with their checksums, in third_party/vega/VERSIONS,
// without the pointer to a source map: the gzip trailer's CRC-32 and length are those of the
// file so cut (the browser test inflates them and draws the charts).
TEST(ReportAssets, EmbedsThePinnedLibrariesCompressed)
{
    const std::string dir = std::string(QUARN_TEST_DATA) + "/../../third_party/vega/";
    std::ifstream versions(dir + "VERSIONS");
    ASSERT_TRUE(versions);
    std::string line;
    std::map<std::string, std::string> sums;
    while (std::getline(versions, line)) {
        // A line of the list holds package, version, file and checksum, separated by blanks.
        // Comments, empty lines and lines with fewer fields are skipped.
        std::istringstream fields(line);
        std::string package, version, file, sum;
        if (line.empty() || line[0] == '#' || !(fields >> package >> version >> file >> sum)) continue;
        sums[file] = sum;
    }
    // The CRC-32 that gzip uses, one bit at a time. The term 0u - (crc & 1u) is all ones when the
    // low bit is set and 0 otherwise, so it applies the polynomial without a branch.
    const auto crc32 = [](std::string_view bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the check value of CRC-32
    // Reads four bytes with the lowest first, whatever the byte order of the machine: 78 56 34 12
    // gives 0x12345678.
    const auto le32 = [](std::string_view bytes) {
        std::uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(k)]);
        return v;
    };
    const std::pair<const char*, std::string_view> scripts[] = {{"vega.min.js", VegaScriptGzip()},
                                                                {"vega-lite.min.js", VegaLiteScriptGzip()},
                                                                {"vega-embed.min.js", VegaEmbedScriptGzip()}};
    for (const auto& [file, gzip] : scripts) {
        SCOPED_TRACE(file);
        const std::string script = ReadFileText(dir + file);
        // A file that the list does not name gets an empty checksum from the map, which no hash
        // equals, so it fails here as well.
        EXPECT_EQ(Sha256Hex(script), sums[file]);
        // The checksum above covers the library as delivered; the trailer below covers the text
        // after this cut. The two must not be swapped.
        const std::string_view inlined = InlineScript(script);
        EXPECT_EQ(inlined.find("sourceMappingURL"), std::string_view::npos);
        // A gzip stream has at least 10 bytes of header and 8 of trailer. The check also keeps the
        // subtractions below from wrapping around.
        ASSERT_GT(gzip.size(), 18u);
        EXPECT_EQ(gzip.substr(0, 3), std::string_view("\x1f\x8b\x08", 3));
        // The trailer is the CRC-32 followed by the length of the inflated text, so the first of
        // the last eight bytes starts the CRC and the last four hold the length.
        EXPECT_EQ(le32(gzip.substr(gzip.size() - 8)), crc32(inlined));
        EXPECT_EQ(le32(gzip.substr(gzip.size() - 4)), inlined.size());
        // Catches a stream that was stored without being compressed, which would pass the other
        // checks.
        EXPECT_LT(gzip.size(), inlined.size() / 2);
    }
}

namespace {
// The counterpart of `Report` for several results. The labels pair with the results by position
// and may be left out; the output is written without force.
Outcome Scenarios(const std::vector<std::string>& results, const std::vector<std::string>& labels,
                  const std::string& output)
{
    ReportOptions options;
    options.results = results;
    options.labels = labels;
    options.output = output;
    std::ostringstream out;
    std::ostringstream err;
    const int status = ReportCommand(options, out, err);
    return {status, out.str(), err.str()};
}
}  // namespace

// Two scenarios: each one's mean and 5-95 % band over its replicates (a replicate without a row
// counting as 0), the difference of the means from the first, and a table of their inputs.
TEST(ReportScenarios, DrawsEachScenariosBandAndTheDifferenceOfTheMeans)
{
    const std::string a = MakeResult();
    // The second scenario has two replicates that differ in year 10. Its rules are split between
    // them: the thinning ran in replicate 1, the planting in replicate 2, and one rule did
    // nothing. The first result lacks these columns of the run table altogether.
    const std::string b = MakeResult(R"(
UPDATE run SET replicates = 2, status = 'completed';
ALTER TABLE run ADD COLUMN intervention_file TEXT;
ALTER TABLE run ADD COLUMN warming_c_per_century REAL;
ALTER TABLE run ADD COLUMN trend_from_year INTEGER;
UPDATE run SET intervention_file = 'cut.txt', warming_c_per_century = 2.5, trend_from_year = 1;
INSERT INTO plot VALUES (1, 2, 'Small</script><b>', 7, 400, 20, 10, NULL);
UPDATE stand SET basal_area_m2_per_ha = 20 WHERE year = 10 AND species_number = 1;
INSERT INTO stand VALUES (1, 2, 10, 1, 400, 30, 1, 700, 0.5);
CREATE TABLE management (record INTEGER, replicate INTEGER, year INTEGER, rule TEXT, stems_removed_per_ha REAL,
                         basal_area_removed_m2_per_ha REAL, stems_planted_per_ha REAL, condition_value REAL);
INSERT INTO management VALUES (1, 1, 12, 'thin', 100, 1.5, 0, NULL), (1, 2, 15, 'plant', 0, 0, 250, NULL),
                              (1, 1, 17, 'idle', 0, 0, 0, NULL);
)");
    const std::string page = MakeScratchDir() + "/report.html";
    const Outcome o = Scenarios({a, b}, {"unmanaged", "warmer"}, page);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string html = ReadFileText(page);
    EXPECT_EQ(ChartKinds(html),
              (std::set<std::string>{"scenario_basal_area", "scenario_stems", "scenario_leaf_area",
                                     "scenario_basal_area_difference", "scenario_stems_difference"}));
    const nlohmann::json v = ViewsJson(html);
    // Finds the row of one scenario, year and species in a chart. When there is none it records a
    // failure and returns null, and reading a number from that throws, so the test ends there.
    const auto row = [&](const char* chart, const std::string& scenario, long long year, const std::string& species) {
        for (const nlohmann::json& r : DataOf(v.at(chart)))
            if (r["scenario"] == scenario && r["year"] == year && r["species"] == species) return r;
        ADD_FAILURE() << "no row of " << scenario << " " << year << " " << species;
        return nlohmann::json();
    };
    // Year 10 of "warmer": the stand's basal area 22 and 30 (Sugar maple 20 and 30 with Beech's
    // 2 only in replicate 1).
    nlohmann::json r = row("record-1-scenario_basal_area", "warmer", 10, "all species");
    EXPECT_DOUBLE_EQ(r["basal_area_mean"].get<double>(), 26);
    // The percentiles are interpolated between the two replicates: 22 + 0.05 × 8 = 22.4, and 22 +
    // 0.95 × 8 = 29.6.
    EXPECT_DOUBLE_EQ(r["basal_area_p05"].get<double>(), 22.4);
    EXPECT_DOUBLE_EQ(r["basal_area_p95"].get<double>(), 29.6);
    r = row("record-1-scenario_basal_area", "warmer", 10, "Beech");
    // Beech has 2 in replicate 1 and no row in replicate 2, which counts as 0. Averaging only the
    // rows present would give 2.
    EXPECT_DOUBLE_EQ(r["basal_area_mean"].get<double>(), 1);
    r = row("record-1-scenario_basal_area", "unmanaged", 10, "all species");
    // The first scenario has one replicate, 12 + 2 = 14, so its band closes onto the mean.
    EXPECT_DOUBLE_EQ(r["basal_area_mean"].get<double>(), 14);
    EXPECT_DOUBLE_EQ(r["basal_area_p95"].get<double>(), 14);
    r = row("record-1-scenario_basal_area_difference", "warmer", 10, "all species");
    // The sign is that scenario minus the first one: 26 - 14 = 12.
    EXPECT_DOUBLE_EQ(r["basal_area_diff"].get<double>(), 12);
    EXPECT_DOUBLE_EQ(r["stems_diff"].get<double>(), -75);  // (550 + 400) / 2 - 550
    // Here the species follow in alphabetical order after the whole stand, unlike the menu of a
    // single result's ensemble, which goes by species number.
    EXPECT_EQ(v["record-1-scenario_basal_area"]["params"][0]["bind"]["options"],
              nlohmann::json({"all species", "Beech", "Sugar maple"}));
    // Each scenario's intervention years and the years its rules cut or planted, in any replicate.
    std::set<std::pair<std::string, long long>> marked;
    for (const nlohmann::json& layer : v["record-1-scenario_basal_area"]["layer"]) {
        // Vega-Lite allows a mark to be a plain string, and looking up a key in a string throws,
        // so the kind of the value is tested first.
        if (!layer["mark"].is_object() || layer["mark"]["type"] != "rule") continue;
        for (const nlohmann::json& m : DataOf(layer)) marked.insert({m["scenario"].get<std::string>(), m["year"].get<long long>()});
    }
    // Year 10 comes from the thinning table of both results, years 12 and 15 from the rules of one
    // replicate each. Year 17 is absent because its rule neither cut nor planted.
    EXPECT_EQ(marked, (std::set<std::pair<std::string, long long>>{
                          {"unmanaged", 10}, {"warmer", 10}, {"warmer", 12}, {"warmer", 15}}));
    EXPECT_NE(html.find("<tr><td>warmer</td><td>" + b + "</td><td>two.run</td><td>normals of the run file; trend 2.5 "
                        "°C and 0.0 % of precipitation per century from year 1</td><td>cut.txt</td><td class=\"n\">2</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<h2>Record 1: Small&lt;/script&gt;&lt;b&gt; (plot 7, 400 m², 20 years)</h2>"), std::string::npos);
}

// Records are paired by number and name, never by position alone; a scenario's label is its
// own.
TEST(ReportScenarios, NamesTheRecordsThatDifferAndRefusesUnclearLabels)
{
    const std::string a = MakeResult();
    const std::string page = MakeScratchDir() + "/report.html";
    struct Case {
        const char* sql;
        std::vector<std::string> labels;
        std::string message;  // after "quarn report: " and before the end of the line
    };
    // One fixed path for the second result, because the expected messages are built from it before
    // the loop starts.
    const std::string other = MakeScratchDir() + "/other.db";
    // The first two cases change the records: the same number with another name, then one record
    // too many. The last two leave the data alone and vary the labels, in their number and by
    // repeating one.
    const Case cases[] = {
        {"UPDATE plot SET plot_name = 'Big';", {},
         a + " has record 1 (Small</script><b>, plot 7) where " + other +
             " has record 1 (Big, plot 7): the scenarios must hold the same plot records"},
        {"INSERT INTO plot VALUES (2, 1, 'Second', 8, 400, 20, 10, NULL);", {},
         other + " has record 2 (Second, plot 8), which " + a + " has not: the scenarios must hold the same plot records"},
        {"", {"one"}, "2 results and 1 labels: give one --label per result, in their order"},
        {"", {"same", "same"}, "two scenarios are labelled same: give each its own --label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The copy throws if its target exists, so the database of the previous case goes first.
        // On the first pass there is nothing to remove, which is not an error.
        std::filesystem::remove(other);
        std::filesystem::copy_file(MakeResult(c.sql), other);
        const Outcome o = Scenarios({a, other}, c.labels, page);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "quarn report: " + c.message + "\n");
        // Each case is refused before the output is created, so the path stays free for the next
        // one.
        EXPECT_FALSE(std::filesystem::exists(page));
    }
    // No scenario's results are ever written over.
    Outcome o = Scenarios({a, other}, {}, other);
    // The second result is refused as output just as the first would be; `other` still exists from
    // the last case of the loop.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + other + " is the results file itself\n");
    // One result takes no label.
    o = Scenarios({a}, {"alone"}, page);
    // A list with one result is treated as an ordinary report, in which a label would appear
    // nowhere, so it is refused rather than ignored.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: --label names the scenarios of two or more results, and there is one\n");
}
