// `quarn sweep design make` and `check`: each maker's design read back and applied to every
// record of a run file, a sample matrix with its problem file, and the refusals with their
// messages and exit statuses. `quarn sweep SOURCE DESIGN`: every row's units as the ensemble
// of the row's text gives them, the streams shared by the rows or not, and any split of the
// units (jobs, shards) giving the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ensemble/ensemble_fixture.h"

#include "support/cli_support.h"
#include "support/export_support.h"
#include "support/test_support.h"
#include "sweep/design.h"

namespace {

const std::string kSource = std::string(QUARN_TEST_DATA) + "/../..";
const std::string kRun = kSource + "/tests/golden/two_plots/work/two_plots.run";

const std::string kBounds =
    "Sugar_maple.GrowthRate 100 200\n"
    "Erable_rouge.LightClass 1 5\n"
    "site.FieldCap 15 35\n"
    "climate.warming 0 4\n";

}  // namespace

TEST(SweepCommand, MadeDesignsAreCheckedAgainstEveryRecord)
{
    const std::string dir = MakeScratchDir();
    const std::string bounds = WriteScratchFile("bounds.txt", kBounds);
    const struct {
        const char* maker;
        size_t rows;  // for 3 samples of 4 factors
    } cases[] = {{"morris", 3 * 5}, {"sobol", 3 * 10}, {"lhs", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker);
        const std::string design = dir + "/" + c.maker + ".csv";
        const CliResult made =
            Cli({"sweep", "design", "make", "--design", c.maker, "--samples", "3", "--bounds", bounds, "-o", design});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(made.err, "");
        const std::string text = ReadFileText(design);
        // The same design again from the same seed, another from another seed.
        const CliResult again =
            Cli({"sweep", "design", "make", "--design", c.maker, "--samples", "3", "--bounds", bounds});
        EXPECT_EQ(again.out, text);
        const CliResult other =
            Cli({"sweep", "design", "make", "--design", c.maker, "--samples", "3", "--bounds", bounds, "--seed", "9"});
        EXPECT_NE(other.out, text);

        const Design read = ReadDesignCsv(design, text);
        ASSERT_FALSE(read.HasErrors());
        ASSERT_EQ(read.tokens.size(), c.rows);
        const CliResult checked = Cli({"sweep", "design", "check", kRun, design});
        ASSERT_EQ(checked.status, 0) << checked.err;
        const std::vector<std::string> lines = Lines(checked.out);
        ASSERT_EQ(lines.size(), c.rows + 2);
        EXPECT_EQ(lines[0], design + ": " + std::to_string(c.rows) + " rows, 4 parameters, every row applies to the 2 "
                                                                       "records of " + kRun);
        EXPECT_EQ(lines[1].rfind("row", 0), 0u);
        // Each row's line shows its name and values as the design holds them.
        for (size_t r = 0; r < c.rows; ++r) {
            std::string want = read.rowNames[r];
            for (const std::string& token : read.tokens[r]) want += " " + token;
            std::string shown;
            for (const char ch : lines[r + 2]) {
                if (ch != ' ' || (!shown.empty() && shown.back() != ' ')) shown += ch;
            }
            EXPECT_EQ(shown, want);
        }
    }
}

TEST(SweepCommand, ChecksASampleMatrixWithItsProblemFile)
{
    const std::string dir = MakeScratchDir();
    const std::string problem = WriteScratchFile(
        "problem.json",
        "{\"num_vars\": 2, \"names\": [\"Sugar_maple.GrowthRate\", \"site.SoilFert\"], \"bounds\": [[100, 200], [1, 4]]}");
    const std::string matrix =
        WriteScratchFile("samples.txt", "1.250000000000000000e+02 2.000000000000000000e+00\n150 3.5\n");
    const CliResult checked = Cli({"sweep", "design", "check", kRun, "--problem", problem, "--matrix", matrix});
    ASSERT_EQ(checked.status, 0) << checked.err;
    const std::vector<std::string> lines = Lines(checked.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "1    1.250000000000000000e+02  2.000000000000000000e+00");
    EXPECT_EQ(lines[3], "2                         150                       3.5");

    const std::string bad = WriteScratchFile("bad.txt", "150 3.5\n150 1e9\n");
    const CliResult refused = Cli({"sweep", "design", "check", kRun, "--problem", problem, "--matrix", bad});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error in design " + bad + ", line 2, column site.SoilFert: SoilFert must be a number of "
                                                      "tonnes per hectare and year from 0 to 1000, found '1e9'\n");
    EXPECT_EQ(refused.out, "");

    // A name of the problem is refused in the problem file, at its line.
    const std::string misnamed = WriteScratchFile("misnamed.txt", "Sugar_maple.GrowthRate 100 200\nsite.Soilfert 1 4\n");
    const CliResult unknown = Cli({"sweep", "design", "check", kRun, "--problem", misnamed, "--matrix", matrix});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.err, "Error in design " + misnamed + ", line 2, column site.Soilfert: unknown site parameter "
                                                           "'Soilfert' in column 'site.Soilfert'; did you mean site.SoilFert?\n");
}

