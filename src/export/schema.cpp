// The schema of a run's results: one table per kind of observation, long form, keyed by the
// run, the record's position in the run file and the replicate, with the units in the column
// names and, beside each column, what it holds (docs/database.md is made from these).
#include "export/schema.h"

#include <string>
#include <utility>

namespace {
// One-letter names for the column types in the table list below. They decide only the declared SQL
// type, through `TypeName`; the unit and the meaning of a column are the strings that follow the
// type in each initialiser.
constexpr ColumnType I = ColumnType::integer;
constexpr ColumnType R = ColumnType::real;
constexpr ColumnType T = ColumnType::text;

// The leading columns most tables share.
const Column kRunId{"run_key", I, "", "the run (`run.run_key`)"};
// With `kReplicate` this names one simulated plot within a run. Each table that takes both columns
// lists them in this order straight after `run_key`, which is the order `kPlotKey` gives in the
// foreign keys to `plot`.
const Column kRecord{"record", I, "", "position of the plot record in the run file, from 1"};
const Column kReplicate{"replicate", I, "", "replicate of the record, from 1 (1 without `--replicates`)"};
// `kYear` and `kEventYear` both make a column called `year`, so keys and joins treat them alike.
// Only the description differs: a table of states can have rows at year 0, when a tree list has
// been set up and nothing simulated yet, while a table of yearly events starts at 1.
const Column kYear{"year", I, "", "simulation year (0: the set-up of a record that starts from a tree list)"};
const Column kEventYear{"year", I, "", "simulation year, from 1"};
// The number is a slot within one record, not a code that holds across records: slot 2 of record 1
// and slot 2 of record 5 can be different species. A join to `species` therefore needs `record` as
// well, as `kSpeciesKey` has it.
const Column kSpecies{"species_number", I, "", "slot of the species line in the record (`species`)"};

// The column lists of the foreign keys, for references to `run`, `plot` and `species` in turn.
// SQLite accepts a parent key only if its columns are the parent's primary key or carry a unique
// constraint, so each list has to name the same columns as the key of its table below. They are
// written without `design_row`; `WithDesignRow` adds it to the copies held in the references and
// to the parents' keys in the same pass.
const std::vector<const char*> kRunKey{"run_key"};
const std::vector<const char*> kPlotKey{"run_key", "record", "replicate"};
// There is no `replicate` here because `species` has rows from the first replicate only. A `stand`
// row of replicate 3 refers to the same species row as one of replicate 1; with `replicate` in the
// list it would refer to a row that is never written.
const std::vector<const char*> kSpeciesKey{"run_key", "record", "species_number"};

// Builds the schema as it reads before `design_row` is added; only `Tables` should call it, since
// any other user would see columns and keys that differ from those in the database. Each
// initialiser gives, by position, the table, its name, its columns, the number of leading columns
// that form the key, whether that key is unique, the foreign keys, a sentence on when rows are
// written and, for some tables, a longer note.
std::array<TableSchema, kTableCount> MakeTables()
{
    // The key is a count of leading columns, so key columns must stand first, and a column
    // inserted among them silently changes the key. For `tree` the 5 means run_key, record,
    // replicate, year and tree_id. Rows travel as bare values without column names
    // (`RunExport::Emit` and `Pass`), so a column added or moved here needs the same change where
    // its row is built. `run` is the exception to the leading `run_key`: its own key is `run_id`,
    // and `run_key` stands near its end.
    return {{
        {Table::run, "run",
         {{"run_id", T, "", "32 hexadecimal digits that identify the run: run.json's `run_id`"},
          {"quarn_version", T, "", "version of the program that wrote the results (run.json names its commit, compiler and C library too)"},
          {"started_utc", T, "UTC", "when the run started, ISO 8601 (`2026-12-22T11:00:00Z`); in a merged database, as `quarn_version` and `run_id`, the first shard's"},
          {"finished_utc", T, "UTC", "when it ended (in a merged database: when the merge ended); NULL while it runs"},
          {"status", T, "", "`running`, `completed`, `interrupted` or `failed`"},
          {"exit_status", I, "", "the program's exit status; NULL while it runs"},
          {"command_line", T, "", "the command as typed, each word quoted as a POSIX shell needs it (in a merged database: the `quarn merge` command)"},
          {"run_file", T, "", "the run file as named on the command line"},
          {"run_file_sha256", T, "", "SHA-256 of the run file's bytes"},
          {"intervention_file", T, "", "`--thin` as named; NULL without"},
          {"intervention_file_sha256", T, "", "SHA-256 of its bytes; NULL without"},
          {"language", T, "", "`en` or `fr` (`--lang`)"},
          {"rng", T, "", "generator of the uniform draws: `ran2`, the default without `--replicates`, or `mt19937_64`, the default with `--replicates` (`--rng`)"},
          {"seed", I, "", "`--seed` of a run on `mt19937_64` (1 when not given); a seed of 2^63 or more is stored as the signed 64-bit integer of the same bits (add 2^64 to a negative value). NULL for `ran2`, which restarts every record from its one fixed seed"},
          {"replicates", I, "", "`--replicates` (1 without)"},
          {"climate_file", T, "", "`--climate`, the weather series as named; NULL without (every month drawn from the run file's normals)"},
          {"climate_file_sha256", T, "", "SHA-256 of its bytes; NULL without"},
          {"climate_first_year", I, "calendar year", "`--climate-first-year`: the calendar year of simulated year 1; NULL when not given"},
          {"warming_c_per_century", R, "°C per 100 years", "`--warming`: trend of the temperature means the months are drawn from (0 without)"},
          {"precipitation_change_pct_per_century", R, "% per 100 years", "`--precipitation-change`: trend of the precipitation means (0 without)"},
          {"trend_from_year", I, "simulated year", "`--trend-from-year`: the year the trends start from (1 when not given)"},
          {"units", I, "", "(record, replicate) units of an ensemble, of all its shards together; NULL for a run without `--replicates`, `--jobs`, `--shard` or `--mpi`"},
          {"shard", I, "", "K of `--shard K/N`; NULL otherwise, and in a merged database"},
          {"shard_count", I, "", "N of `--shard K/N`, also in the database merged from the shards; NULL for a run without shards"},
          {"inputs_sha256", T, "", "SHA-256 of everything that decides an ensemble's results (the inputs' bytes, seed, replicates, generator, language, tables, tree interval, shard count, climate options): the merge takes only shards that agree on it; NULL outside ensembles"},
          {"failed_units", T, "", "an ensemble's units whose run failed: a JSON array of objects with `record`, `replicate` and `message` (`[]` when none failed; NULL for a run without `--replicates` or `--jobs`)"},
          {"run_key", I, "", "the number the first 13 hexadecimal digits of `run_id` write (below 2^52, exact in a double): the first column of every other table, eight bytes a row where `run_id` would take 33; unique in a database (two runs share it by a chance of one in 2^52)"},
          {"shard_sha256", T, "", "a shard's seal (`--shard K/N`): the SHA-256 of its run row and rows, set when it has ended; `quarn merge` checks it (NULL otherwise)"}},
         1, true, {},
         "one row about the run, written when it starts (`running`) and again, complete, when it ends",
         "A run interrupted by Ctrl-C or SIGTERM says `interrupted` (exit status 130 or 143), a run that "
         "fails (a bad record, a tree growing out of bounds) `failed` (exit status 1); both keep every "
         "finished year. A killed process (SIGKILL) leaves `running`."},
        {Table::plot, "plot",
         {kRunId, kRecord, kReplicate,
          {"plot_name", T, "", "the name on the record's header line"},
          {"plot_number", I, "", "the number on the header line"},
          {"area_m2", R, "m²", "plot area"},
          {"years", I, "years", "years simulated (`nyears`)"},
          {"output_interval_years", I, "years", "interval of the stand outputs (`outint`)"},
          {"latitude_deg", R, "degrees", "location line"},
          {"longitude_deg", R, "degrees", "location line"},
          {"elevation_m", R, "m", "location line"},
          {"latitude_row", I, "", "row 1..20 of the day-length table the latitude selects"},
          {"field_capacity_cm", R, "cm of water", "soil line"},
          {"wilting_point_cm", R, "cm of water", "soil line"},
          {"soil_fertility_kg_per_plot_per_year", R, "kg per plot per year", "soil fertility as the model uses it: the run file's t/ha/year × `area_m2` / 10, as Print.txt shows it", "soil_fertility"},
          {"initial_trees_per_plot", I, "trees on the plot", "trees of the record's tree list (0 from bare ground)", "initial_trees"},
          {"note", T, "", "the note line; NULL when the record has none"}},
         3, true, {{Table::run, kRunKey}},
         "one row per record and replicate, written when the record is set up"},
        {Table::species, "species",
         {kRunId, kRecord, kSpecies,
          {"code", T, "", "species code (`SpecCode`)"},
          {"name_en", T, "", "English name of the catalogue (the code for a species beyond the catalogue)"},
          {"name_fr", T, "", "French name of the catalogue (the code beyond it)"},
          {"age_max_years", R, "years", "`AgeMax`"},
          {"dbh_max_cm", R, "cm", "`DbhMax`"},
          {"height_max_cm", R, "cm", "`HtMax`"},
          {"height_shape", R, "", "`HtShape`"},
          {"growth_rate", R, "", "`GrowthRate`"},
          {"degree_days_min", R, "degree-days", "`DegdMin`"},
          {"degree_days_max", R, "degree-days", "`DegdMax`"},
          {"light_class", I, "1..5", "`LightClass`"},
          {"drought_tolerance_tenths", I, "tenths", "`DroughtTol`"},
          {"nutrient_class", I, "1..3", "`NutriClass`"},
          {"crown_form", I, "1..4", "`CrownForm`"},
          {"seeds", R, "", "`Seeds` as read (1 for every species when the first line's is negative), before the model rescales it by the seed zones"},
          {"regeneration_scale", R, "", "`RegenScale`"},
          {"seed_zone_of_influence", R, "", "`SeedZoneInf`"},
          {"stress_mortality_per_year", R, "probability per year", "`StressMortProb`"}},
         3, true, {{Table::run, kRunKey}},
         "one row per species line of each record (from its first replicate: every replicate has the same lines; a shard has the rows of the records whose first replicate it ran)"},
        {Table::stand, "stand",
         {kRunId, kRecord, kReplicate, kYear, kSpecies,
          {"stems_per_ha", R, "stems/ha", "stems of 0.5 cm and more (Print.txt's `Density`)"},
          {"basal_area_m2_per_ha", R, "m²/ha", "basal area of those stems, π taken as 3.14159 as in the text reports (basal_area.txt)"},
          {"biomass_kg_per_ha", R, "kg/ha", "woody biomass of every stem of the species, 0.1193 · dbh^2.393 each"},
          {"leaf_area_m2_per_plot", R, "m² on the plot", "leaf area of every stem of the species: the sum of its trees' `tree.leaf_area_m2`", "leaf_area_m2"},
          {"relative_importance_pct", R, "%", "Print.txt's RIV2000: the mean of the species' share of all stems (every size) and of the basal area of the stems of 0.5 cm and more", "relative_importance"}},
         5, true, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "every output year (`outint`, and year 0 of a tree list), one row per species present",
         "A species has a row exactly when Print.txt and basal_area.txt give it one (a stem of 0.5 cm or "
         "more, or a share of the importance). The view **`stand_total`** (`run_key`, `design_row`, `record`, "
         "`replicate`, `year`, `stems_per_ha`, `basal_area_m2_per_ha`, `biomass_kg_per_ha`, "
         "`leaf_area_m2_per_plot`) sums the species: Print.txt's `Total` line. The stand's leaf-area "
         "index that Print.txt prints is in `canopy`: it is worked out from the light profile's "
         "layers, not from `leaf_area_m2_per_plot / area_m2`; the `light` table has the profile."},
        {Table::canopy, "canopy",
         {kRunId, kRecord, kReplicate, kYear,
          {"leaf_area_index", R, "m²/m²", "the stand's leaf-area index as Print.txt prints it: the leaf area of the 225 layers of the year's light profile added up from the top down to layer 1, per m² of plot; a crown slice counts in each layer whose window holds its height, and in none when no window does, so this is not the trees' leaf area over the plot (`stand_total.leaf_area_m2_per_plot / plot.area_m2`) and can lie far from it; 0 without trees"}},
         4, true, {{Table::plot, kPlotKey}},
         "every output year, one row"},
        {Table::size_class, "size_class",
         {kRunId, kRecord, kReplicate, kYear, kSpecies,
          {"dbh_min_cm", R, "cm", "lower bound of the diameter class, included: 0.5, 1, 9, 20, 30, …, 80"},
          {"dbh_max_cm", R, "cm", "upper bound, excluded; NULL for the open class from 80 cm"},
          {"stems_per_ha", R, "stems/ha", "stems of the class, not rounded (size_classes.txt rounds them half up to whole stems)"}},
         6, true, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "every output year, ten rows per species present in `stand`"},
        // Tree identifiers come from the run file for the initial trees: not declared unique.
        {Table::tree, "tree",
         {kRunId, kRecord, kReplicate, kYear,
          {"tree_id", I, "", "the tree's identifier: the tree list's for the initial trees, new stems numbered after them"},
          kSpecies,
          {"dbh_cm", R, "cm", "diameter at breast height"},
          {"height_m", R, "m", "height from the species' height curve (trees.txt's `Height`; the light profile takes at least 1 m)"},
          {"crown_base_m", R, "m", "height of the crown base"},
          {"crown_width_m", R, "m", "crown diameter: set when the tree is established (from its diameter and the stand's density and basal area then), afterwards never widened: narrowed as its crown base rises, except for cylindrical crowns (form 4)"},
          {"leaf_area_m2", R, "m²", "the tree's leaf area as the year's canopy pass cuts its crown into slices (after growth and regeneration, before the year's interventions), whether or not the light profile counts them (a slice counts in the layers whose window holds its height, and in none when no window does; `canopy.leaf_area_index` is made of the counted ones): the species' leaf-area equation for its diameter, height and crown length before the year's rise of the crown base, times the share of the species' crown profile above the crown base (0.999 for most species, 0.990 for species 12 and 21), which is the sum of its crown's slices; 0 for a species without a crown profile; a crown deeper than 45 m counts its top 225 slices only"},
          {"biomass_kg", R, "kg", "woody biomass, 0.1193 · dbh^2.393"},
          {"x_m", R, "m", "position on the plot from the corner (0, 0)"},
          {"y_m", R, "m", "position on the plot from the corner (0, 0)"}},
         5, false, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "every output year (see `--tree-every`), one row per living tree, in the order of the tree list (trees.txt)"},
        {Table::climate, "climate",
         {kRunId, kRecord, kReplicate,
          kEventYear,
          {"degree_days", R, "degree-days", "degree-days above 5.56 °C"},
          {"drought_index", R, "0..1", "dry days of the growing season over its length"},
          {"potential_evapotranspiration_cm", R, "cm", "the year's sum"},
          {"growing_season_start_day", R, "day of the year", "first day of the growing season, not rounded"},
          {"growing_season_end_day", R, "day of the year", "last day of the growing season, not rounded"}},
         4, true, {{Table::plot, kPlotKey}},
         "every simulated year, one row"},
        {Table::climate_month, "climate_month",
         {kRunId, kRecord, kReplicate,
          kEventYear,
          {"month", I, "", "1 = January"},
          {"temperature_c", R, "°C", "the month's mean temperature as used, before the model's rules"},
          {"precipitation_cm", R, "cm", "the month's precipitation as used, before the model's rules"},
          {"source", T, "", "`series`: the month came from the `--climate` series; `drawn`: drawn from the run file's normals (moved by the trends)"}},
         5, true, {{Table::plot, kPlotKey}},
         "every simulated year, twelve rows",
         "The model then counts a month at or below 0 °C as 0 °C for the evapotranspiration and the "
         "growing season, and a negative precipitation as 0; Log.txt prints the values after those "
         "rules. The months of a run (`record,year,month,temperature_c,precipitation_cm`) make a "
         "series file that reproduces the run."},
        {Table::light, "light",
         {kRunId, kRecord, kReplicate, kYear,
          {"layer", I, "", "layer 1..225 of the profile, 225 at the top of the tallest tree, 0.2 m apart"},
          {"height_m", R, "m", "height of the layer"},
          {"leaf_area_index_above", R, "m²/m²", "leaf area of this layer and every layer above it, per m² of ground (LogLeafArea.txt's cumulative column)"},
          {"available_light", R, "share of full sun", "light reaching the layer through the leaves above it"}},
         5, true, {{Table::plot, kPlotKey}},
         "every log year (`logint`), one row per layer above the ground",
         "The lowest layer gives the light at the ground and the stand's leaf-area index. A plot set "
         "up from a tree list also has a profile at year 0."},
        {Table::mortality, "mortality",
         {kRunId, kRecord, kReplicate, kEventYear, kSpecies,
          {"dead_stress_per_plot", I, "trees on the plot", "trees that died of stress (slow growth two years running)", "dead_stress"},
          {"dead_chance_per_plot", I, "trees on the plot", "natural deaths (Ndead_Trees.txt counts these by diameter class every log year)", "dead_chance"}},
         5, true, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "every year with deaths, one row per species that lost trees"},
        {Table::regeneration, "regeneration",
         {kRunId, kRecord, kReplicate, kEventYear, kSpecies,
          {"stems_drawn", I, "draws", "stems drawn for the species, as Regen.txt counts them every log year: not yet stems on the plot"},
          {"new_stems_per_plot", I, "stems on the plot", "stems established on the plot: the draws scaled to the plot's area and seed zone, and limited by the room left", "new_stems"}},
         5, true, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "every year with regeneration, one row per species drawn or established"},
        // A year may hold several blocks and records for one species: one row per record, in order.
        {Table::thinning, "thinning",
         {kRunId, kRecord, kReplicate, kEventYear, kSpecies,
          {"mode", I, "", "0 smallest first, 1 largest first, 2 diameter window, other: list order"},
          {"order", I, "", "mode 2: 0 ascending, 1 descending"},
          {"basal_area_to_remove_pct", I, "%", "share of the species' basal area the record asks to remove", "percent"},
          {"dbh_min_cm", R, "cm", "mode 2's window, as read"},
          {"dbh_max_cm", R, "cm", "mode 2's window, as read"},
          {"removed_stems_per_plot", I, "trees on the plot", "trees this record took", "removed_stems"},
          {"removed_basal_area_m2_per_ha", R, "m²/ha", "basal area of the trees this record took, π as 3.14159"}},
         5, false, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "one row per intervention record applied, in the order of the intervention file",
         "A tree taken by two records of one block leaves the stand once and counts for the first. "
         "Records naming no species in the report language take nothing and have no row. `order` "
         "is an SQL keyword: write it in double quotes (`SELECT \"order\" FROM thinning`)."},
        {Table::tree_fate, "tree_fate",
         {kRunId, kRecord, kReplicate,
          {"tree_id", I, "", "as in `tree`"},
          kSpecies,
          {"first_year", I, "", "0 for a tree of the initial list, else the year it was established"},
          {"last_year", I, "", "the year it died or was cut; for `alive`, the last year simulated"},
          {"fate", T, "", "`alive`, `stress` (died of stress), `chance` (natural death) or `cut` (removed by an intervention)"},
          {"dbh_cm", R, "cm", "its diameter in `last_year`: the diameter it died or was cut with, or the last one"}},
         4, false, {{Table::plot, kPlotKey}, {Table::species, kSpeciesKey}},
         "one row per tree that ever stood on the plot",
         "Deaths come at the start of a year, before growth, so a tree that died in year *k* is in "
         "the `tree` table of year *k* − 1 at the latest; cuts come at the end of a year, after its "
         "outputs, so a tree cut in year *k* is still in the `tree` table of year *k*. Identifiers "
         "are unique within a record when the initial tree list's are (new stems are numbered after "
         "the initial trees)."},
        {Table::management, "management",
         {kRunId, kRecord, kReplicate, kYear,
          {"rule", T, "", "the rule's `name` in the management file"},
          {"stems_removed_per_ha", R, "stems/ha", "trees the rule took, per ha"},
          {"basal_area_removed_m2_per_ha", R, "m²/ha", "their basal area, π as 3.14159"},
          {"stems_planted_per_ha", R, "stems/ha", "stems the rule planted, per ha"},
          {"condition_value", R, "", "the value of the rule's condition when it fired; NULL for a rule on a schedule"}},
         4, false, {{Table::plot, kPlotKey}},
         "one row per application of a management rule (`--management`), in the order applied",
         "A rule that applies and takes nothing has its row too. The trees it takes are in "
         "`tree_fate` with the fate `cut`; planted stems have their year there as `first_year`."},
        // A sweep's design: its rows' parameter values (empty outside sweeps).
        {Table::design, "design",
         {kRunId,
          {"design_row", I, "", "the row of the design, from 1 in the design's order: `design_row` of every other table"},
          {"parameter", T, "", "the design's column: `Species.Parameter`, `site.Parameter` or `climate.Parameter`"},
          {"value", R, "", "the row's value of the parameter (in the parameter's unit, docs/sweeps.md)"},
          {"row_name", T, "", "the row's name: the design's `row` column, else its number"}},
         3, true, {{Table::run, kRunKey}},
         "one row per row and parameter of a sweep's design (`quarn sweep`), written before its first unit; none outside sweeps"},
        // An ensemble's stand over the replicates of each record (species 0: the stand totals).
        {Table::ensemble_stand, "ensemble_stand",
         {kRunId, kRecord,
          {"year", I, "", "an output year in which some replicate has a `stand` row"},
          {"species_number", I, "", "the species, or 0 for the stand totals (each replicate's own total summarised)"},
          {"replicates", I, "", "replicates summarised: every replicate of the record that ran to its end"},
          {"basal_area_m2_per_ha_mean", R, "m²/ha", "mean of `stand.basal_area_m2_per_ha` over the replicates, a replicate without a row counting as 0"},
          {"basal_area_m2_per_ha_sd", R, "m²/ha", "its standard deviation (divisor n − 1); NULL for one replicate"},
          {"basal_area_m2_per_ha_p05", R, "m²/ha", "5th percentile (R's type 7: linear between the sorted values)"},
          {"basal_area_m2_per_ha_p50", R, "m²/ha", "median"},
          {"basal_area_m2_per_ha_p95", R, "m²/ha", "95th percentile"},
          {"stems_per_ha_mean", R, "stems/ha", "mean of `stand.stems_per_ha`, a replicate without a row counting as 0"},
          {"stems_per_ha_sd", R, "stems/ha", "its standard deviation (divisor n − 1); NULL for one replicate"},
          {"stems_per_ha_p05", R, "stems/ha", "5th percentile"},
          {"stems_per_ha_p50", R, "stems/ha", "median"},
          {"stems_per_ha_p95", R, "stems/ha", "95th percentile"}},
         4, true, {{Table::run, kRunKey}},
         "only in an ensemble's database (`--replicates`, `--jobs` or `--mpi`; not a shard's) and in the one `quarn merge` makes: every record, year and species over the replicates",
         "A shard's database has no `ensemble_stand`: it would see only its own replicates; `quarn "
         "merge` makes it over all of them."},
    }};
}

// Gives the SQL type name for a CREATE TABLE statement. The result is a string literal, so the
// pointer stays valid for the whole program.
const char* TypeName(ColumnType t)
{
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a column type is added.
    switch (t) {
    case ColumnType::integer: return "INTEGER";
    case ColumnType::real: return "REAL";
    case ColumnType::text: return "TEXT";
    }
    // Reached only by a value outside the three enumerators. SQLite would accept the column with
    // no type at all, so such a value would show up as a missing type in the table's definition
    // and not as an error.
    return "";
}

// Joins names into a quoted, comma-separated list for the foreign keys: `kSpeciesKey` as written
// above gives "run_key", "record", "species_number", each in its double quotes. An empty vector
// gives an empty string. `KeyList` does the same for the leading columns of a table.
std::string NameList(const std::vector<const char*>& names)
{
    std::string list;
    for (size_t k = 0; k < names.size(); ++k) list += (k ? ", " : "") + QuotedName(names[k]);
    return list;
}

// design_row after run_key in every table that carries it, in its key and in its references
// to tables that carry it too.
std::array<TableSchema, kTableCount> WithDesignRow(std::array<TableSchema, kTableCount> tables)
{
    // The description is shared by all the tables that receive the column. `design` declares a
    // `design_row` of its own, in second place and with its own description.
    const Column designRow{"design_row", I, "", "row of a sweep's design, from 1 (`design.design_row`; 1 outside sweeps)"};
    for (TableSchema& t : tables) {
        // A table that does not carry the column is left exactly as `MakeTables` wrote it, its
        // references included.
        if (!CarriesDesignRow(t.table)) continue;
        // Second place, directly after `run_key`, so `run_key` must be the first column of every
        // table that reaches this line. All the later columns move up by one: in `plot`, `record`
        // goes from second to third.
        t.columns.insert(t.columns.begin() + 1, designRow);
        // The new column falls within the leading columns that form the key, so the count has to
        // grow with it. Without this, `plot` would keep a count of 3 and its key would become
        // run_key, design_row, record, losing `replicate`, and the second replicate of a record
        // would clash with the first.
        ++t.keys;
        // The columns of a reference are this table's own copy, so the insertion does not touch
        // `kPlotKey` or `kSpeciesKey`, and each reference gets the column once.
        for (Reference& r : t.references) {
            // It depends on the table referred to, not on the one that refers: the list must match
            // the parent's key. A reference to `plot` becomes run_key, design_row, record,
            // replicate, the same four columns as the key of `plot` after this pass, while one to
            // a table without the column, such as `run`, stays at `run_key` alone.
            if (CarriesDesignRow(r.table)) r.columns.insert(r.columns.begin() + 1, "design_row");
        }
    }
    return tables;
}
}  // namespace

