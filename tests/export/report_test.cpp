// `quarn report`: the CSV reader behind CSV results, the choice of charts from the tables a
// result holds, the page's escaping and language, the embedded chart libraries, and the rule
// that an existing file is replaced only when it is an earlier page.
#include "export/report.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/sha256.h"
#include "export/report_assets.h"
#include "export/report_page.h"
#include "export/report_source.h"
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
CREATE TABLE climate_month (record INTEGER, replicate INTEGER, year INTEGER, month INTEGER, temperature_c REAL,
                            precipitation_cm REAL, source TEXT);
INSERT INTO climate_month VALUES (1, 1, 1, 1, -10, 8, 'drawn'), (1, 1, 1, 7, 20, -1, 'drawn'),
                                 (1, 1, 2, 1, -8, 6, 'series'), (1, 1, 2, 7, 22, 9, 'drawn');
)";

// Builds a new results.db at each call and returns its path. The CREATE TABLE statements would
// fail on a database that already had these tables, so a call needs a scratch directory of its
// own. extraSql runs after the fixture in the same script, so a test can update, drop or add
// tables before the report reads them.
std::string MakeResult(const std::string& extraSql = "")
{
    const std::string path = MakeScratchDir() + "/results.db";
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // sqlite3_exec stops at the first statement that fails, and the error text belongs to the
    // connection, so it has to be read before sqlite3_close. EXPECT is used here because the fatal
    // ASSERT form returns without a value and would not compile in a function that returns a
    // string.
    EXPECT_EQ(sqlite3_exec(db, (std::string(kResultSql) + extraSql).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    return path;
}

// The exit status of one run and the whole text of both its streams, so that tests can compare
// complete messages.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the command inside the test process, with string streams in place of the standard ones.
// Force is off unless a test asks for it, so a run that replaces a foreign file says so at the
// call.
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
    // A set merges charts of the same kind, so it tells which kinds are present and not how many
    // charts there are.
    std::set<std::string> kinds;
    // The iterators keep a pointer to the regex, so it must be a named object that outlives the
    // loop. The pattern takes lowercase letters and underscores only: a kind written with a digit
    // or a hyphen would be passed over silently.
    const std::regex chart("data-chart=\"([a-z_]+)\"");
    for (std::sregex_iterator it(page.begin(), page.end(), chart), end; it != end; ++it)
        kinds.insert((*it)[1]);
    return kinds;
}

// Cuts out the chart data, from the id of its script element up to the next closing tag. An
// unescaped closing tag inside the data would end the slice early. Without the element, substr
// throws out_of_range and the calling test fails.
std::string ViewsOf(const std::string& page)
{
    const size_t start = page.find("id=\"report-views\">");
    const size_t end = page.find("</script>", start);
    return page.substr(start, end - start);
}

}  // namespace

TEST(ReportCsv, ReadsQuotedFieldsAndTypesEachValue)
{
    // Five physical lines of text for a header and three records: the quoted note of record 2 runs
    // over a line break. The header and record 1 end in CRLF and LF respectively differ from one
    // another in nothing the reader may keep, so no carriage return may reach a value.
    const std::string file =
        WriteScratchFile("plot.csv",
                         "record,plot_name,area_m2,note\r\n1,\"Hill, north\",400.5,\"said "
                         "\"\"dry\"\"\"\r\n2,Flat,1e3,\"two\nlines\"\n3,,7,\n");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    LoadCsvTable(db, file, "plot");
    // The aliases t1 and t2 give the typeof columns plain JSON keys. ORDER BY is needed because
    // the checks go by row index and SQL promises no order without it.
    const nlohmann::json rows =
        Rows(db,
             "SELECT record, typeof(record) AS t1, plot_name, area_m2, typeof(area_m2) AS t2,"
             " note FROM plot ORDER BY record");
    // Closed before the first ASSERT, which would return from the test and leave the connection
    // open.
    sqlite3_close(db);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["t1"], "integer");
    EXPECT_EQ(rows[0]["plot_name"], "Hill, north");
    EXPECT_EQ(rows[0]["area_m2"], 400.5);
    EXPECT_EQ(rows[0]["t2"], "real");
    EXPECT_EQ(rows[0]["note"], "said \"dry\"");
    EXPECT_EQ(rows[1]["area_m2"], 1000.0);
    EXPECT_EQ(rows[1]["note"], "two\nlines");
    // An empty field is stored as NULL and not as an empty string, both in the middle of a record
    // and at its end.
    EXPECT_TRUE(rows[2]["plot_name"].is_null());
    // JSON numbers compare by value, so 7 would equal 7.0 here; that is why the storage types
    // above are checked through typeof.
    EXPECT_EQ(rows[2]["area_m2"], 7);
    EXPECT_TRUE(rows[2]["note"].is_null());
}