TEST(SweepCommand, RefusesWithTheReason)
{
    const std::string dir = MakeScratchDir();
    const std::string bounds = WriteScratchFile("bounds.txt", kBounds);
    std::string sixteen;
    const char* params[] = {"AgeMax", "DbhMax", "HtMax", "HtShape", "GrowthRate", "DegdMin", "DegdMax", "Seeds"};
    for (const char* p : params) {
        sixteen += std::string("Sugar_maple.") + p + " 1 2\n" + "Red_maple." + p + " 1 2\n";
    }
    const std::string sixteenFile = WriteScratchFile("sixteen.txt", sixteen);
    const std::string design = WriteScratchFile("d.csv", "row,Beech.GrowthRate,site.FieldCap\na,150,20\nb,160,x\n");
    const std::string absent = WriteScratchFile("absent.csv", "row,Beech.GrowthRate\na,150\n");
    const std::string badBounds = WriteScratchFile("bad.txt", "site.FieldCap 30 10\n");
    const std::string outside = WriteScratchFile("outside.txt", "site.FieldCap 10 3000\n");
    // A design named summary.csv in the output directory of a --summary.
    const std::string summaryDesign = WriteScratchFile("summary.csv", "site.SoilFert\n2\n");
    const std::string summaryDir = std::filesystem::path(summaryDesign).parent_path().string();
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"sweep", "design", "check", kRun, design},
         "Error in design " + design + ", line 3, column site.FieldCap: FieldCap must be a decimal number, found 'x'\n"},
        {{"sweep", "design", "check", kRun, absent},
         "Error in design " + absent + ", line 2 (row a): " + kRun +
             ", record 1 (BareGround) has no line for species Beech (column Beech.GrowthRate): it holds 8 species\n"},
        {{"sweep", "design", "check", dir + "/none.run", design}, "cannot read the run file " + dir + "/none.run"},
        {{"sweep", "design", "make", "--design", "sobol", "--samples", "2", "--bounds", sixteenFile},
         "a Sobol point of 2 x 16 dimensions, above the 31 of its direction numbers: at most 15 factors"},
        {{"sweep", "design", "make", "--design", "morris", "--samples", "2", "--bounds", bounds, "--levels", "5"},
         "--levels must be an even number of 2 or more, found 5"},
        {{"sweep", "design", "make", "--design", "lhs", "--samples", "2", "--bounds", badBounds},
         "Error in design " + badBounds + ", line 1, column site.FieldCap: the lower bound of site.FieldCap must be below "
                                          "its upper bound, found 30 and 10\n"},
        {{"sweep", "design", "make", "--design", "lhs", "--samples", "2", "--bounds", outside},
         "FieldCap must be a depth of water from 0 to 1000 cm"},
        {{"sweep", "design", "make", "--design", "sobol", "--samples", "1000001", "--bounds", bounds},
         "the design would hold 10000010 rows, above the 10000000"},
        {{"sweep", "design", "check", kRun}, "give a design, or --problem and --matrix"},
        // A sweep refuses its design as the check does, before anything is written.
        {{"sweep", kRun, design, "-o", dir + "/never"},
         "Error in design " + design + ", line 3, column site.FieldCap: FieldCap must be a decimal number, found 'x'\n"},
        {{"sweep", kRun, absent, "-o", dir + "/never"},
         "Error in design " + absent + ", line 2 (row a): " + kRun + ", record 1 (BareGround) has no line for species Beech"},
        {{"sweep", kRun, "-o", dir + "/never"}, "give a design, or --problem and --matrix"},
        {{"sweep", kRun, absent, "-o", dir + "/never", "--independent-streams", "--rng", "ran2"},
         "--independent-streams needs --rng mt19937_64"},
        {{"sweep", kRun, absent, "-o", dir + "/never", "--summary", "basal_area@50,share@50"},
         "--summary: the metric 'share@50' needs a species: share.SPECIES@YEAR"},
        {{"sweep", kRun, absent, "-o", dir + "/never", "--summary", "basal_area.Sugar_mapel@50"},
         "names the species 'Sugar_mapel', which the catalogue does not have; did you mean Sugar_maple?"},
        {{"sweep", kRun, summaryDesign, "-o", summaryDir, "--summary", "stems@2", "--force"},
         "is the summary " + summaryDir + "/summary.csv the sweep writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliResult r = Cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/never"));
}