// The one source of the schema: the CREATE statements, the lookup by name and the list of renamed
// columns all read it, so they cannot disagree about a column.
const std::array<TableSchema, kTableCount>& Tables()
{
    // Built on the first call and kept until the program ends, so references into it may be held;
    // C++ makes this initialisation happen once even when several threads call at the same time.
    // `MakeTables` copies the namespace-scope columns and key lists above, so the first call must
    // come after those have been constructed, not from the static initialiser of another source
    // file.
    static const std::array<TableSchema, kTableCount> tables = WithDesignRow(MakeTables());
    return tables;
}

// Finds a table by its exact name, case included, with a linear search over the few tables there
// are. An unknown name gives an empty optional and no error, which leaves the message to the
// caller. The view `stand_total` is not in the list, so its name is not found either.
std::optional<Table> TableNamed(std::string_view name)
{
    for (const TableSchema& t : Tables()) {
        if (name == t.name) return t.table;
    }
    return std::nullopt;
}

// Puts a name in double quotes, as SQL writes identifiers. `thinning` needs this for its column
// `order`, which is a keyword and would be a syntax error unquoted. The name goes in unchanged, so
// it must not contain a double quote itself; none of the schema's names does.
std::string QuotedName(std::string_view name)
{
    // Parentheses, not braces: this is the constructor that takes a count and a character. With
    // braces the 1 would be read as a character of its own.
    std::string quoted(1, '"');
    quoted.append(name);
    quoted += '"';
    return quoted;
}

