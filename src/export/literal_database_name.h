// A database file name as SQLite must be given it to take it as the name of a file: SQLite
// reads a name beginning with "file:" as a URI (this build's library does so by default) and
// ":memory:" as a database that is never written, whatever the flags.
#pragma once

#include <string>

// `path` with "./" before it when it is relative, so that it names that file and nothing else.
std::string LiteralDatabaseName(const std::string& path);
