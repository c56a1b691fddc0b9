// The bundled examples with --sqlite and --csv: every table is filled, the text reports stay
// byte for byte as they are without the options, and every table with a text counterpart
// agrees with it to the counterpart's printed rounding, year by year and species by species.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sha256.h"
#include "export/csv_sink.h"
#include "export/schema.h"
#include "state/model_state.h"
#include "support/export_support.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the thinned example once with database and CSV output, then holds the database against the
// text reports and CSV files of that same run. The suite's setup does the run, and each fixture
// test opens the finished database through its own member and reads reports with Out. Reports name
// plots by number and species by English name, so RecordOf and SpeciesOf turn these into the
// database's keys before a row is looked up. Stored values are rounded to the decimals a report
// prints before they are compared. The last test stands outside the fixture and makes two runs of
// its own.
const std::string kExamples = std::string(QUARN_TEST_DATA) + "/../../examples";
// Ndead_Trees.txt is matched to years by position alone, so this must follow the example's run
// file: another interval there would pair its lines with the wrong years.
constexpr int kLogInterval = 50;  // logint of both example records

using Rows = std::vector<std::vector<std::string>>;

// The thinned example (both records, English reports) with the database and the CSV files.
class ExamplesExport : public ::testing::Test {
protected:
    // Both runs of the example build their command line here, so the extra options are the only
    // difference between them and any change in the reports comes from those options.
    static std::vector<std::string> Arguments(std::vector<std::string> extra)
    {
        std::vector<std::string> args = {"run",    kExamples + "/southern_quebec.run", "--thin", kExamples + "/thinning.txt",
                                         "--lang", "en", "--no-progress", "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    // Runs once before the first fixture object exists, which matters because the db member
    // dereferences root while the object is being constructed. The exit status is only stored
    // here; the first test asserts it.
    static void SetUpTestSuite()
    {
        root = new std::string(MakeScratchDir());
        fs::create_directories(*root + "/with");
        statusWith = RunQuarn(*root + "/with", Arguments({"--sqlite", "run.db", "--csv", "csv"}));
    }
    static void TearDownTestSuite() { delete root; }

    static std::string Out(const std::string& name) { return ReadFileText(*root + "/with/out/" + name); }
    // Opened anew for each test, because GoogleTest constructs a fixture object per test. The run
    // has ended by then, so the tests read a finished database.
    Database db{*root + "/with/run.db"};

    // Record of each plot number.
    std::map<int, int> RecordOf() const
    {
        // Relies on plot numbers differing between records: if two records shared one, the later
        // row would replace the earlier in the map.
        std::map<int, int> records;
        for (const auto& r : db.Rows("SELECT plot_number, record FROM plot")) records[std::stoi(r[0])] = std::stoi(r[1]);
        return records;
    }
    // Species number of each English name.
    std::map<std::string, std::string> SpeciesOf(const std::string& record) const
    {
        // Looked up per record, as the species table is keyed by record and species number
        // together. The English names match the reports because the run is made with --lang en.
        std::map<std::string, std::string> sp;
        for (const auto& r : db.Rows("SELECT name_en, species_number FROM species WHERE record = " + record)) {
            sp[r[0]] = r[1];
        }
        return sp;
    }
    // The output years of every record, in the order the text reports hold them.
    std::vector<std::pair<int, int>> OutputYears() const
    {
        std::vector<std::pair<int, int>> years;
        for (const auto& r : db.Rows("SELECT record, years, output_interval_years, initial_trees_per_plot FROM plot ORDER BY record")) {
            const int rec = std::stoi(r[0]), n = std::stoi(r[1]), step = std::stoi(r[2]);
            // A plot set up with trees also reports year 0; an empty one starts at its first
            // interval. With 30 years and a step of 10 that gives 0, 10, 20, 30 or 10, 20, 30. The
            // step must be above zero for the loop to end.
            for (int y = std::stoi(r[3]) > 0 ? 0 : step; y <= n; y += step) years.emplace_back(rec, y);
        }
        return years;
    }

    static std::string* root;
    static int statusWith;
};
std::string* ExamplesExport::root = nullptr;
// Starts at a value other than 0, so that a run that never took place cannot pass for a successful
// one.
int ExamplesExport::statusWith = -1;

// A sum of per-species values against its printed total: within half a unit of the last
// printed decimal (the sums may be added in another order than the report adds them).
void ExpectWithinRounding(double value, const std::string& printed, int decimals)
{
    // For 2 decimals the limit is 0.5 * 0.01 = 0.005. The factor just above 1 admits a difference
    // of exactly half a unit that binary arithmetic leaves slightly over the limit.
    EXPECT_LE(std::fabs(value - std::stod(printed)), 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9))
        << value << " printed " << printed;
}

// Halves go up, as the size-class counts are printed: 2.5 gives 3, where rounding halves to even
// would give 2.
int HalfUp(double v) { return SaturatingInt(v + 0.5); }

size_t Words(const std::string& line)
{
    // Stream extraction splits at any run of white space, so the padding of aligned columns adds
    // no words.
    std::istringstream in(line);
    size_t n = 0;
    for (std::string w; in >> w;) ++n;
    return n;
}

}  // namespace

