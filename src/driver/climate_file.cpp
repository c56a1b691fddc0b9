// Reads the weather series file: header, then one month per row, every cell checked as it is
// read, duplicates found against the rows before.
#include "driver/climate_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/token_reader.h"
#include "state/input_error.h"

namespace {

// The header is compared after its cells are trimmed and joined again, so blanks around the commas
// do not matter, while spelling, case and column order do.
constexpr const char* kColumns = "year,month,temperature_c,precipitation_cm";
constexpr const char* kRecordColumns = "record,year,month,temperature_c,precipitation_cm";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits at every comma, with no quoting. The result has at least one cell, and a trailing comma
// adds an empty one: "a,b," gives three, so a row ending in a comma fails the width check in Row.
std::vector<std::string> Cells(const std::string& line)
{
    std::vector<std::string> cells;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(',', start);
        cells.push_back(
            Trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

std::string Joined(const std::vector<std::string>& cells)
{
    std::string text;
    for (const std::string& c : cells) text += (text.empty() ? "" : ",") + c;
    return text;
}

// Holds the state of one pass: the current line for messages, the series being built and the line
// on which each month was seen. Read moves the series out at the end, so an object serves for one
// file.
class ClimateFileReader {
public:
    ClimateFileReader(const std::string& name, std::optional<int> firstYear, int records)
        : name_(name), firstYear_(firstYear), records_(records)
    {
    }

    ClimateSeries Read(std::istream& in)
    {
        series_.firstYear = firstYear_.value_or(1);
        std::string line;
        bool header = false;
        while (std::getline(in, line)) {
            // Blank lines are counted before they are skipped, which keeps the line numbers in
            // messages equal to those of an editor.
            ++line_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line_ == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a spreadsheet's mark
            if (Trimmed(line).empty()) continue;
            if (!header) {
                Header(Cells(line));
                header = true;
            } else {
                Row(Cells(line));
            }
        }
        if (in.bad()) throw RunFailure{"\n Problem to read the file " + name_ + " \n"};
        if (!header) line_ = 1;  // an empty file lacks its first line
        if (!header) Fail("header", std::string(kColumns) + " (or " + kRecordColumns + ")", "");
        return std::move(series_);
    }

private:
    [[noreturn]] void Fail(const std::string& field, const std::string& rule, const std::string& token) const
    {
        throw RunFailure{"\n Error in climate file " + name_ + ", line " + std::to_string(line_) + ": " +
                         FieldSentence(field, rule, token)};
    }

    void Header(const std::vector<std::string>& cells)
    {
        const std::string text = Joined(cells);
        if (text == kRecordColumns) {
            series_.perRecord = true;
        } else if (text != kColumns) {
            Fail("header", std::string(kColumns) + " (or " + kRecordColumns + ")", text);
        }
    }

    int Int(const std::string& field, const std::string& text) const
    {
        const auto v = ParseInt(text);
        if (!v) Fail(field, "a whole number", text);
        return *v;
    }

    double Real(const std::string& field, const std::string& text) const
    {
        const auto v = ParseReal(text);
        if (!v) Fail(field, "a decimal number", text);
        return *v;
    }

    // Takes the cells from left to right through `c`, so the optional record column just shifts
    // the others by one. The month is stored only after every cell and the duplicate test have
    // passed.
    void Row(const std::vector<std::string>& cells)
    {
        const size_t width = series_.perRecord ? 5 : 4;
        if (cells.size() != width) {
            Fail("columns", std::to_string(width) + ": " + (series_.perRecord ? kRecordColumns : kColumns),
                 Joined(cells));
        }
        size_t c = 0;
        // Stays 0 for a series shared by all records, the key that ClimateSeries::Find looks up in
        // that case.
        int record = 0;
        if (series_.perRecord) {
            const std::string& text = cells[c++];
            record = Int("record", text);
            if (record < 1) Fail("record", "a record of the run file, from 1", text);
            // A count of 0 switches the upper limit off.
            if (records_ > 0 && record > records_) {
                Fail("record", "a record of the run file, from 1 to " + std::to_string(records_), text);
            }
        }
        const std::string& yearText = cells[c++];
        const int year = Int("year", yearText);
        // Without a first year the file counts simulated years, which start at 1. With one, any
        // whole number passes: given 1990, Find looks for simulated year 3 under 1992.
        if (!firstYear_ && year < 1) {
            Fail("year", "a simulated year from 1 (calendar years need --climate-first-year)", yearText);
        }
        const std::string& monthText = cells[c++];
        const int month = Int("month", monthText);
        if (month < 1 || month > 12) Fail("month", "a month from 1 to 12", monthText);
        const std::string& tempText = cells[c++];
        const double temperature = Real("temperature_c", tempText);
        // The run file's range for TempMean: the evapotranspiration stays finite within it.
        if (!(temperature >= -60 && temperature <= 60)) {
            Fail("temperature_c", "a temperature from -60 to 60 degrees C", tempText);
        }
        const std::string& rainText = cells[c++];
        const double precipitation = Real("precipitation_cm", rainText);
        // Written as a negation so that a NaN, for which every comparison is false, is refused
        // too. There is no lower limit, as Climate counts negative values as 0.
        if (!(precipitation <= 1000))
            Fail("precipitation_cm", "a precipitation of at most 1000 cm", rainText);

        const std::pair<int, int> key{record, year};
        // A year not seen before gets an array of zeros, and lines count from 1, so 0 means the
        // month is new. `first` refers into the map: assigning the line number to it below is what
        // records the month.
        int& first = seenOn_[key][month];
        if (first != 0) {
            const std::string which =
                (series_.perRecord ? "record " + std::to_string(record) + ", " : std::string()) + "year " +
                std::to_string(year);
            Fail("month", "listed once for " + which + " (already on line " + std::to_string(first) + ")",
                 monthText);
        }
        first = line_;
        // Months of the year that have no row stay empty in the series, and Climate keeps its own
        // draw for them.
        series_.years[key][month] = ClimateMonth{temperature, precipitation};
    }

    std::string name_;
    std::optional<int> firstYear_;
    int records_;
    int line_ = 0;
    ClimateSeries series_;
    std::map<std::pair<int, int>, std::array<int, 13>> seenOn_;
};

}  // namespace

ClimateSeries ReadClimateFile(const std::string& name, std::optional<int> firstYear, int records)
{
    std::error_code ec;
    // Cleared so that a value found after the open stems from it and not from an earlier call.
    errno = 0;
    std::ifstream in(name);
    // Opening a directory for reading can succeed and fail only at the first read, so it is tested
    // for by itself. EIO below covers a failed open that left no error number.
    const int error = std::filesystem::is_directory(name, ec) ? EISDIR : errno;
    if (!in || error == EISDIR) {
        throw RunFailure{"cannot read the climate file " + name + ": " + std::strerror(error != 0 ? error : EIO)};
    }
    return ClimateFileReader(name, firstYear, records).Read(in);
}

// The same reader on bytes in memory, with the same checks and messages; `name` is used only in
// the messages and nothing is opened.
ClimateSeries ReadClimateText(const std::string& name, const std::string& text, std::optional<int> firstYear,
                              int records)
{
    std::istringstream in(text);
    return ClimateFileReader(name, firstYear, records).Read(in);
}