namespace {

using ensemble_test::Differences;
using ensemble_test::FilesUnder;

// The files of `dir`'s folder `sub`, by their path below it.
std::map<std::string, std::string> FilesOf(const std::string& dir, const std::string& sub)
{
    return FilesUnder(dir + "/" + sub);
}

}  // namespace

// Each design row's units are the units of its text: the folder row-N of a sweep holds what a
// sweep of the run file with row N applied, under a design of that row alone, writes, and for a
// single year what `quarn run --replicates` of it writes. A row repeating the record's values
// under ran2 gives the bytes of a plain run.
TEST(SweepRun, EveryRowRunsItsText)
{
    const std::string dir = MakeScratchDir();
    const std::string run = WriteScratchFile("one.run", ensemble_test::RunFileOf({ensemble_test::SmallRecord(1, 6)}));
    const std::string header = "row,Sugar_maple.GrowthRate,site.SoilFert,climate.warming\n";
    const std::vector<std::string> rows = {"base,150,2.5,0\n", "fast,190,3.5,2\n"};
    const std::string designText = header + rows[0] + rows[1];
    const std::string design = WriteScratchFile("d.csv", designText);
    const CliResult swept = Cli({"sweep", run, design, "--replicates", "2", "--seed", "7", "-o", dir + "/sweep", "-q"});
    ASSERT_EQ(swept.status, 0) << swept.err;
    const Design read = ReadDesignCsv(design, designText);
    for (size_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const AppliedRow applied = ApplyDesignRow(ReadFileText(run), 1, read, row, ClimateTrend{});
        ASSERT_EQ(applied.problem, "");
        EXPECT_EQ(applied.text == ReadFileText(run), row == 0) << "only the fast row changes the record";
        const std::string rowRun = WriteScratchFile("row.run", applied.text);
        const std::string alone = WriteScratchFile("alone.csv", header + rows[row]);
        const std::string out = dir + "/row" + std::to_string(row + 1);
        const CliResult r = Cli({"sweep", rowRun, alone, "--replicates", "2", "--seed", "7", "-o", out, "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto want = FilesOf(out, "row-1");
        const auto got = FilesOf(dir + "/sweep", "row-" + std::to_string(row + 1));
        ASSERT_EQ(want.size(), 2u * 17u);
        EXPECT_EQ(Differences(want, got), std::vector<std::string>{});
    }
    EXPECT_NE(FilesOf(dir + "/sweep", "row-1"), FilesOf(dir + "/sweep", "row-2"));

    // Through year 1 a sweep's units draw the ensemble's streams: each row's one-year units are
    // those of `quarn run --replicates` of its text.
    const std::string oneYearText = "row,Sugar_maple.GrowthRate,site.nyears\nbase,150,1\nfast,190,1\n";
    const std::string oneYear = WriteScratchFile("one_year.csv", oneYearText);
    ASSERT_EQ(Cli({"sweep", run, oneYear, "--replicates", "2", "--seed", "7", "-o", dir + "/year1", "-q"}).status, 0);
    const Design yearRows = ReadDesignCsv(oneYear, oneYearText);
    for (size_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const std::string rowRun = WriteScratchFile("row.run", ApplyDesignRow(ReadFileText(run), 1, yearRows, row, {}).text);
        const std::string out = dir + "/run" + std::to_string(row + 1);
        ASSERT_EQ(Cli({"run", rowRun, "--replicates", "2", "--seed", "7", "-o", out, "-q"}).status, 0);
        const auto want = FilesOf(out, "");
        ASSERT_EQ(want.size(), 2u * 17u);
        EXPECT_EQ(Differences(want, FilesOf(dir + "/year1", "row-" + std::to_string(row + 1))), std::vector<std::string>{});
    }

    const std::string base = WriteScratchFile("base.csv", "site.SoilFert\n2.5\n");
    ASSERT_EQ(Cli({"run", run, "-o", dir + "/plain", "-q"}).status, 0);
    ASSERT_EQ(Cli({"sweep", run, base, "--rng", "ran2", "-o", dir + "/once", "-q"}).status, 0);
    EXPECT_EQ(SimulatedFiles(dir + "/plain"), SimulatedFiles(dir + "/once/row-1/record-1/replicate-1"));
}

// Common random numbers: two rows of the same values give the same files, each row's replicate
// r the ensemble's replicate r; with --independent-streams they differ. Any split of the units
// over workers and shards gives the same files.
TEST(SweepRun, RowsShareTheirStreamsUnlessTold)
{
    const std::string dir = MakeScratchDir();
    const std::string run = WriteScratchFile("two.run", ensemble_test::RunFileOfRecords(2));
    const std::string design = WriteScratchFile("twins.csv", "row,site.SoilFert\na,2\nb,2\n");
    const std::vector<std::string> common = {"sweep", run, design, "--replicates", "2", "-q"};
    const auto swept = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"-o", dir + "/" + name});
        args.insert(args.end(), more.begin(), more.end());
        const CliResult r = Cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return FilesUnder(dir + "/" + name);
    };
    const auto shared = swept("common", {"--jobs", "1"});
    ASSERT_EQ(shared.size(), 2u * 2u * 2u * 17u);
    EXPECT_EQ(FilesOf(dir + "/common", "row-1"), FilesOf(dir + "/common", "row-2"));
    const auto own = swept("own", {"--independent-streams"});
    // A unit's files, by name, in a sweep's files.
    const auto unitOf = [](const std::map<std::string, std::string>& files, const std::string& folder) {
        std::map<std::string, std::string> unit;
        for (const auto& [path, text] : files) {
            if (path.rfind(folder + "/", 0) == 0) unit[path.substr(folder.size() + 1)] = text;
        }
        return unit;
    };
    for (const char* unit : {"record-1/replicate-1", "record-2/replicate-2"}) {
        SCOPED_TRACE(unit);
        const std::string in = unit;
        EXPECT_NE(unitOf(own, "row-1/" + in), unitOf(shared, "row-1/" + in)) << "no row draws the ensemble's stream";
        EXPECT_NE(unitOf(own, "row-2/" + in), unitOf(own, "row-1/" + in));
    }

    EXPECT_EQ(swept("jobs", {"--jobs", "5"}), shared);
    auto shards = swept("shard0", {"--shard", "0/3"});
    for (const char* k : {"1/3", "2/3"}) {
        const auto part = swept(std::string("shard") + k[0], {"--shard", k});
        shards.insert(part.begin(), part.end());
    }
    EXPECT_EQ(Differences(shards, shared), std::vector<std::string>{});
}