TEST_F(ExamplesExport, FillsEveryTableAndLeavesTheTextReportsAsTheyAre)
{
    ASSERT_EQ(statusWith, 0) << ReadFileText(*root + "/with/errors.txt");
    fs::create_directories(*root + "/without");
    ASSERT_EQ(RunQuarn(*root + "/without", Arguments({})), 0);
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.Value("PRAGMA user_version"), std::to_string(kSchemaVersion));
    EXPECT_EQ(db.Value("PRAGMA application_id"), std::to_string(kApplicationId));
    EXPECT_EQ(db.Value("PRAGMA integrity_check"), "ok");
    // Every row refers to rows that exist: the run, its plot record and replicate, its species.
    EXPECT_EQ(db.Rows("PRAGMA foreign_key_check"), Rows{});
    // The check above would also pass on a schema without foreign keys, so their presence is
    // tested too. SQLite lists one row per column of a key, so 8 counts columns, not keys.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM pragma_foreign_key_list('stand')"), "8");
    const std::string runId = db.Value("SELECT run_id FROM run");
    EXPECT_EQ(runId.size(), 32u);
    // The other tables' key of the run: the number of its identifier's first 13 hexadecimal digits.
    const std::string runKey = db.Value("SELECT run_key FROM run");
    // Thirteen hexadecimal digits are 52 bits, so the key fits a signed 64-bit integer and is also
    // exact in a double.
    EXPECT_EQ(runKey, std::to_string(std::stoll(runId.substr(0, 13), nullptr, 16)));
    // A write-ahead log left behind could still hold rows that are not in run.db; its absence
    // shows that the database is complete in its one file.
    EXPECT_FALSE(fs::exists(*root + "/with/run.db-wal"));
    for (const TableSchema& t : Tables()) {
        if (EnsembleOnly(t.table)) continue;  // tests/ensemble
        SCOPED_TRACE(t.name);
        // The management table fills with management rules only (tests/management), the design
        // table in sweeps only (tests/cli/sweep_command_test.cpp).
        if (t.table != Table::management && t.table != Table::design) {
            EXPECT_NE(db.Value(std::string("SELECT COUNT(*) FROM \"") + t.name + "\""), "0");
        }
        std::vector<std::string> names;
        for (const Column& c : t.columns) names.push_back(c.name);
        // Compares the order of the columns as well as their names.
        EXPECT_EQ(db.Columns(t.name), names);
        if (CarriesRunId(t.table)) {
            // IS NOT also counts rows whose key is NULL; with <> such rows would drop out of the
            // count and go unnoticed.
            EXPECT_EQ(db.Value(std::string("SELECT COUNT(*) FROM \"") + t.name + "\" WHERE run_key IS NOT " + runKey),
                      "0");
        }
    }
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM plot"), "2");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM species"), "74");
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM climate"), "450");
    // Twelve months for each of the 450 simulated years counted above.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM climate_month"), "5400");

    const Rows run = db.Rows("SELECT status, exit_status, run_file_sha256, intervention_file_sha256, language, rng, "
                             "seed, replicates, finished_utc IS NOT NULL FROM run");
    ASSERT_EQ(run.size(), 1u);
    // All values are compared as text. The last one is the result of the IS NOT NULL test, since
    // the finishing time itself differs from run to run.
    const std::vector<std::string> expected = {
        "completed", "0", Sha256Hex(ReadFileText(kExamples + "/southern_quebec.run")),
        Sha256Hex(ReadFileText(kExamples + "/thinning.txt")), "en", "ran2", "", "1", "1"};
    EXPECT_EQ(run[0], expected);
    // Text is UTF-8: the catalogue's ISO 8859-1 names are converted.
    EXPECT_EQ(db.Value("SELECT name_fr FROM species WHERE record = 1 AND species_number = 8"),
              "Erable_\xC3\xA0_sucre");

    int files = 0;
    for (const auto& entry : fs::directory_iterator(*root + "/without/out")) {
        const std::string name = entry.path().filename().string();
        if (name == "run.json") continue;  // its command line and times are the run's own
        ++files;
        EXPECT_EQ(Out(name), ReadFileText(entry.path().string())) << name;
    }
    // The fixed count keeps the loop from passing on a directory that is empty or lacks a report;
    // run.json is skipped before the counter.
    EXPECT_EQ(files, 18);  // the 16 reports, console.txt and the lock file
    EXPECT_EQ(ReadFileText(*root + "/with/console.txt"), ReadFileText(*root + "/without/console.txt"));
}

