// Splitting a run file into its records: every record's bytes, the end record, the lines where
// records begin, and the first bad record named by its line in the whole file.
#include <gtest/gtest.h>

#include "ensemble/ensemble_fixture.h"
#include "ensemble/run_records.h"

using namespace ensemble_test;

TEST(RunRecords, SplitsTheFileIntoItsRecordsAndTheEnd)
{
    const std::vector<std::string> records = {SmallRecord(1), SmallRecord(2), SmallRecord(3, 7)};
    struct Case {
        std::string text;
        std::string tail;
    };
    const Case cases[] = {
        {RunFileOf(records), "END 0\n"},
        {RunFileOf(records) + "trailing text after the end\n", "END 0\ntrailing text after the end\n"},
        {records[0] + records[1] + records[2], ""},                    // no end record: the file's end
        {records[0] + records[1] + records[2] + "\n\n  \n", "\n\n  \n"},  // white space left
    };
    for (const Case& c : cases) {
        const RunRecords split = SplitRecords(c.text, "test.run");
        ASSERT_EQ(split.failure, "");
        ASSERT_EQ(split.records.size(), 3u);
        std::string joined;
        for (const std::string& r : split.records) joined += r;
        EXPECT_EQ(joined + split.tail, c.text);
        EXPECT_EQ(split.tail, c.tail);
        EXPECT_EQ(split.records[0], records[0]);
        EXPECT_EQ(split.firstLines, (std::vector<int>{1, 20, 81}));
        EXPECT_EQ(split.years, (std::vector<int>{3, 4, 7}));
        EXPECT_EQ(split.plotAreas[1], 400);
        // A record alone keeps its lines; the first one is its run file's text as it is.
        EXPECT_EQ(split.TextOf(0), records[0] + c.tail);
        EXPECT_EQ(split.TextOf(2), std::string(80, '\n') + records[2] + c.tail);
    }
}

TEST(RunRecords, NamesTheFirstRecordThatCannotBeRead)
{
    std::vector<std::string> records = {SmallRecord(1), SmallRecord(2), SmallRecord(3)};
    records[1].replace(records[1].find(" 400 "), 5, " 0.5 ");
    const RunRecords split = SplitRecords(RunFileOf(records), "test.run");
    EXPECT_NE(split.failure.find("line 20: PlotArea must be an area from 1 to 1000000 square metres, found '0.5'"),
              std::string::npos)
        << split.failure;

    std::string cut = RunFileOf({SmallRecord(1)});
    cut.resize(cut.size() / 2);
    EXPECT_NE(SplitRecords(cut, "test.run").failure.find("it ends inside the record of plot Plot1"), std::string::npos);

    // A shadow of 2000 m makes a plot too large for the tables.
    std::vector<std::string> lines = LinesOf(SmallRecord(3));
    lines[3] = WithToken(lines[3], 5, "2000");
    std::string tooLarge;
    for (const std::string& line : lines) tooLarge += line + "\n";
    const RunRecords big = SplitRecords(RunFileOf({SmallRecord(1), tooLarge}), "test.run");
    EXPECT_NE(big.failure.find("the plot Plot3 (number 3) is too large for the tables"), std::string::npos)
        << big.failure;
    EXPECT_TRUE(SplitRecords("", "empty.run").records.empty());
}