namespace {

// The rows of a query, one line each, values separated by '|' (reals to 17 digits).
std::string QueryText(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db) << ": " << sql;
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            char value[64];
            if (sqlite3_column_type(st, c) == SQLITE_FLOAT) {
                std::snprintf(value, sizeof value, "%.17g", sqlite3_column_double(st, c));
                text += value;
            } else if (sqlite3_column_type(st, c) != SQLITE_NULL) {
                text += reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            }
            text += c + 1 < sqlite3_column_count(st) ? "|" : "\n";
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return text;
}

}  // namespace

// The database of a sweep: every table keyed by the design row, each row's rows those of a sweep
// of the row's text under that row alone (its summary over the replicates too), the design
// table holding the rows' values; the same tables for any number of workers and from a merge
// of 3 shards.
TEST(SweepRun, TheDatabaseKeysEveryTableByTheDesignRow)
{
    const std::string dir = MakeScratchDir();
    const std::string runText = ensemble_test::RunFileOfRecords(2);
    const std::string run = WriteScratchFile("two.run", runText);
    // Every year an output year, so that the stand of every year is compared.
    const std::string header = "row,Sugar_maple.GrowthRate,site.SoilFert,site.outint\n";
    const std::vector<std::string> rows = {"slow,120,2,1\n", "fast,190,3,1\n"};
    const std::string designText = header + rows[0] + rows[1];
    const std::string design = WriteScratchFile("d.csv", designText);
    const std::vector<std::string> args = {"sweep", run, design, "--replicates", "2", "-q", "--reports", "none"};
    const auto sweep = [&](const std::string& name, std::vector<std::string> more) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"-o", dir + "/" + name, "--sqlite", dir + "/" + name + ".db"});
        a.insert(a.end(), more.begin(), more.end());
        const CliResult r = Cli(a);
        EXPECT_EQ(r.status, 0) << r.err;
        return dir + "/" + name + ".db";
    };
    const std::string db = sweep("jobs1", {"--jobs", "1"});
    EXPECT_EQ(QueryText(db, "SELECT design_row, row_name, parameter, value FROM design"),
              "1|slow|Sugar_maple.GrowthRate|120\n1|slow|site.SoilFert|2\n1|slow|site.outint|1\n"
              "2|fast|Sugar_maple.GrowthRate|190\n2|fast|site.SoilFert|3\n2|fast|site.outint|1\n");

    const Design read = ReadDesignCsv(design, designText);
    const struct {
        const char* table;
        const char* columns;
    } tables[] = {
        {"plot", "record, replicate, plot_name, soil_fertility_kg_per_plot_per_year"},
        {"species", "record, species_number, code, growth_rate"},
        {"stand", "record, replicate, year, species_number, stems_per_ha, basal_area_m2_per_ha"},
        {"ensemble_stand", "record, year, species_number, replicates, basal_area_m2_per_ha_mean, stems_per_ha_sd"},
    };
    for (size_t row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        std::string text = runText;
        for (int record = 1; record <= 2; ++record) text = ApplyDesignRow(text, record, read, row, ClimateTrend{}).text;
        const std::string alone = dir + "/alone" + std::to_string(row) + ".db";
        const CliResult r = Cli({"sweep", WriteScratchFile("row.run", text), WriteScratchFile("row.csv", header + rows[row]),
                                 "--replicates", "2", "-q", "--reports", "none", "-o", dir + "/alone" + std::to_string(row),
                                 "--sqlite", alone});
        ASSERT_EQ(r.status, 0) << r.err;
        for (const auto& t : tables) {
            SCOPED_TRACE(t.table);
            const std::string select = std::string("SELECT ") + t.columns + " FROM " + t.table;
            const std::string order = std::string(" ORDER BY ") + t.columns;
            const std::string want = QueryText(alone, select + order);
            EXPECT_EQ(QueryText(alone, select + " WHERE design_row = 1" + order), want);
            EXPECT_NE(want, "");
            EXPECT_EQ(QueryText(db, select + " WHERE design_row = " + std::to_string(row + 1) + order), want);
        }
    }

    const auto tablesOf = ensemble_test::TablesOf;
    EXPECT_EQ(tablesOf(sweep("jobs4", {"--jobs", "4"})), tablesOf(db));
    std::vector<std::string> shards;
    for (const char* k : {"0/3", "1/3", "2/3"}) shards.push_back(sweep(std::string("shard") + k[0], {"--shard", k}));
    std::vector<std::string> merge = {"merge", dir + "/merged.db"};
    merge.insert(merge.end(), shards.begin(), shards.end());
    const CliResult merged = Cli(merge);
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(tablesOf(dir + "/merged.db"), tablesOf(db));
}