TEST_F(ExamplesExport, StandEqualsBasalAreaAndPrintForEveryYearAndSpecies)
{
    const std::map<int, int> records = RecordOf();
    // basal_area.txt: one line per year and species present.
    size_t lines = 0;
    for (const std::string& line : Lines(Out("basal_area.txt"))) {
        const std::vector<std::string> f = TabFields(line);
        // Data lines have five fields: year at 0, plot number at 2, species name at 3 and basal
        // area at 4. Lines of another length and the heading are passed over.
        if (f.size() != 5 || f[0] == "Year") continue;
        ++lines;
        const std::string rec = std::to_string(records.at(std::stoi(f[2])));
        const std::string sp = SpeciesOf(rec).at(f[3]);
        SCOPED_TRACE(line);
        const std::string ba = db.Value("SELECT basal_area_m2_per_ha FROM stand WHERE record = " + rec +
                                        " AND year = " + f[0] + " AND species_number = " + sp);
        EXPECT_EQ(Fixed(std::stod(ba), 2), f[4]);
    }
    // Each line found its row above; equal counts then show that the table holds no rows beyond
    // those in the report.
    EXPECT_EQ(std::to_string(lines), db.Value("SELECT COUNT(*) FROM stand"));

    // Print.txt: the table of every output year, species rows then the totals.
    const std::vector<std::pair<int, int>> years = OutputYears();
    const std::vector<std::string> print = Lines(Out("Print.txt"));
    // Counts the year headings met so far. The n-th heading belongs to the n-th entry of
    // OutputYears, so both must run record by record and year by year.
    size_t block = 0;
    for (size_t i = 0; i < print.size(); ++i) {
        if (print[i].rfind(" Simulation year ", 0) != 0) continue;
        ASSERT_LT(block, years.size());
        const auto [rec, year] = years[block++];
        const std::string where =
            " WHERE record = " + std::to_string(rec) + " AND year = " + std::to_string(year);
        SCOPED_TRACE(where);
        const Rows stand = db.Rows("SELECT s.code, t.stems_per_ha, t.basal_area_m2_per_ha, t.relative_importance_pct, "
                                   "t.species_number FROM stand t JOIN species s USING (record, species_number)" +
                                   std::string(" WHERE t.record = ") + std::to_string(rec) +
                                   " AND t.year = " + std::to_string(year) + " ORDER BY t.species_number");
        // The first species row stands nine lines below the year heading; a change to the table
        // head's height must be followed here.
        size_t at = i + 9;  // past the table head
        for (const auto& s : stand) {
            ASSERT_LT(at, print.size());
            const std::string& row = print[at++];
            SCOPED_TRACE(row);
            std::istringstream fields(row);
            std::string code;
            fields >> code;
            EXPECT_EQ(code, s[0]);
            const Rows classes = db.Rows("SELECT stems_per_ha FROM size_class" + where + " AND species_number = " +
                                         s[4] + " ORDER BY dbh_min_cm");
            // The printed row holds the code, ten class counts and then density, basal area and
            // importance. With another number of classes the reads after the loop would take the
            // wrong fields.
            ASSERT_EQ(classes.size(), 10u);
            for (const auto& c : classes) {
                int printed = -1;
                fields >> printed;
                EXPECT_EQ(HalfUp(std::stod(c[0])), printed);
            }
            std::string density, ba, riv;
            fields >> density >> ba >> riv;
            EXPECT_EQ(Fixed(std::stod(s[1]), 0), density);
            EXPECT_EQ(Fixed(std::stod(s[2]), 2), ba);
            EXPECT_EQ(Fixed(std::stod(s[3]), 2), riv);
        }
        ASSERT_LT(at + 2, print.size());
        // After the last species of the database the ruled line must follow. A species printed but
        // not stored would stand here instead.
        EXPECT_EQ(print[at].rfind(" ----------------+", 0), 0u) << "more species rows than in the database";
        std::istringstream total(print[at + 1]);
        std::string word, value;
        total >> word;
        // Steps over the ten class totals to reach density and basal area; the values read here
        // are not checked.
        for (int k = 0; k < 10; ++k) total >> value;
        std::string density, ba;
        total >> density >> ba;
        const Rows sums = db.Rows("SELECT stems_per_ha, basal_area_m2_per_ha, biomass_kg_per_ha FROM stand_total" + where);
        ASSERT_EQ(sums.size(), 1u);
        ExpectWithinRounding(std::stod(sums[0][0]), density, 0);
        ExpectWithinRounding(std::stod(sums[0][1]), ba, 2);
        const std::string& estimates = print[at + 5];
        const size_t biomass = estimates.find("Total woody biomass");
        ASSERT_NE(biomass, std::string::npos) << estimates;
        // The table holds kilograms and the line prints thousands of them, hence the division. The
        // label is 19 characters long and the number is read from the 10 after it.
        ExpectWithinRounding(std::stod(sums[0][2]) / 1000, estimates.substr(biomass + 19, 10), 3);
        // The stand's leaf-area index, as the line prints it.
        const size_t lai = estimates.find("Leaf-area index:");
        ASSERT_NE(lai, std::string::npos) << estimates;
        // The label has 16 characters. Everything from the first non-blank after it to the end of
        // the line is compared, so nothing may follow the number.
        EXPECT_EQ(Fixed(std::stod(db.Value("SELECT leaf_area_index FROM canopy" + where)), 3),
                  estimates.substr(estimates.find_first_not_of(' ', lai + 16)));
    }
    // Fails when an output year of the database has no table in the report.
    EXPECT_EQ(block, years.size());
}