TEST(ReportCsv, NamesTheFileAndLineOfAMalformedRecord)
{
    // The text of a file and the error expected for it, without the path that stands in front.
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
        // A new in-memory database for each case, since all of them load into the same table name
        // and a failed load must not affect the next.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        try {
            LoadCsvTable(db, file, "bad");
            // Reached only when the load throws nothing. The failure is not fatal, so the
            // connection is still closed and the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ReportError& e) {
            EXPECT_EQ(std::string(e.what()), file + c.message);
        }
        sqlite3_close(db);
    }
}

// The fixture's lowest light layer holds -99 as its light, so the ground value expected below is
// 0.1, from layer 2. It has no ensemble_stand table, so no ensemble chart may appear.
TEST(ReportPage, DrawsEveryChartOfAFullResultAndEscapesItsText)
{
    // The figures checked below follow from the fixture. A plot of 400 m2 has a 20 m side, so 240
    // px give 12 px per metre, and a crown 3 m wide is drawn 36 px across, an area of about 1018
    // square pixels. The class from 70 cm has a NULL upper bound; the closed classes are 5 cm
    // wide, so its bound becomes 70 + 5 = 75.
    const std::string result = MakeResult();
    const std::string page = MakeScratchDir() + "/report.html";
    const Outcome o = Report(result, page);
    ASSERT_EQ(o.status, 0) << o.err;
    // The one record gives each of the thirteen kinds listed below exactly once, so this count
    // also catches a chart drawn twice, which the set cannot show.
    EXPECT_EQ(o.out, "quarn report: " + page + ": 1 plot records, 13 charts\n");
    const std::string html = ReadFileText(page);
    EXPECT_EQ(ChartKinds(html), (std::set<std::string>{"species", "basal_area", "stems", "diameters",
                                                       "leaf_area", "ground_light", "degree_days", "drought",
                                                       "temperature", "precipitation", "mortality",
                                                       "regeneration", "map"}));
    // rfind with position 0 can match only at the very start, so this tests how the page begins.
    EXPECT_EQ(html.rfind(kReportFirstLine, 0), 0u);
    // Text of the results never closes an element of the page.
    EXPECT_NE(html.find("<h2>Record 1: Small&lt;/script&gt;&lt;b&gt; (plot 7, 400 m², 20 years)</h2>"),
              std::string::npos);
    // The searches below match serialised JSON, so they depend on the order of keys and the format
    // of numbers as well as on the values.
    const std::string views = ViewsOf(html);
    // The slice stops before its own closing tag, so a '<' found here could come only from the
    // data. None at all is allowed, which is stricter than barring closing tags.
    EXPECT_EQ(views.find('<', 1), std::string::npos);
    // The table stores Sugar_maple; names are shown with the underscore turned into a space.
    EXPECT_NE(views.find("\"Sugar maple\""), std::string::npos);
    // The ground is the lowest layer with light; LAI is the trees' leaf area over the plot.
    EXPECT_NE(views.find("\"available_light\":0.1,"), std::string::npos);
    // Year 10 is the only year with two species: (900 + 100) / 400 = 2.5. Years 0 and 20 give 2
    // and 2.375, so the value appears only if the species are summed.
    EXPECT_NE(views.find("\"leaf_area_index\":2.5"), std::string::npos);
    // The map draws each crown to scale (240 px for the 20 m side of 400 m2) and names the tree.
    EXPECT_NE(views.find("\"calculate\":\"PI / 4 * pow(datum.crown_width_m * 12.000000, 2)\""),
              std::string::npos);
    EXPECT_NE(views.find("{\"field\":\"tree_id\",\"title\":\"tree\"}"), std::string::npos);
    // The open top diameter class is drawn as wide as the highest closed class.
    EXPECT_NE(views.find("\"class\":\"≥ 70 cm\",\"dbh_max_cm\":75.0"), std::string::npos);
}

// The year's weather: the mean of its months and their precipitation (a negative month as 0, as
// the model takes it), a year with any month from a climate series marked as such.
TEST(ReportPage, MarksTheYearsOfAClimateSeries)
{
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(MakeResult(), page).status, 0);
    const std::string views = ViewsOf(ReadFileText(page));
    // Year 1: the mean of -10 and 20 is 5, and precipitation of 8 and -1 counts as 8 + 0 = 8. The
    // search covers the object from brace to brace, so an added key would fail it too.
    EXPECT_NE(views.find("{\"precipitation_cm\":8.0,\"source\":\"drawn from the normals\",\"temperature_c\":5.0,"
                         "\"year\":1}"),
              std::string::npos)
        << views;
    // Year 2: the mean of -8 and 22 is 7, and 6 + 9 = 15. Only January comes from the series, and
    // that is enough to mark the year.
    EXPECT_NE(views.find("{\"precipitation_cm\":15.0,\"source\":\"from the climate series\",\"temperature_c\":7.0,"
                         "\"year\":2}"),
              std::string::npos);
}

