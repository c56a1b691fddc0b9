// The tables of a run's database and CSV directory: their names, columns (units in the
// names) with what each holds, keys, references and indexes, and the schema version kept in
// PRAGMA user_version. Every writer takes the tables from here, and docs/database.md is
// generated from them; a new column or table is added here and where its rows are built.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Raised whenever a table or column changes meaning, appears or disappears; SchemaChanges()
// says what each version changed.
inline constexpr int kSchemaVersion = 3;
// PRAGMA application_id of every database of results: "QURN".
inline constexpr std::int32_t kApplicationId = 0x5155524E;

enum class Table {
    run,
    plot,
    species,
    stand,
    canopy,
    size_class,
    tree,
    climate,
    climate_month,
    light,
    mortality,
    regeneration,
    thinning,
    tree_fate,
    management,
    design,
    ensemble_stand,
};
inline constexpr size_t kTableCount = static_cast<size_t>(Table::ensemble_stand) + 1;

enum class ColumnType { integer, real, text };

struct Column {
    const char* name;
    ColumnType type;
    const char* unit = "";     ///< as the documentation writes it ("" for none)
    const char* meaning = "";  ///< what the column holds, for the documentation
    const char* was = "";      ///< its name before version 2, when it was renamed then
};

// Rows of a table refer to the row of `table` with the same values in `columns` (named alike
// in both tables; the key of `table`).
struct Reference {
    Table table;
    std::vector<const char*> columns;
};

struct TableSchema {
    Table table;
    const char* name;
    std::vector<Column> columns;
    size_t keys;  ///< the first `keys` columns identify a row (indexed)
    bool unique;  ///< whether no two rows share the keys: the primary key, else a plain index
    std::vector<Reference> references;
    const char* rows = "";  ///< what one row stands for and when rows are written (documentation)
    const char* notes = "";  ///< what else a reader needs to know (documentation, Markdown)
};

// Every table, in the order of Table.
const std::array<TableSchema, kTableCount>& Tables();
inline const TableSchema& SchemaOf(Table t) { return Tables()[static_cast<size_t>(t)]; }

// The table of that name, if any.
std::optional<Table> TableNamed(std::string_view name);

// The tables only an ensemble's database holds (its summaries over replicates).
inline bool EnsembleOnly(Table t) { return t == Table::ensemble_stand; }

// Every table but run and design has design_row after run_key, in its key: the row of a sweep's
// design (1 outside sweeps), which the row builders put first in every row they build.
inline bool CarriesDesignRow(Table t) { return t != Table::run && t != Table::design; }

// Every table but run begins with run_key, the run's key (RunKey of its identifier), the same
// in every row of a run's database or CSV files (so that the results of several runs can be
// put together). The rows handed to a sink leave it out: the sink writes the key of the run
// row's identifier in front.
inline bool CarriesRunId(Table t) { return t != Table::run; }
// The run's key in the other tables: the number the leading hexadecimal digits of `runId`
// write, at most 13 of them (below 2^52, so that a double holds it exactly; 0 when it starts
// with no such digit).
std::int64_t RunKey(std::string_view runId);
// How many values a row of the table has as it is built: its columns less run_key.
inline size_t RowWidth(const TableSchema& t) { return t.columns.size() - (CarriesRunId(t.table) ? 1 : 0); }

// The pragmas of a new database: its application and schema version.
std::vector<std::string> SchemaPragmas();

// The SQL that creates every table and view, for an empty database (`ensemble`: with the
// ensemble's own tables).
std::vector<std::string> CreateTableStatements(bool ensemble = false);
// The SQL that indexes the tables without a primary key on their keys, once the rows are in
// (one sort instead of an index update per row).
std::vector<std::string> CreateIndexStatements(bool ensemble = false);

// The key columns of a table, quoted and separated by commas.
std::string KeyList(const TableSchema& t);

// A name as an SQL identifier, in double quotes ("order" is a keyword).
std::string QuotedName(std::string_view name);

// What each version of the schema changed, oldest first.
struct SchemaChange {
    int version;
    std::vector<std::string> changes;
};
std::vector<SchemaChange> SchemaChanges();
