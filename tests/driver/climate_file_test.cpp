// The weather series file: what a well-formed file gives, and the line each malformed one stops
// with.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "driver/climate_file.h"
#include "state/input_error.h"
#include "support/test_support.h"

namespace {
// The failure line of reading `text`, or "" when it reads.
std::string Failure(const std::string& text, std::optional<int> firstYear = std::nullopt, int records = 0)
{
    // The path differs from the fixed texts expected below, so it is built here, where it can be
    // stripped from the message again.
    const std::string path = WriteScratchFile("series.csv", text);
    try {
        // The series is discarded, since a caller wants only the failure. An exception other than
        // RunFailure is not caught here and fails the calling test.
        ReadClimateFile(path, firstYear, records);
    } catch (const RunFailure& e) {
        const std::string prefix = "\n Error in climate file " + path + ", ";
        // Searching backwards from position 0 can match at the start alone, so this is a "starts
        // with" test. A message with another opening comes back whole, and the comparison in the
        // caller then shows it in full.
        return e.message.rfind(prefix, 0) == 0 ? e.message.substr(prefix.size()) : e.message;
    }
    return "";
}
}  // namespace

TEST(ClimateFile, ReadsMonthsByYearWithOrWithoutRecords)
{
    // Blanks around cells, a spreadsheet's byte-order mark, Windows line ends, a blank line and a
    // negative precipitation (counted as 0 later, like a draw) are all accepted.
    const std::string path = WriteScratchFile(
        "series.csv", "\xEF\xBB\xBFyear, month ,temperature_c,precipitation_cm\r\n1951,1,-10.25,7.5\r\n\r\n"
                      "1951,12,-4,-0.5\r\n1953,7,21.125,1e1\r\n");
    // With 1951 as the first year, the year column holds calendar years; the 0 leaves the number
    // of records unknown.
    const ClimateSeries s = ReadClimateFile(path, 1951, 0);
    EXPECT_FALSE(s.perRecord);
    EXPECT_EQ(s.firstYear, 1951);
    ASSERT_EQ(s.years.size(), 2u);
    // The key is record, then year as written in the file. Without a record column the rows are
    // stored under record 0.
    const ClimateSeries::YearMonths& first = s.years.at({0, 1951});
    // Months are indexed from 1, not 0. The values compared exactly here have exact binary forms,
    // so no tolerance is needed.
    EXPECT_EQ(first[1]->temperature, -10.25);
    EXPECT_EQ(first[1]->precipitation, 7.5);
    EXPECT_EQ(first[12]->precipitation, -0.5);
    // A month without a row stays empty, which differs from a month of 0 degrees.
    EXPECT_FALSE(first[2]);
    // Simulated year 3 is 1951 + 3 - 1 = 1953. Record 5 finds the entry stored under record 0,
    // because a series without records serves any plot. Comparing addresses shows that Find
    // returns the stored entry itself.
    EXPECT_EQ(s.Find(5, 3), &s.years.at({0, 1953}));
    EXPECT_EQ((*s.Find(5, 3))[7]->precipitation, 10);

    // Record 2 comes before record 1, so the lookups below cannot succeed by relying on row order.
    const std::string byRecord = WriteScratchFile(
        "records.csv",
        "record,year,month,temperature_c,precipitation_cm\n2,1,1,-9,7\n1,1,1,-8,6\n2,2,1,0.1234567890123456789,0\n");
    const ClimateSeries r = ReadClimateFile(byRecord, std::nullopt, 2);
    EXPECT_TRUE(r.perRecord);
    EXPECT_EQ(r.firstYear, 1);
    EXPECT_EQ((*r.Find(1, 1))[1]->temperature, -8);
    EXPECT_EQ((*r.Find(2, 1))[1]->temperature, -9);
    EXPECT_EQ((*r.Find(2, 2))[1]->temperature, 0.1234567890123456789);  // to the last bit
    // Year 2 is listed for record 2 alone, and record 1 does not borrow it.
    EXPECT_EQ(r.Find(1, 2), nullptr);

    // A header without rows is a valid, empty series, unlike the file without a header refused in
    // the next test.
    EXPECT_EQ(ReadClimateFile(WriteScratchFile("empty.csv", "year,month,temperature_c,precipitation_cm\n"),
                              std::nullopt, 0)
                  .years.size(),
              0u);
}

