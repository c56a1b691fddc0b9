// The lines of a record written from the record alone: for a record that fails part way, each
// file holds exactly the lines of the parts read before the failure, and nothing after them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "driver/small_record.h"
#include "run_file/run_file_reader.h"
#include "text_reports/record_lines.h"

namespace {

struct Written {
    std::string echo, print, plotList, plotNote, console;
};

Written LinesOf(const PlotRecord& rec)
{
    // The order here is that of the first four members of Written and of the files handed to
    // WriteRecordLines, so index 0 is the echo text throughout; a change to one list must be made
    // in the others.
    std::FILE* files[4] = {std::tmpfile(), std::tmpfile(), std::tmpfile(), std::tmpfile()};
    for (std::FILE* f : files) {
        if (f == nullptr) throw std::runtime_error("scratch file");
    }
    std::ostringstream console;
    WriteRecordLines({files[0], files[1], files[2], files[3], &console}, rec);
    // The texts are read before the loop below closes the files, because a file from tmpfile is
    // deleted when it is closed.
    Written w{FileText(files[0]), FileText(files[1]), FileText(files[2]), FileText(files[3]), console.str()};
    for (std::FILE* f : files) std::fclose(f);
    return w;
}

// `text` up to and including the first `piece`; "" when `piece` is empty.
std::string Through(const std::string& text, const std::string& piece)
{
    if (piece.empty()) return "";
    const size_t at = text.find(piece);
    // Without the throw, npos + piece.size() would wrap round to piece.size() - 1, and a missing
    // piece of 9 bytes would quietly return the first 8 bytes of the text.
    if (at == std::string::npos) throw std::runtime_error("piece not in the lines: " + piece);
    return text.substr(0, at + piece.size());
}

}  // namespace

TEST(RecordLines, AFailedRecordGetsTheLinesOfThePartsReadAndNoMore)
{
    const std::string small = SmallRecord();
    RunFileReader whole(small);
    // The unbroken record supplies the expected text: each case below must match a leading part of
    // its Echo.txt and Print.txt.
    const Written all = LinesOf(whole.Next().record);
    const std::string plotLine = "Small_stand          7 5 1\n";
    const std::string console = "\n executing          Small_stand          7\n Initial basal area:   11.6";
    // ASSERT rather than EXPECT, since the cases reuse these strings and would mislead if the
    // whole record did not give them.
    ASSERT_EQ(all.plotList, plotLine);
    ASSERT_EQ(all.plotNote, "Small_stand 7 1 Small_test_stand\n");
    ASSERT_EQ(all.console, console);

    struct Case {
        const char* what;
        std::string text;
        const char* echoThrough;  // the last piece of Echo.txt and Print.txt ("" none)
        bool plotList;
        bool console;
    };
    // The rows follow the order of the record. The list line needs only the control line to be
    // read, while the console text needs the whole tree list; a failure inside the tree list still
    // leaves the echo line about unit 9.
    const Case cases[] = {
        {"fails in the control line", ReplaceToken(small, 2, 7, "x"), "", false, false},
        {"fails in the location line", ReplaceToken(small, 3, 4, "x"), "", true, false},
        {"fails in the soil line", ReplaceToken(small, 5, 4, "2000"), "", true, false},
        {"fails in the climate group", ReplaceToken(small, 10, 12, "x"), "FieldCap, WiltPoint (cm)   25.00   8.00",
         true, false},
        {"fails in a species line", ReplaceToken(small, 12, 9, "0"), "-ha aggregates\n ", true, false},
        {"fails in the tree list", ReplaceToken(small, 17, 4, "0.01"), "initiated with data from unit 9", true,
         false},
        {"ends before the note", ReplaceLines(small, 21, 22, {"309"}), "initiated with data from unit 9", true, true},
        {"fails in the note", ReplaceToken(small, 21, 2, std::string(40, 'n')), "initiated with data from unit 9",
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFileReader reader(c.text);
        const RecordRead got = reader.Next();
        // An edit that no longer breaks the record stops the test here, before the lines of a
        // complete record are compared with a partial one.
        ASSERT_TRUE(got.Failed());
        const Written w = LinesOf(got.record);
        EXPECT_EQ(w.echo, Through(all.echo, c.echoThrough));
        EXPECT_EQ(w.print, Through(all.print, c.echoThrough));
        EXPECT_EQ(w.plotList, c.plotList ? plotLine : "");
        EXPECT_EQ(w.console, c.console ? console : "");
        EXPECT_EQ(w.plotNote, "");  // the note line is the last of a record
    }
}

TEST(RecordLines, APlotTooLargeEndsItsEchoWithTheOutOfBoundsLine)
{
    const std::string text = ReplaceToken(SmallRecord(), 4, 5, "1000");
    RunFileReader reader(text);
    const Written w = LinesOf(reader.Next().record);
    EXPECT_EQ(w.echo, "\n     QUARN is in independent-plot mode\n          Plot area:  10150.0 sq. m"
                      "\n QUARN is out-of-bounds. Redimension and restart");
    // Print.txt shares its opening lines with Echo.txt but ends in its own nmax message.
    EXPECT_EQ(w.print, "\n     QUARN is in independent-plot mode\n          Plot area:  10150.0 sq. m\n nmax 10150,nmax");
    // The control line was read before the size was refused, so the plot has its list line; the
    // tree list was not reached, so the console stays empty.
    EXPECT_EQ(w.plotList, "Small_stand          7 5 1\n");
    EXPECT_EQ(w.console, "");

    // The end record says so on the console only.
    RunFileReader end("END 0\n");
    const Written e = LinesOf(end.Next().record);
    EXPECT_EQ(e.console, "\n end of function");
    // The joined text is empty only if all four are.
    EXPECT_EQ(e.echo + e.print + e.plotList + e.plotNote, "");
}
