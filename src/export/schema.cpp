// The schema of a run's results: one table per kind of observation, long form, keyed by the
// record's position in the run file and the replicate, with the units in the column names.
#include "export/schema.h"

namespace {
constexpr ColumnType I = ColumnType::integer;
constexpr ColumnType R = ColumnType::real;
constexpr ColumnType T = ColumnType::text;

std::array<TableSchema, kTableCount> MakeTables()
{
    return {{
        {Table::run, "run",
         {{"run_id", T}, {"quarn_version", T}, {"started_utc", T}, {"finished_utc", T}, {"status", T},
          {"exit_status", I}, {"command_line", T}, {"run_file", T}, {"run_file_sha256", T},
          {"intervention_file", T}, {"intervention_file_sha256", T}, {"language", T}, {"rng", T}, {"seed", I},
          {"replicates", I}, {"climate_file", T}, {"climate_file_sha256", T}, {"climate_first_year", I},
          {"warming_c_per_century", R}, {"precipitation_change_pct_per_century", R}, {"trend_from_year", I},
          {"units", I}, {"shard", I}, {"shard_count", I}, {"inputs_sha256", T}, {"failed_units", T},
          {"shard_sha256", T}},
         1, true},
        {Table::plot, "plot",
         {{"record", I}, {"replicate", I}, {"plot_name", T}, {"plot_number", I}, {"area_m2", R}, {"years", I},
          {"output_interval_years", I}, {"latitude_deg", R}, {"longitude_deg", R}, {"elevation_m", R},
          {"latitude_row", I}, {"field_capacity_cm", R}, {"wilting_point_cm", R}, {"soil_fertility", R},
          {"initial_trees", I}, {"note", T}},
         2, true},
        {Table::species, "species",
         {{"record", I}, {"species_number", I}, {"code", T}, {"name_en", T}, {"name_fr", T}, {"age_max_years", R},
          {"dbh_max_cm", R}, {"height_max_cm", R}, {"height_shape", R}, {"growth_rate", R},
          {"degree_days_min", R}, {"degree_days_max", R}, {"light_class", I}, {"drought_tolerance_tenths", I},
          {"nutrient_class", I}, {"crown_form", I}, {"seeds", R}, {"regeneration_scale", R},
          {"seed_zone_of_influence", R}, {"stress_mortality_per_year", R}},
         2, true},
        {Table::stand, "stand",
         {{"record", I}, {"replicate", I}, {"year", I}, {"species_number", I}, {"stems_per_ha", R},
          {"basal_area_m2_per_ha", R}, {"biomass_kg_per_ha", R}, {"leaf_area_m2", R}, {"relative_importance", R}},
         4, true},
        {Table::size_class, "size_class",
         {{"record", I}, {"replicate", I}, {"year", I}, {"species_number", I}, {"dbh_min_cm", R},
          {"dbh_max_cm", R}, {"stems_per_ha", R}},
         5, true},
        // Tree identifiers come from the run file for the initial trees: not declared unique.
        {Table::tree, "tree",
         {{"record", I}, {"replicate", I}, {"year", I}, {"tree_id", I}, {"species_number", I}, {"dbh_cm", R},
          {"height_m", R}, {"crown_base_m", R}, {"crown_width_m", R}, {"leaf_area_m2", R}, {"biomass_kg", R},
          {"x_m", R}, {"y_m", R}},
         4, false},
        {Table::climate, "climate",
         {{"record", I}, {"replicate", I}, {"year", I}, {"degree_days", R}, {"drought_index", R},
          {"potential_evapotranspiration_cm", R}, {"growing_season_start_day", R},
          {"growing_season_end_day", R}},
         3, true},
        {Table::climate_month, "climate_month",
         {{"record", I}, {"replicate", I}, {"year", I}, {"month", I}, {"temperature_c", R},
          {"precipitation_cm", R}, {"source", T}},
         4, true},
        {Table::light, "light",
         {{"record", I}, {"replicate", I}, {"year", I}, {"layer", I}, {"height_m", R},
          {"leaf_area_index_above", R}, {"available_light", R}},
         4, true},
        {Table::mortality, "mortality",
         {{"record", I}, {"replicate", I}, {"year", I}, {"species_number", I}, {"dead_stress", I},
          {"dead_chance", I}},
         4, true},
        {Table::regeneration, "regeneration",
         {{"record", I}, {"replicate", I}, {"year", I}, {"species_number", I}, {"stems_drawn", I},
          {"new_stems", I}},
         4, true},
        // A year may hold several blocks and records for one species: one row per record, in order.
        {Table::thinning, "thinning",
         {{"record", I}, {"replicate", I}, {"year", I}, {"species_number", I}, {"mode", I}, {"order", I},
          {"percent", I}, {"dbh_min_cm", R}, {"dbh_max_cm", R}, {"removed_stems", I},
          {"removed_basal_area_m2_per_ha", R}},
         4, false},
        {Table::tree_fate, "tree_fate",
         {{"record", I}, {"replicate", I}, {"tree_id", I}, {"species_number", I}, {"first_year", I},
          {"last_year", I}, {"fate", T}, {"dbh_cm", R}},
         3, false},
        // One row per application of a management rule, in the order applied.
        {Table::management, "management",
         {{"record", I}, {"replicate", I}, {"year", I}, {"rule", T}, {"stems_removed_per_ha", R},
          {"basal_area_removed_m2_per_ha", R}, {"stems_planted_per_ha", R}, {"condition_value", R}},
         3, false},
        // An ensemble's stand over the replicates of each record (species 0: the stand totals).
        {Table::ensemble_stand, "ensemble_stand",
         {{"record", I}, {"year", I}, {"species_number", I}, {"replicates", I}, {"basal_area_m2_per_ha_mean", R},
          {"basal_area_m2_per_ha_sd", R}, {"basal_area_m2_per_ha_p05", R}, {"basal_area_m2_per_ha_p50", R},
          {"basal_area_m2_per_ha_p95", R}, {"stems_per_ha_mean", R}, {"stems_per_ha_sd", R}, {"stems_per_ha_p05", R},
          {"stems_per_ha_p50", R}, {"stems_per_ha_p95", R}},
         3, true},
    }};
}


const char* TypeName(ColumnType t)
{
    switch (t) {
    case ColumnType::integer: return "INTEGER";
    case ColumnType::real: return "REAL";
    case ColumnType::text: return "TEXT";
    }
    return "";
}
}  // namespace