TEST(ClimateFile, NamesTheLineFieldAndTokenOfAMalformedFile)
{
    const std::string head = "year,month,temperature_c,precipitation_cm\n";
    const std::string recordHead = "record,year,month,temperature_c,precipitation_cm\n";
    // One malformed file, the arguments it is read with and the exact message expected after the
    // path.
    struct Case {
        const char* what;
        std::string text;
        std::optional<int> firstYear;
        int records;
        const char* message;
    };
    const Case cases[] = {
        {"month outside the year", head + "1,13,5,8\n", {}, 0,
         "line 2: month must be a month from 1 to 12, found '13'"},
        {"month 0", head + "1,1,5,8\n1,0,5,8\n", {}, 0, "line 3: month must be a month from 1 to 12, found '0'"},
        {"duplicate year and month", head + "3,7,20,8\n3,8,20,8\n3,7,21,9\n", {}, 0,
         "line 4: month must be listed once for year 3 (already on line 2), found '7'"},
        {"duplicate within a record", recordHead + "1,3,7,20,8\n2,3,7,20,8\n2,3,7,21,9\n", {}, 2,
         "line 4: month must be listed once for record 2, year 3 (already on line 3), found '7'"},
        {"temperature above the range", head + "1,7,60.5,8\n", {}, 0,
         "line 2: temperature_c must be a temperature from -60 to 60 degrees C, found '60.5'"},
        {"temperature below the range", head + "1,1,-61,8\n", {}, 0,
         "line 2: temperature_c must be a temperature from -60 to 60 degrees C, found '-61'"},
        {"text for a temperature", head + "1,1,warm,8\n", {}, 0,
         "line 2: temperature_c must be a decimal number, found 'warm'"},
        {"decimal comma", head + "1,1,\"-9,5\",8\n", {}, 0, "line 2: columns must be 4: "
         "year,month,temperature_c,precipitation_cm, found '1,1,\"-9,5\",8'"},
        {"not a number", head + "1,1,nan,8\n", {}, 0, "line 2: temperature_c must be a decimal number, found 'nan'"},
        {"text for a precipitation", head + "1,1,-9,wet\n", {}, 0,
         "line 2: precipitation_cm must be a decimal number, found 'wet'"},
        {"precipitation above the range", head + "1,1,-9,1000.5\n", {}, 0,
         "line 2: precipitation_cm must be a precipitation of at most 1000 cm, found '1000.5'"},
        {"text for a year", head + "1951a,1,-9,7\n", 1951, 0, "line 2: year must be a whole number, found '1951a'"},
        {"decimal month", head + "1,1.5,-9,7\n", {}, 0, "line 2: month must be a whole number, found '1.5'"},
        {"calendar year without the first year", head + "0,1,-9,7\n", {}, 0,
         "line 2: year must be a simulated year from 1 (calendar years need --climate-first-year), found '0'"},
        {"missing column", head + "1,1,-9\n", {}, 0,
         "line 2: columns must be 4: year,month,temperature_c,precipitation_cm, found '1,1,-9'"},
        {"empty column", head + "1,1,,7\n", {}, 0, "line 2: temperature_c must be a decimal number, found ''"},
        {"column too many", head + "1,1,-9,7,3\n", {}, 0,
         "line 2: columns must be 4: year,month,temperature_c,precipitation_cm, found '1,1,-9,7,3'"},
        {"missing header", "1,1,-9,7\n", {}, 0,
         "line 1: header must be year,month,temperature_c,precipitation_cm (or "
         "record,year,month,temperature_c,precipitation_cm), found '1,1,-9,7'"},
        {"header with a column missing", "year,month,temperature_c\n", {}, 0,
         "line 1: header must be year,month,temperature_c,precipitation_cm (or "
         "record,year,month,temperature_c,precipitation_cm), found 'year,month,temperature_c'"},
        {"empty file", "", {}, 0,
         "line 1: header must be year,month,temperature_c,precipitation_cm (or "
         "record,year,month,temperature_c,precipitation_cm), found ''"},
        {"record 0", recordHead + "0,1,1,-9,7\n", {}, 0,
         "line 2: record must be a record of the run file, from 1, found '0'"},
        {"record beyond the run file", recordHead + "1,1,1,-9,7\n3,1,1,-9,7\n", {}, 2,
         "line 3: record must be a record of the run file, from 1 to 2, found '3'"},
        {"record column missing", recordHead + "1,1,-9,7\n", {}, 0,
         "line 2: columns must be 5: record,year,month,temperature_c,precipitation_cm, found '1,1,-9,7'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file that is wrongly accepted yields "", which matches no expected message. EXPECT
        // rather than ASSERT lets the remaining cases run.
        EXPECT_EQ(Failure(c.text, c.firstYear, c.records), c.message);
    }
    // Without the count of records (0: unknown), a large record number is only a record without
    // its plot.
    EXPECT_EQ(Failure(recordHead + "9,1,1,-9,7\n"), "");
}

TEST(ClimateFile, AFileThatCannotBeReadIsNamedWithTheReason)
{
    // Nothing is written into this directory, so absent.csv does not exist in it.
    const std::string dir = MakeScratchDir();
    // Both pairs deduce to a string and a const char*, which the braced list needs to have one
    // element type. The directory itself is the second case because Linux lets it be opened for
    // reading and fails at the read.
    for (const auto& [name, reason] : {std::pair{dir + "/absent.csv", "No such file or directory"},
                                       std::pair{dir, "Is a directory"}}) {
        try {
            ReadClimateFile(name, std::nullopt, 0);
            // Without this, a call that returns normally would let the test pass unnoticed.
            ADD_FAILURE() << name;
        } catch (const RunFailure& e) {
            // No line is at fault here, so the message has neither the prefix that Failure strips
            // nor a line number.
            EXPECT_EQ(e.message, "cannot read the climate file " + name + ": " + reason);
        }
    }
}