TEST_F(ExamplesExport, SizeClassAndTreeEqualTheirFiles)
{
    const std::map<int, int> records = RecordOf();
    size_t lines = 0;
    for (const std::string& line : Lines(Out("size_classes.txt"))) {
        const std::vector<std::string> f = TabFields(line);
        // A species line has 14 fields: four that identify it, with year at 0, plot at 2 and
        // species at 3, then the ten class counts from 4 on.
        if (f.size() != 14 || f[3] == "Total" || f[0] == "year") continue;
        ++lines;
        const std::string rec = std::to_string(records.at(std::stoi(f[2])));
        SCOPED_TRACE(line);
        const Rows classes = db.Rows("SELECT stems_per_ha FROM size_class WHERE record = " + rec + " AND year = " +
                                     f[0] + " AND species_number = " + SpeciesOf(rec).at(f[3]) +
                                     " ORDER BY dbh_min_cm");
        ASSERT_EQ(classes.size(), 10u);
        // The classes were fetched in order of their lower bound, which must be the order of the
        // printed columns.
        for (size_t c = 0; c < 10; ++c) EXPECT_EQ(std::to_string(HalfUp(std::stod(classes[c][0]))), f[4 + c]);
    }
    EXPECT_EQ(std::to_string(lines * 10), db.Value("SELECT COUNT(*) FROM size_class"));

    // trees.txt lists the trees in the order the table holds them.
    const Rows trees = db.Rows("SELECT record, year, tree_id, species_number, dbh_cm, height_m, crown_base_m, "
                               "crown_width_m, x_m, y_m FROM tree ORDER BY rowid");
    // Report lines are matched to table rows by position, not by tree number, so this also checks
    // that both hold the trees in the same order.
    size_t row = 0;
    for (const std::string& line : Lines(Out("trees.txt"))) {
        const std::vector<std::string> f = TabFields(line);
        if (f.size() != 16 || f[0] == "Year") continue;
        ASSERT_LT(row, trees.size());
        const auto& t = trees[row++];
        SCOPED_TRACE(line);
        EXPECT_EQ(t[0], std::to_string(records.at(std::stoi(f[2]))));
        EXPECT_EQ(t[1], f[0]);
        EXPECT_EQ(t[2], f[4]);
        EXPECT_EQ(t[3], f[5]);
        // Each value is rounded to the decimals of its own column: diameter and height to one,
        // crown measures and coordinates to two.
        EXPECT_EQ(Fixed(std::stod(t[4]), 1), f[7]);
        EXPECT_EQ(Fixed(std::stod(t[5]), 1), f[8]);
        EXPECT_EQ(Fixed(std::stod(t[6]), 2), f[9]);
        EXPECT_EQ(Fixed(std::stod(t[7]), 2), f[11]);
        EXPECT_EQ(Fixed(std::stod(t[8]), 2), f[14]);
        EXPECT_EQ(Fixed(std::stod(t[9]), 2), f[15]);
    }
    EXPECT_EQ(row, trees.size());
}

