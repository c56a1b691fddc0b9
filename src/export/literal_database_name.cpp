/*
 * Puts "./" before relative paths: ":memory:" becomes "./:memory:"; absolute ones stay.
 */
#include "export/literal_database_name.h"

std::string LiteralDatabaseName(const std::string& path)
{
    return !path.empty() && path[0] == '/' ? path : "./" + path;
}
