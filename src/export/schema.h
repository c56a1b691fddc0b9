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
inline constexpr int kSchemaVersion = 1;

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
    bool unique;  ///< whether the keys are a primary key (else a plain index)
};

// Every table, in the order of Table.
const std::array<TableSchema, kTableCount>& Tables();
inline const TableSchema& SchemaOf(Table t) { return Tables()[static_cast<size_t>(t)]; }

// The table of that name, if any.
std::optional<Table> TableNamed(std::string_view name);

// The SQL that creates every table, its index and the views, for an empty database.
std::vector<std::string> CreateStatements();

// A name as an SQL identifier, in double quotes ("order" is a keyword).
std::string QuotedName(std::string_view name);