// Derives the integer key that stands for a run in every table but `run`, whose `run_key` column
// holds the same number. It depends on nothing but the identifier, so it can be worked out again
// from `run_id` at any time. A change to the calculation would break the link between rows already
// stored and rows written afterwards.
std::int64_t RunKey(std::string_view runId)
{
    std::int64_t key = 0;
    // Thirteen digits of 4 bits make 52 bits, so the largest key is 2^52 - 1 = 4503599627370495.
    // That fits a signed 64-bit integer with room to spare and survives tools that read integers
    // as doubles, which are exact up to 2^53. A fourteenth digit would give 56 bits and lose that.
    // A shorter identifier uses the digits it has, without padding.
    for (size_t k = 0; k < runId.size() && k < 13; ++k) {
        const char c = runId[k];
        // Capital and small letters give the same value, so the key does not depend on the case
        // the identifier is written in. Any other character gives -1.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Stops at the first character that is not a hexadecimal digit and keeps what was read so
        // far: "12g4" gives 1 × 16 + 2 = 18, and an empty identifier gives 0. No error is
        // reported, so the caller must pass a proper identifier for the key to tell runs apart.
        if (digit < 0) break;
        key = key * 16 + digit;
    }
    return key;
}

// Both numbers are stored in the header of the SQLite file, so a reader can recognise a database
// of results and its schema version without opening a table. `user_version` is the number that the
// entries of `SchemaChanges` are listed under.
std::vector<std::string> SchemaPragmas()
{
    return {"PRAGMA application_id=" + std::to_string(kApplicationId),
            "PRAGMA user_version=" + std::to_string(kSchemaVersion)};
}