TEST(ReportPage, NamesSpeciesInTheRunsLanguageAndDrawsTheReplicatesBand)
{
    // The UPDATE finds its row because the fixture has inserted the run earlier in the same
    // script.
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
    EXPECT_NE(views.find("\"Erable à sucre\""), std::string::npos);
    EXPECT_EQ(views.find("Sugar maple"), std::string::npos);
    // The 5 can come only from the replicates column of ensemble_stand, since the run row itself
    // says 1.
    EXPECT_NE(views.find("Surface terrière sur 5 répétitions"), std::string::npos);
    EXPECT_NE(views.find("\"basal_area_m2_per_ha_p95\""), std::string::npos);
    const std::set<std::string> kinds = ChartKinds(html);
    EXPECT_TRUE(kinds.count("ensemble_basal_area") == 1 && kinds.count("ensemble_stems") == 1);
}

// Without tree the map goes, without light ground_light, without mortality its own chart, and
// without climate_month both temperature and precipitation: five of the thirteen kinds. Leaf area
// stays because it is computed from stand, and degree days and drought because they come from
// climate.
TEST(ReportPage, LeavesOutTheChartsOfAbsentTables)
{
    const std::string result =
        MakeResult("DROP TABLE tree; DROP TABLE light; DROP TABLE mortality; DROP TABLE climate_month;");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    EXPECT_EQ(ChartKinds(ReadFileText(page)),
              (std::set<std::string>{"species", "basal_area", "stems", "diameters", "leaf_area",
                                     "degree_days", "drought", "regeneration"}));
}

TEST(ReportPage, FindsTheRecordsInTheOtherTablesWithoutThePlotTable)
{
    // The table stays but holds no row, so the record number has to come from the record columns
    // of the other tables. The heading then has no name, plot number, area or years to show.
    const std::string result = MakeResult("DELETE FROM plot;");
    const std::string page = MakeScratchDir() + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    const std::string html = ReadFileText(page);
    EXPECT_NE(html.find("<h2>Record 1</h2>"), std::string::npos);
    EXPECT_NE(ViewsOf(html).find("Dead stems (stems on the plot/year)"), std::string::npos);
    EXPECT_EQ(ChartKinds(html).count("leaf_area"), 0u);  // no plot area to divide by
    // The stand table already gives basal area per hectare, so this chart does not need the plot's
    // area.
    EXPECT_EQ(ChartKinds(html).count("basal_area"), 1u);
}

TEST(ReportPage, ReadsACsvDirectoryAsItReadsADatabase)
{
    const std::string dir = MakeScratchDir();
    // Each stream here is a temporary, closed at the end of its statement, so the files are
    // complete on disk before the report reads them.
    std::ofstream(dir + "/plot.csv")
        << "record,replicate,plot_name,plot_number,area_m2,years\n1,1,Csv,3,1000,10\n";
    // Species 4 has no species.csv to name it, and several stand columns of the database fixture
    // are missing; the report must manage with both.
    std::ofstream(dir + "/stand.csv")
        << "record,replicate,year,species_number,stems_per_ha,basal_area_m2_per_ha,"
           "leaf_area_m2_per_plot\n1,1,0,4,100,5.5,900\n1,1,10,4,90,6.5,950\n";
    // Other CSV files saved beside the tables (an analysis's own) are left out, and said so.
    std::ofstream(dir + "/my_summary.csv") << "a,b\n1\n\"open";
    // The name begins with that of a real table, so tables must be recognised by the whole file
    // name and not by a prefix.
    std::ofstream(dir + "/stand_means.csv") << "record,year\n1,0\n";
    const std::string page = MakeScratchDir() + "/report.html";
    const Outcome o = Report(dir, page);
    ASSERT_EQ(o.status, 0) << o.err;
    // my_summary.csv has a short record and an open quote, which the CSV reader refuses, so
    // success shows that it was left out without being parsed. Directory iteration has no fixed
    // order, while the message expects the names sorted.
    EXPECT_EQ(o.err, "quarn report: not tables of the run, left out: my_summary.csv, stand_means.csv\n");
    const std::string html = ReadFileText(page);
    EXPECT_EQ(ChartKinds(html), (std::set<std::string>{"species", "basal_area", "stems", "leaf_area"}));
    EXPECT_NE(ViewsOf(html).find("\"basal_area_m2_per_ha\":6.5"), std::string::npos);
}