TEST_F(ExamplesExport, DeadAndNewStemsEqualNdeadTreesAndRegen)
{
    // Ndead_Trees.txt: the chance deaths of every log year by diameter class, plot after plot.
    std::vector<std::pair<int, int>> logYears;
    for (const auto& r : db.Rows("SELECT record, years FROM plot ORDER BY record")) {
        // Log years start at the first full interval: a plot of 120 years would give 50 and 100.
        // Year 0 has no line in Ndead_Trees.txt.
        for (int y = kLogInterval; y <= std::stoi(r[1]); y += kLogInterval) logYears.emplace_back(std::stoi(r[0]), y);
    }
    const std::vector<std::string> ndead = Lines(Out("Ndead_Trees.txt"));
    // The lines carry neither year nor plot, so only an equal count makes the pairing by position
    // sound.
    ASSERT_EQ(ndead.size(), logYears.size());
    for (size_t k = 0; k < ndead.size(); ++k) {
        int dead = 0;
        for (const std::string& f : TabFields(ndead[k])) dead += std::stoi(f);
        const auto [rec, year] = logYears[k];
        SCOPED_TRACE(year);
        // SQLite's TOTAL gives 0.0 where SUM would give NULL for a year without rows, and its
        // result is a real. The integer from the text therefore goes through CsvReal, so that 3 is
        // compared as 3.0.
        EXPECT_EQ(db.Value("SELECT TOTAL(dead_chance_per_plot) FROM mortality WHERE record = " + std::to_string(rec) +
                           " AND year = " + std::to_string(year)),
                  CsvReal(dead));
    }
    // Every death and every new stem has its tree_fate row.
    EXPECT_EQ(db.Value("SELECT SUM(dead_stress_per_plot) FROM mortality"),
              db.Value("SELECT COUNT(*) FROM tree_fate WHERE fate = 'stress'"));
    EXPECT_EQ(db.Value("SELECT SUM(dead_chance_per_plot) FROM mortality"),
              db.Value("SELECT COUNT(*) FROM tree_fate WHERE fate = 'chance'"));
    // A first year above 0 marks a stem that came up during the run, and 0 marks a tree the plot
    // was set up with. The two checks together split tree_fate by origin.
    EXPECT_EQ(db.Value("SELECT SUM(new_stems_per_plot) FROM regeneration"),
              db.Value("SELECT COUNT(*) FROM tree_fate WHERE first_year > 0"));
    EXPECT_EQ(db.Value("SELECT SUM(initial_trees_per_plot) FROM plot"),
              db.Value("SELECT COUNT(*) FROM tree_fate WHERE first_year = 0"));

    // Regen.txt: the stems drawn per species in the log years; its header starts each plot.
    int rec = 0;
    size_t checked = 0;
    for (const std::string& line : Lines(Out("Regen.txt"))) {
        std::istringstream in(line);
        std::vector<std::string> f;
        for (std::string w; in >> w;) f.push_back(w);
        if (f.empty()) continue;
        if (f[0] == "year") {
            // Regen.txt is followed by its headers alone: each moves on to the next record, which
            // assumes records numbered from 1 in the order of the report.
            ++rec;
            continue;
        }
        if (f.size() == 1) continue;  // a year outside the log years: no counts
        SCOPED_TRACE(line);
        ++checked;
        const std::string where = " WHERE record = " + std::to_string(rec) + " AND year = " + f[0];
        std::map<int, std::string> drawn;
        for (const auto& r : db.Rows("SELECT species_number, stems_drawn FROM regeneration" + where)) {
            drawn[std::stoi(r[0])] = r[1];
        }
        // The field's position is the species number, as field 0 is the year. A species without a
        // regeneration row in that year must be printed as 0.
        for (size_t sp = 1; sp < f.size(); ++sp) {
            EXPECT_EQ(drawn.count(static_cast<int>(sp)) ? drawn[static_cast<int>(sp)] : "0", f[sp]) << sp;
        }
    }
    // Without this the test would pass on a report in which no line held counts.
    EXPECT_GT(checked, 0u);
}