// Returns one CREATE TABLE for each table asked for and then the view, in the order they are to be
// run. The statements have no IF NOT EXISTS, so they need a database that does not have these
// tables yet. The indexes of the tables without a unique key come separately, from
// `CreateIndexStatements`.
std::vector<std::string> CreateTableStatements(bool ensemble)
{
    std::vector<std::string> sql;
    for (const TableSchema& t : Tables()) {
        // Tables that only an ensemble fills are left out of other databases, so a reader of a
        // plain run must not count on them being there.
        if (EnsembleOnly(t.table) && !ensemble) continue;
        // The statement is put together in the order SQLite's grammar asks for: first all the
        // columns, then the constraints on the table, then the closing parenthesis with its
        // option.
        std::string create = "CREATE TABLE " + QuotedName(t.name) + " (";
        for (size_t c = 0; c < t.columns.size(); ++c) {
            // For `plot` this begins "run_key" INTEGER, "design_row" INTEGER, "record" INTEGER. No
            // column is declared NOT NULL here; SQLite enforces that itself for the primary key
            // columns of a WITHOUT ROWID table, while the other columns may hold NULL, as `note`
            // does for a record without one.
            create += (c ? ", " : "") + QuotedName(t.columns[c].name) + " " + TypeName(t.columns[c].type);
        }
        // A unique key is the table's own order: rows arrive nearly in it, no second index.
        if (t.unique) create += ", PRIMARY KEY (" + KeyList(t) + ")";
        // The other tables refer to the run by its key.
        if (t.table == Table::run) create += ", UNIQUE (" + QuotedName("run_key") + ")";
        // Declared for readers and tools; SQLite checks them only under PRAGMA foreign_keys=ON.
        for (const Reference& r : t.references) {
            // The same list is used on both sides, so a reference can only join columns that have
            // the same name in both tables. The parent's name is looked up in the schema, which
            // keeps it right if a table is renamed there.
            create += ", FOREIGN KEY (" + NameList(r.columns) + ") REFERENCES " + QuotedName(SchemaOf(r.table).name) +
                      " (" + NameList(r.columns) + ")";
        }
        // WITHOUT ROWID is only allowed on a table that declares a PRIMARY KEY, so both hang on
        // `t.unique` and have to change together. The other tables keep SQLite's hidden row
        // number, which lets them hold several rows with the same key, such as two `thinning`
        // records for one species in one year.
        sql.push_back(create + (t.unique ? ") WITHOUT ROWID" : ")"));
    }
    // Stand totals over the species, as the totals of Print.txt count them.
    sql.push_back(
        "CREATE VIEW stand_total AS SELECT run_key, design_row, record, replicate, year, SUM(stems_per_ha) AS stems_per_ha, "
        "SUM(basal_area_m2_per_ha) AS basal_area_m2_per_ha, SUM(biomass_kg_per_ha) AS biomass_kg_per_ha, "
        "SUM(leaf_area_m2_per_plot) AS leaf_area_m2_per_plot FROM stand GROUP BY run_key, design_row, record, replicate, year");
    // The view just added comes last, after the table `stand` it reads. It groups existing rows,
    // so a year in which no species has a `stand` row has no row in the view either, not a row of
    // zeros.
    return sql;
}