// --summary: one line per unit in unit order, the design's values beside its outputs, each
// output the stand of the database's stand_total (or its species' rows) in its year, empty for
// a year the record does not reach; the same file for any number of workers.
TEST(SweepRun, TheSummaryHoldsEveryUnitsOutputsOfItsYears)
{
    const std::string dir = MakeScratchDir();
    const std::string run = WriteScratchFile("two.run", ensemble_test::RunFileOfRecords(2));  // 3 and 4 years
    // Every year an output year, so that the database has the stand of every year.
    const std::string design = WriteScratchFile("d.csv", "row,Sugar_maple.GrowthRate,site.outint\nslow,120,1\nfast,190,1\n");
    const std::string metrics = "basal_area@3,stems@3,share.Erable_à_sucre@3,biomass.8@4";
    const auto sweep = [&](const std::string& name, const std::string& jobs) {
        const CliResult r = Cli({"sweep", run, design, "--replicates", "2", "-q", "--reports", "none", "--jobs", jobs,
                                 "--summary", metrics, "-o", dir + "/" + name, "--sqlite", dir + "/" + name + ".db"});
        EXPECT_EQ(r.status, 0) << r.err;
        return ReadFileText(dir + "/" + name + "/summary.csv");
    };
    const std::string summary = sweep("one", "1");
    EXPECT_EQ(sweep("four", "4"), summary);
    const std::vector<std::string> lines = Lines(summary);
    ASSERT_EQ(lines.size(), 1u + 2 * 2 * 2);
    EXPECT_EQ(lines[0], "design_row,row_name,Sugar_maple.GrowthRate,site.outint,record,replicate,status," + metrics);
    const std::string db = dir + "/one.db";
    size_t line = 1;
    for (int row = 1; row <= 2; ++row) {
        for (int record = 1; record <= 2; ++record) {
            for (int replicate = 1; replicate <= 2; ++replicate, ++line) {
                SCOPED_TRACE(lines[line]);
                const std::string unit = " AND design_row = " + std::to_string(row) + " AND record = " +
                                         std::to_string(record) + " AND replicate = " + std::to_string(replicate);
                const auto value = [&](const std::string& sql) {
                    return ensemble_test::QueryReal(db, sql + unit);
                };
                std::vector<std::string> cells(1);
                for (const char c : lines[line]) {
                    if (c == ',') {
                        cells.emplace_back();
                    } else {
                        cells.back() += c;
                    }
                }
                ASSERT_EQ(cells.size(), 11u);
                cells.erase(cells.begin() + 3);  // outint
                EXPECT_EQ(cells[0], std::to_string(row));
                EXPECT_EQ(cells[1], row == 1 ? "slow" : "fast");
                EXPECT_EQ(cells[2], row == 1 ? "120" : "190");
                EXPECT_EQ(cells[3] + "," + cells[4] + "," + cells[5],
                          std::to_string(record) + "," + std::to_string(replicate) + ",0");
                const double total = value("SELECT basal_area_m2_per_ha FROM stand_total WHERE year = 3");
                EXPECT_EQ(std::stod(cells[6]), total);
                EXPECT_EQ(std::stod(cells[7]), value("SELECT stems_per_ha FROM stand_total WHERE year = 3"));
                const double maple =
                    value("SELECT COALESCE(SUM(basal_area_m2_per_ha), 0) FROM stand WHERE year = 3 AND species_number = 8");
                EXPECT_DOUBLE_EQ(std::stod(cells[8]), 100 * maple / total);
                if (record == 1) {
                    EXPECT_EQ(cells[9], "") << "record 1 simulates 3 years";
                } else {
                    EXPECT_EQ(std::stod(cells[9]),
                              value("SELECT biomass_kg_per_ha FROM stand WHERE year = 4 AND species_number = 8"));
                }
            }
        }
    }
}