TEST_F(ExamplesExport, ClimateAndLightEqualLogAndLogLeafArea)
{
    // Log.txt: the climate of every log year, plot after plot; months print after the frozen-month
    // and negative-precipitation rules, the database holds them as drawn.
    int rec = 0, last = 1 << 30, year = 0, blocks = 0;
    for (const std::string& line : Lines(Out("Log.txt"))) {
        double a = 0, b = 0, c = 0;
        int m = 0;
        // Built from the record and year of the last heading read, because the lines below a
        // heading do not repeat them.
        const std::string where = " WHERE record = " + std::to_string(rec) + " AND year = " + std::to_string(year);
        if (std::sscanf(line.c_str(), " Simulation year: %d", &year) == 1) {
            // A year that does not rise above the one before means the next plot has begun: 50
            // after a later year moves to the next record. The large starting value of last makes
            // the first heading count as such a start.
            if (year <= last) ++rec;
            last = year;
            ++blocks;
        } else if (std::sscanf(line.c_str(), "  BegGrowSeas: %lf and EndGrowSeas %lf", &a, &b) == 2) {
            SCOPED_TRACE(line);
            const Rows r = db.Rows("SELECT growing_season_start_day, growing_season_end_day FROM climate" + where);
            ASSERT_EQ(r.size(), 1u);
            // The printed number was parsed to a double, so both sides are formatted alike and
            // compared as text.
            EXPECT_EQ(Fixed(std::stod(r[0][0]), 1), Fixed(a, 1));
            EXPECT_EQ(Fixed(std::stod(r[0][1]), 1), Fixed(b, 1));
        } else if (std::sscanf(line.c_str(), "  Degd: %lf Total PET: %lf", &a, &b) == 2) {
            SCOPED_TRACE(line);
            const Rows r = db.Rows("SELECT degree_days, potential_evapotranspiration_cm FROM climate" + where);
            ASSERT_EQ(r.size(), 1u);
            EXPECT_EQ(Fixed(std::stod(r[0][0]), 1), Fixed(a, 1));
            EXPECT_EQ(Fixed(std::stod(r[0][1]), 1), Fixed(b, 1));
        } else if (std::sscanf(line.c_str(), "  Summed dry-days: %lf Relative DDI: %lf", &a, &b) == 2) {
            EXPECT_EQ(Fixed(std::stod(db.Value("SELECT drought_index FROM climate" + where)), 3), Fixed(b, 3)) << line;
        } else if (Words(line) == 7 && std::sscanf(line.c_str(), " %d %lf %lf %lf", &m, &a, &c, &b) == 4) {
            SCOPED_TRACE(line);
            // Month rows are told from other lines by their seven fields. The scan puts the
            // temperature in a and the precipitation in b; the column between them lands in c and
            // is not compared.
            const Rows r = db.Rows("SELECT temperature_c, precipitation_cm FROM climate_month" + where +
                                   " AND month = " + std::to_string(m));
            ASSERT_EQ(r.size(), 1u);
            // The log prints values below zero as 0, so a stored -12.5 must appear there as 0.0.
            EXPECT_EQ(Fixed(std::max(std::stod(r[0][0]), 0.0), 1), Fixed(a, 1));
            EXPECT_EQ(Fixed(std::max(std::stod(r[0][1]), 0.0), 1), Fixed(b, 1));
        }
    }
    // The example's 450 simulated years hold nine log years at an interval of 50.
    EXPECT_EQ(blocks, 9);

    // LogLeafArea.txt: one profile per log year (year 0 too for the plot set up with trees).
    const Rows profiles = db.Rows("SELECT DISTINCT record, year FROM light ORDER BY record, year");
    size_t block = 0;
    Rows layers;
    size_t next = 0;
    for (const std::string& line : Lines(Out("LogLeafArea.txt"))) {
        if (line.find("Actual leaf-area index profile") != std::string::npos) {
            ASSERT_LT(block, profiles.size());
            // Checks the profile just finished before its layers are replaced. At the first
            // heading both sides are 0, and the last profile is checked after the loop.
            EXPECT_EQ(next, layers.size()) << "layers missing from the text";
            // Fetched from the top layer down, the order in which the report lists them.
            layers = db.Rows("SELECT layer, leaf_area_index_above, available_light FROM light WHERE record = " +
                             profiles[block][0] + " AND year = " + profiles[block][1] + " ORDER BY layer DESC");
            ++block;
            next = 0;
            continue;
        }
        int k = 0;
        double own = 0, cum = 0, light = 0;
        // Headings and other lines that do not begin with four numbers are passed over. The
        // layer's own leaf area is read only to reach the two values behind it.
        if (std::sscanf(line.c_str(), " %d %lf %lf %lf", &k, &own, &cum, &light) != 4) continue;
        SCOPED_TRACE(line);
        ASSERT_LT(next, layers.size());
        const auto& l = layers[next++];
        EXPECT_EQ(l[0], std::to_string(k));
        EXPECT_EQ(Fixed(std::stod(l[1]), 2), Fixed(cum, 2));
        EXPECT_EQ(Fixed(std::stod(l[2]), 2), Fixed(light, 2));
    }
    EXPECT_EQ(next, layers.size());
    EXPECT_EQ(block, profiles.size());
}

