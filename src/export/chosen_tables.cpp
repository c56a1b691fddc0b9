/*
 * Walks the schema's tables in order and decides each by rules in which the later override the
 * earlier.
 */
#include "export/chosen_tables.h"

#include <string>

std::vector<Table> ChosenTables(const ExportOptions& options, bool ensemble, bool shard)
{
    std::vector<Table> chosen;
    for (const TableSchema& t : Tables()) {
        bool on = t.table == Table::run || (options.tables.empty() && (!EnsembleOnly(t.table) || ensemble));
        for (const std::string& name : options.tables) on = on || name == t.name;
        // Comes last, so naming the table cannot bring it back in a shard.
        if (t.table == Table::ensemble_stand && shard) on = false;
        if (on) chosen.push_back(t.table);
    }
    return chosen;
}