// Gives the tables without a unique key an index on their key columns, so that looking up one plot
// or year does not scan the whole table. It is a separate step from creating the tables, which
// leaves the caller free to choose when to run it; one build over the finished rows usually costs
// SQLite less than updating the index at each insert.
std::vector<std::string> CreateIndexStatements(bool ensemble)
{
    std::vector<std::string> sql;
    for (const TableSchema& t : Tables()) {
        // The same test as in `CreateTableStatements`. Pass the same `ensemble` to both: an index
        // on a table that was not created is an error in SQLite.
        if (EnsembleOnly(t.table) && !ensemble) continue;
        if (t.unique) continue;  // the primary key is the table's order
        // A plain index, not a UNIQUE one, because these keys may repeat: tree identifiers come
        // from the run file, which may use one twice. The name is the table's with `_key` added,
        // so `tree` gets "tree_key". SQLite keeps indexes and tables in one set of names, so no
        // table may be called that.
        sql.push_back("CREATE INDEX " + QuotedName(std::string(t.name) + "_key") + " ON " + QuotedName(t.name) + " (" +
                      KeyList(t) + ")");
    }
    return sql;
}

// The key columns of a table, quoted and separated by commas, for both the PRIMARY KEY clause and
// the index. Since `t.keys` has already been raised for `design_row`, `tree_fate` gives run_key,
// design_row, record, replicate, tree_id, five names where its initialiser says 4.
std::string KeyList(const TableSchema& t)
{
    std::string keys;
    // Takes the columns from the front, so `t.keys` may not exceed the number of columns, and it
    // must be at least 1: an empty list would make the PRIMARY KEY or the index a syntax error.
    for (size_t k = 0; k < t.keys; ++k) keys += (k ? ", " : "") + QuotedName(t.columns[k].name);
    return keys;
}