TEST_F(ExamplesExport, ThinningAndCutTreesEqualTheConsole)
{
    // The console names every tree a block removes, once per record that takes it.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> cut;  // (plot, year) -> tree ids
    // Tree lines name neither plot nor year, so the pair from the last thinning heading is kept
    // here and they are filed under it.
    std::pair<std::string, std::string> block;
    for (const std::string& line : Lines(ReadFileText(*root + "/with/out/console.txt"))) {
        char label[64];
        int plot = 0, year = 0, n = 0, id = 0;
        // The width of 63 leaves room in label for the terminating zero.
        if (std::sscanf(line.c_str(), " Thinning: %63s %d %d", label, &plot, &year) == 3) {
            block = {std::to_string(plot), std::to_string(year)};
        } else if (std::sscanf(line.c_str(), "%d: TreeID = %d", &n, &id) == 2) {
            cut[block].insert(std::to_string(id));
        }
    }
    ASSERT_EQ(cut.size(), 2u);
    for (const auto& [where, ids] : cut) {
        SCOPED_TRACE(where.second);
        const std::string rec = std::to_string(RecordOf().at(std::stoi(where.first)));
        std::set<std::string> fate;
        // A cut tree's last year is the year of the thinning, which ties it to the console's
        // heading.
        for (const auto& r : db.Rows("SELECT tree_id FROM tree_fate WHERE fate = 'cut' AND record = " + rec +
                                     " AND last_year = " + where.second)) {
            fate.insert(r[0]);
        }
        // Comparing whole sets finds both a tree the console names without a row and a row the
        // console does not name.
        EXPECT_EQ(fate, ids);
        EXPECT_EQ(db.Value("SELECT SUM(removed_stems_per_plot) FROM thinning WHERE record = " + rec + " AND year = " +
                           where.second),
                  std::to_string(ids.size()));
    }
    // The checks above cover only the plots and years on the console; the totals over all records
    // also catch cut trees or removals stored under another year.
    EXPECT_EQ(db.Value("SELECT COUNT(*) FROM tree_fate WHERE fate = 'cut'"),
              db.Value("SELECT SUM(removed_stems_per_plot) FROM thinning"));
    // Sugar maple, 30 % of its basal area by diameter from 20 to 100 cm, in year 30.
    EXPECT_EQ(db.Rows("SELECT species_number, mode, \"order\", basal_area_to_remove_pct, dbh_min_cm, dbh_max_cm FROM thinning "
                      "WHERE year = 30 ORDER BY rowid LIMIT 1"),
              (Rows{{"8", "2", "1", "30", "20.0", "100.0"}}));
}

