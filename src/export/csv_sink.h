// The CSV directory of a run: DIR/<table>.csv for every chosen table, RFC 4180 (header row,
// comma, CRLF, fields quoted only when they must be), '.' decimal point, UTF-8, reals in the
// shortest form that reads back to the same double, with a decimal point or an exponent even
// when whole. Rows are appended at every commit.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/row_sink.h"

// Appends one field to `line`: quoted when it holds a comma, a quote, CR or LF.
void AppendCsvField(std::string& line, std::string_view text);
// Appends one row of values as a CSV line, CRLF included.
void AppendCsvRow(std::string& line, std::span<const Value> values);
// A real as CSV text: the shortest decimal that reads back to the same double, always with a
// decimal point or an exponent (25.0, 1e+300); NaN is empty.
std::string CsvReal(double v);

// The file of table `t` in the CSV directory `dir`.
std::string CsvPath(const std::string& dir, Table t);
// The line refusing `dir` when the file of one of `tables` exists there already (a dangling
// symbolic link too); "" when none does.
std::string CsvFilesInTheWay(const std::string& dir, const std::vector<Table>& tables);

// Creates DIR (and its parents) if missing and one file per table of `tables` (the run table
// always): throws a RunFailure when a file of those names exists already or cannot be created.
std::unique_ptr<RowSink> OpenCsvSink(const std::string& dir, const std::vector<Table>& tables);
// The files of an earlier run in DIR, continued at their ends: throws a RunFailure when one is
// missing.
std::unique_ptr<RowSink> ResumeCsvSink(const std::string& dir, const std::vector<Table>& tables);
