// The tables of a run's database and CSV directory: their names, columns (units in the
// names), keys and indexes, and the schema version kept in PRAGMA user_version. Every writer
// takes the tables from here; a new column or table is added here and where its rows are built.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Raised whenever a table or column changes meaning, appears or disappears.
inline constexpr int kSchemaVersion = 2;

enum class Table {
    run,
    plot,
    species,
    stand,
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
    ensemble_stand,
};
inline constexpr size_t kTableCount = static_cast<size_t>(Table::ensemble_stand) + 1;

enum class ColumnType { integer, real, text };

struct Column {
    const char* name;
    ColumnType type;
};

struct TableSchema {
    Table table;
    const char* name;
    std::vector<Column> columns;
    size_t keys;  ///< the first `keys` columns identify a row (indexed)
    bool unique;  ///< whether no two rows share the keys: the primary key, else a plain index
};

// Every table, in the order of Table.
const std::array<TableSchema, kTableCount>& Tables();
inline const TableSchema& SchemaOf(Table t) { return Tables()[static_cast<size_t>(t)]; }

// The table of that name, if any.
std::optional<Table> TableNamed(std::string_view name);

// The tables only an ensemble's database holds (its summaries over replicates).
inline bool EnsembleOnly(Table t) { return t == Table::ensemble_stand; }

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