TEST_F(ExamplesExport, CsvFilesHoldTheDatabaseTables)
{
    for (const TableSchema& t : Tables()) {
        if (EnsembleOnly(t.table)) continue;  // tests/ensemble
        SCOPED_TRACE(t.name);
        const std::string text = ReadFileText(*root + "/with/csv/" + t.name + ".csv");
        ASSERT_FALSE(text.empty());
        // The first LF must come directly after a CR. If the text has no CRLF at all, npos + 1
        // wraps to 0 and the comparison fails as well.
        EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "lines end with CRLF";
        Rows csv = ParseCsv(text);
        ASSERT_FALSE(csv.empty());
        EXPECT_EQ(csv[0], db.Columns(t.name));
        // The header goes before the sort below, which would otherwise move it in among the data
        // rows.
        csv.erase(csv.begin());
        // A real column is never mistaken for integers: every value has a decimal point or an
        // exponent, whole numbers too (25.0).
        for (size_t c = 0; c < t.columns.size(); ++c) {
            if (t.columns[c].type != ColumnType::real) continue;
            for (const auto& row : csv) {
                ASSERT_LT(c, row.size());
                if (!row[c].empty()) {
                    ASSERT_NE(row[c].find_first_of(".e"), std::string::npos) << t.columns[c].name;
                }
            }
        }
        // The same rows; the database keeps a keyed table in the order of its key.
        Rows rows = db.Rows(std::string("SELECT * FROM \"") + t.name + "\"");
        // Both sides are sorted as text, so the order of writing does not matter, while duplicates
        // and missing rows still show.
        std::sort(csv.begin(), csv.end());
        std::sort(rows.begin(), rows.end());
        ASSERT_EQ(csv.size(), rows.size());
        for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(csv[r], rows[r]) << "row " << r + 1;
    }
}

TEST(ExamplesExportUtf8, InterventionFileInUtf8GivesTheRowsOfItsLatin1Form)
{
    // The thinned example in French, once with the intervention file as bundled (ISO 8859-1) and
    // once converted to UTF-8: the same species are matched, so the same trees are cut and the
    // database holds the same thinning and tree-fate rows.
    const std::string latin1 = ReadFileText(kExamples + "/thinning.txt");
    std::string utf8;
    for (const unsigned char c : latin1) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // An ISO 8859-1 byte equals its Unicode code point, so two UTF-8 bytes are enough. For
            // 0xE9 the upper bits give 0xC0 | 3 = 0xC3 and the lower six give 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // If the example held only ASCII, both forms would be the same bytes and the comparison would
    // prove nothing.
    ASSERT_NE(utf8, latin1) << "the example names a species with an accent";
    std::map<std::string, Rows> thinning, cuts;
    for (const auto& [form, text] : {std::pair{"latin1", latin1}, std::pair{"utf8", utf8}}) {
        SCOPED_TRACE(form);
        const std::string dir = MakeScratchDir();
        const std::string thin = dir + "/thin.txt";
        // Binary mode writes the bytes unchanged on every platform, with no translation of line
        // ends.
        std::FILE* f = std::fopen(thin.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        ASSERT_EQ(RunQuarn(dir, {"run", kExamples + "/southern_quebec.run", "--thin", thin, "--lang", "fr", "--sqlite",
                                 "o.db", "-o", "o", "-q"}),
                  0);
        Database db{dir + "/o.db"};
        // The run's key is left out of the columns because it belongs to each run, and the fixed
        // order lets the two results be compared row by row.
        thinning[form] = db.Rows("SELECT record, replicate, year, species_number, mode, \"order\", basal_area_to_remove_pct, "
                                 "dbh_min_cm, dbh_max_cm, removed_stems_per_plot, removed_basal_area_m2_per_ha "
                                 "FROM thinning ORDER BY record, year, species_number, mode, \"order\"");
        cuts[form] = db.Rows("SELECT record, tree_id, species_number, last_year, dbh_cm FROM tree_fate "
                             "WHERE fate = 'cut' ORDER BY record, tree_id");
    }
    // A fixed count rules out that both runs matched no species and agree only in being empty.
    EXPECT_EQ(thinning["latin1"].size(), 5u);
    EXPECT_EQ(thinning["utf8"], thinning["latin1"]);
    EXPECT_FALSE(cuts["latin1"].empty());
    EXPECT_EQ(cuts["utf8"], cuts["latin1"]);
}