const std::array<TableSchema, kTableCount>& Tables()
{
    static const std::array<TableSchema, kTableCount> tables = MakeTables();
    return tables;
}

std::optional<Table> TableNamed(std::string_view name)
{
    for (const TableSchema& t : Tables()) {
        if (name == t.name) return t.table;
    }
    return std::nullopt;
}

std::string QuotedName(std::string_view name)
{
    std::string quoted(1, '"');
    quoted.append(name);
    quoted += '"';
    return quoted;
}

std::vector<std::string> CreateTableStatements(bool ensemble)
{
    std::vector<std::string> sql;
    for (const TableSchema& t : Tables()) {
        if (EnsembleOnly(t.table) && !ensemble) continue;
        std::string create = "CREATE TABLE " + QuotedName(t.name) + " (";
        for (size_t c = 0; c < t.columns.size(); ++c) {
            create += (c ? ", " : "") + QuotedName(t.columns[c].name) + " " + TypeName(t.columns[c].type);
        }
        // A unique key is the table's own order: rows arrive nearly in it, no second index.
        if (t.unique) create += ", PRIMARY KEY (" + KeyList(t) + ")) WITHOUT ROWID";
        sql.push_back(t.unique ? create : create + ")");
    }
    // Stand totals over the species, as the totals of Print.txt count them.
    sql.push_back(
        "CREATE VIEW stand_total AS SELECT record, replicate, year, SUM(stems_per_ha) AS stems_per_ha, "
        "SUM(basal_area_m2_per_ha) AS basal_area_m2_per_ha, SUM(biomass_kg_per_ha) AS biomass_kg_per_ha, "
        "SUM(leaf_area_m2) AS leaf_area_m2 FROM stand GROUP BY record, replicate, year");
    return sql;
}

std::vector<std::string> CreateIndexStatements(bool ensemble)
{
    std::vector<std::string> sql;
    for (const TableSchema& t : Tables()) {
        if (EnsembleOnly(t.table) && !ensemble) continue;
        if (t.unique) continue;  // the primary key is the table's order
        sql.push_back("CREATE INDEX " + QuotedName(std::string(t.name) + "_key") + " ON " + QuotedName(t.name) + " (" +
                      KeyList(t) + ")");
    }
    return sql;
}

std::string KeyList(const TableSchema& t)
{
    std::string keys;
    for (size_t k = 0; k < t.keys; ++k) keys += (k ? ", " : "") + QuotedName(t.columns[k].name);
    return keys;
}