// The steps share one directory and build on each other: later runs meet the files that earlier
// ones left, and the count at the end covers all of them.
TEST(ReportCommand, ReplacesOnlyAnEarlierPageAndKeepsFileOnFailure)
{
    const std::string result = MakeResult();
    const std::string dir = MakeScratchDir();
    const std::string mine = dir + "/notes.html";
    std::ofstream(mine) << "<p>my notes</p>\n";

    Outcome o = Report(result, mine);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "quarn report: " + mine +
                  " exists and is not a page of quarn report: give another -o, or --force to replace it\n");
    EXPECT_EQ(ReadFileText(mine), "<p>my notes</p>\n");

    const std::string page = dir + "/report.html";
    ASSERT_EQ(Report(result, page).status, 0);
    // The page written by the run before is accepted as a target without force.
    EXPECT_EQ(Report(result, page).status, 0);  // an earlier page is replaced

    // A result that cannot be read leaves the page as it was, and no temporary file behind.
    const std::string before = ReadFileText(page);
    o = Report(dir + "/missing.db", page);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: cannot open " + dir + "/missing.db: no such file or directory\n");
    EXPECT_EQ(ReadFileText(page), before);

    // With force, the notes refused above are replaced by a page.
    EXPECT_EQ(Report(result, mine, true).status, 0);
    EXPECT_EQ(ReadFileText(mine).rfind(kReportFirstLine, 0), 0u);

    // Force does not lift the protection of the input: writing the page over the results being
    // read is refused all the same.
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
    // Only notes.html and report.html may be here, as the results and the CSV tables lie in other
    // scratch directories. A leftover temporary file would raise the count, and so would a
    // missing.db, which SQLite creates by default when it opens a path that does not exist.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(ReportCommand, RefusesWhatIsNotAResult)
{
    // The name looks like a database and the content does not. SQLite does not read the header on
    // opening, so its error comes only with the first real access.
    const std::string text = WriteScratchFile("results.db", "not a database at all, just some text\n");
    Outcome o = Report(text, MakeScratchDir() + "/r.html");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + text + ": file is not a database\n");

    // An empty directory exists and can be read, so it is the lack of plot.csv that makes the
    // command refuse it.
    const std::string empty = MakeScratchDir();
    o = Report(empty, MakeScratchDir() + "/r.html");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "quarn report: " + empty + " holds no plot.csv: not a directory of QUARN results\n");
}

TEST(ReportAssets, EmbedsThePinnedLibrariesAsTheyStandInThePage)
{
    // The embedded bytes are the files listed, with their checksums, in third_party/vega/VERSIONS.
    std::ifstream versions(std::string(QUARN_TEST_DATA) + "/../../third_party/vega/VERSIONS");
    // Stops here if the list cannot be opened; otherwise the map would stay empty and each
    // checksum below would fail for the wrong reason.
    ASSERT_TRUE(versions);
    std::string line;
    std::map<std::string, std::string> sums;
    while (std::getline(versions, line)) {
        std::istringstream fields(line);
        std::string package, version, file, sum;
        // Empty lines, comments and lines with fewer than four fields are skipped. The test for an
        // empty line comes first, so line[0] is read only when there is a character.
        if (line.empty() || line[0] == '#' || !(fields >> package >> version >> file >> sum)) continue;
        sums[file] = sum;
    }
    const std::pair<const char*, std::string_view> scripts[] = {{"vega.min.js", VegaScript()},
                                                                {"vega-lite.min.js", VegaLiteScript()},
                                                                {"vega-embed.min.js", VegaEmbedScript()}};
    for (const auto& [file, script] : scripts) {
        SCOPED_TRACE(file);
        // The checksum is taken over the embedded bytes before InlineScript changes them. For a
        // file missing from the list, operator[] yields an empty string, which no digest equals,
        // so the check fails instead of passing unnoticed.
        EXPECT_EQ(Sha256Hex(script), sums[file]);
        // Inline, a script must not close its element or open an HTML comment.
        const std::string_view inlined = InlineScript(script);
        EXPECT_EQ(inlined.find("</script"), std::string_view::npos);
        EXPECT_EQ(inlined.find("<!--"), std::string_view::npos);
        // A source map reference would send a browser's developer tools looking for a map file
        // beside the page.
        EXPECT_EQ(inlined.find("sourceMappingURL"), std::string_view::npos);
    }
}