// The history of the schema, oldest version first, as text for readers. Most of it is written out
// by hand; the column renames of version 2 are collected from `Tables`. The strings describe each
// version as it was, so a later change to the schema calls for a new entry and leaves the earlier
// ones alone.
std::vector<SchemaChange> SchemaChanges()
{
    std::vector<SchemaChange> changes;
    changes.push_back({1,
                       {"The first schema. Databases marked 1 were written with and without the tables and "
                        "columns that came while it lasted: the table `ensemble_stand`, the columns `rng`, "
                        "`seed`, `replicates`, `climate_file`, `climate_file_sha256`, `climate_first_year`, "
                        "`warming_c_per_century`, `precipitation_change_pct_per_century`, `trend_from_year`, "
                        "`units`, `shard`, `shard_count` and `inputs_sha256` of `run`, and `climate_month.source`."}});
    // Held in a variable, unlike the other two versions, because the loop below still adds to it.
    // The rename inside `stand_total` is written by hand since a view has no entry in `Tables`.
    // The application id appears twice, as a number taken from the constant and as typed
    // hexadecimal digits and letters, so a new id would need both changed.
    SchemaChange two{2,
                     {"Every table but `run` begins with `run_id`, the run's identifier, which also leads every "
                      "key: the tables of several runs can be put together in one database.",
                      "Foreign keys declared: every table refers to `run`, `plot` or `species` by the columns "
                      "they share.",
                      "`PRAGMA application_id` is " + std::to_string(kApplicationId) +
                          " (0x5155524E, \"QURN\") in every database of results.",
                      "`stand_total.leaf_area_m2` renamed `leaf_area_m2_per_plot`, as in `stand`.",
                      "The run table gains `failed_units` (an ensemble's failed units and their messages) and "
                      "`shard_sha256` (a shard's seal, checked by `quarn merge`).",
                      "The table `canopy`: the stand's leaf-area index of every output year.",
                      "The table `management`: one row per application of a management rule."}};
    for (const TableSchema& t : Tables()) {
        for (const Column& c : t.columns) {
            // The fifth string of a column is its former name, and an empty one means it was never
            // renamed. The test reads the first character, so the pointer must not be null.
            if (*c.was == '\0') continue;
            // For the soil fertility of `plot` the text becomes `plot.soil_fertility` renamed
            // `soil_fertility_kg_per_plot_per_year`, with the names in backquotes and a full stop
            // at the end.
            std::string change = "`";
            change.append(t.name).append(".").append(c.was).append("` renamed `").append(c.name).append("`.");
            // Every former name found is reported under version 2. A column renamed in a later
            // version cannot use the same field as it stands, or its change would appear in the
            // wrong entry.
            two.changes.push_back(std::move(change));
        }
    }
    // Has to follow the loop: the vector takes a copy, so renames added to `two` after this point
    // would not reach the result.
    changes.push_back(two);
    // Three separate changes. Within an entry, neighbouring string literals join into one text and
    // only a comma starts the next change, so a dropped comma would merge two of them without an
    // error.
    changes.push_back({3,
                       {"Every table but `run` begins with `run_key` instead of `run_id`: the number the first 13 "
                        "hexadecimal digits of the run's identifier write, also in the new column `run.run_key`. "
                        "Keys and references lead with it, the view `stand_total` too; a table of several runs "
                        "joins `run` on `run_key`. The database is about half as large and quicker to write.",
                        "Every table but `run` and `design` has `design_row` after `run_key`, in its key: the row "
                        "of a sweep's design (`quarn sweep`), 1 outside sweeps; `stand_total` has it too.",
                        "The table `design`: the parameter values of a sweep's rows."}});
    return changes;
}
