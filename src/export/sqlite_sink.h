// The SQLite database of a run: every table of the schema created in a new file, rows inserted
// by prepared statements, one transaction between two commits. A failure of the library
// stops the run with a RunFailure naming the file.
#pragma once

#include <memory>
#include <string>

#include "export/row_sink.h"

// The line refusing `path` as the name of a new database when a file of that name exists (a
// dangling symbolic link too), or the journal or write-ahead log of one; "" when it is free.
std::string DatabaseInTheWay(const std::string& path);

// Creates the database `path`, which must not exist yet (it is never overwritten): throws a
// RunFailure otherwise. `ensemble`: with the ensemble's own tables.
std::unique_ptr<RowSink> OpenSqliteSink(const std::string& path, bool ensemble = false);
// Opens the database of an earlier run to continue it: its tables take more rows and its run
// row is updated (the run's identifier must be the row's). Throws a RunFailure when it is no
// database of this schema.
std::unique_ptr<RowSink> ResumeSqliteSink(const std::string& path, bool ensemble);