// Under common random numbers a parameter the model never reads (the longitude, the interval of
// the progress lines) has an effect of exactly 0 on every output.
TEST(SweepRun, AParameterTheModelDoesNotReadHasNoEffect)
{
    const std::string dir = MakeScratchDir();
    const std::string run = WriteScratchFile("two.run", ensemble_test::RunFileOfRecords(2));
    const std::string design = WriteScratchFile("d.csv", "site.Longitude,site.logint\n-71.9,10\n-60,3\n");
    const CliResult r = Cli({"sweep", run, design, "--replicates", "3", "-q", "--reports", "none", "-o", dir,
                             "--summary", "basal_area@3,stems@3,biomass@2,share.Sugar_maple@3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(ReadFileText(dir + "/summary.csv"));
    ASSERT_EQ(lines.size(), 1u + 2 * 2 * 3);
    // Each line from its record's number on: record, replicate, status and the outputs.
    const auto outputs = [](const std::string& line) {
        size_t at = 0;
        for (int comma = 0; comma < 4; ++comma) at = line.find(',', at) + 1;
        return line.substr(at);
    };
    for (size_t unit = 1; unit <= 6; ++unit) {
        SCOPED_TRACE(lines[unit]);
        EXPECT_EQ(outputs(lines[unit + 6]), outputs(lines[unit]));
        EXPECT_NE(outputs(lines[unit]).find(",0,"), std::string::npos);
    }
}
