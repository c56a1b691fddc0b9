// The run file's reader on its own: what it finds where a record begins, how far a record that
// fails gets, the values as read before any rescaling, and the reading position between records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/small_record.h"
#include "run_file/run_file_reader.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// The small record without its end record.
std::string SmallPlot()
{
    const std::vector<std::string> lines = Lines(SmallRecord());
    return Joined(std::vector<std::string>(lines.begin(), lines.end() - 1));
}

}  // namespace

TEST(RecordReader, FindsTheKindOfRecordAndHowFarAFailedOneGot)
{
    struct Case {
        const char* what;
        std::string text;
        RecordKind kind;
        RecordPart read;       // the last part read whole
        int errorLine;         // line of the InputError, 0 for none
        bool runFailure;       // the text ends inside the record
        size_t species;        // species lines kept
        size_t trees;          // tree lines kept
        std::string plotname = "Small_stand";  // kept as soon as it is read
    };
    const std::string small = SmallRecord();
    const std::vector<Case> cases = {
        {"whole record", small, RecordKind::Plot, RecordPart::Note, 0, false, 3, 5},
        {"end record", "END 0\n", RecordKind::EndRecord, RecordPart::None, 0, false, 0, 0, "END"},
        {"white space only", "  \n\t\n ", RecordKind::EndOfFile, RecordPart::None, 0, false, 0, 0},
        {"empty", "", RecordKind::EndOfFile, RecordPart::None, 0, false, 0, 0},
        {"byte-order mark", kBom + small, RecordKind::Plot, RecordPart::Note, 0, false, 3, 5},
        {"byte-order mark on a line of its own", kBom + "\n" + small, RecordKind::Plot, RecordPart::Note, 0, false,
         3, 5},
        {"byte-order mark alone", kBom, RecordKind::EndOfFile, RecordPart::None, 0, false, 0, 0},
        {"bare ground: no tree or note line", ReplaceLines(ReplaceToken(small, 2, 3, "0"), 15, 21, {}),
         RecordKind::Plot, RecordPart::Species, 0, false, 3, 0},
        {"no note line without notemode", ReplaceLines(ReplaceToken(small, 2, 7, "0"), 21, 21, {}),
         RecordKind::Plot, RecordPart::Trees, 0, false, 3, 5},
        {"plot too large: read through its soil line", ReplaceToken(small, 4, 5, "1000"), RecordKind::TooLarge,
         RecordPart::Soil, 0, false, 0, 0},
        {"plotname too long", ReplaceToken(small, 1, 1, std::string(27, 'p')), RecordKind::Plot, RecordPart::None, 1,
         false, 0, 0, ""},
        {"bad PlotArea", ReplaceToken(small, 1, 4, "0"), RecordKind::Plot, RecordPart::None, 1, false, 0, 0},
        {"bad notemode", ReplaceToken(small, 2, 7, "x"), RecordKind::Plot, RecordPart::Header, 2, false, 0, 0},
        {"bad Elevation", ReplaceToken(small, 3, 4, "x"), RecordKind::Plot, RecordPart::Control, 3, false, 0, 0},
        {"bad ShadowHt", ReplaceToken(small, 4, 5, "-1"), RecordKind::Plot, RecordPart::Location, 4, false, 0, 0},
        {"bad SoilFert", ReplaceToken(small, 5, 4, "2000"), RecordKind::Plot, RecordPart::Light, 5, false, 0, 0},
        {"bad last RainSD", ReplaceToken(small, 10, 12, "x"), RecordKind::Plot, RecordPart::Soil, 10, false, 0, 0},
        {"bad DegdMax of species 2", ReplaceToken(small, 12, 9, "0"), RecordKind::Plot, RecordPart::Climate, 12,
         false, 1, 0},
        {"species lines out of order", ReplaceToken(small, 12, 2, "3"), RecordKind::Plot, RecordPart::Climate, 12,
         false, 1, 0},
        {"height curve of species 1 below 0 m", ReplaceToken(small, 11, 6, "10"), RecordKind::Plot,
         RecordPart::Climate, 11, false, 0, 0},
        {"tree of no species of the record", ReplaceToken(small, 16, 3, "XYZ"), RecordKind::Plot,
         RecordPart::Species, 16, false, 3, 1},
        {"bad dbh of tree 3", ReplaceToken(small, 17, 4, "0.01"), RecordKind::Plot, RecordPart::Species, 17, false,
         3, 2},
        {"note too long", ReplaceToken(small, 21, 2, std::string(40, 'n')), RecordKind::Plot, RecordPart::Trees, 21,
         false, 3, 5},
        {"ends before the note", ReplaceLines(small, 21, 22, {"309"}), RecordKind::Plot, RecordPart::Trees, 0, true,
         3, 5},
        {"ends inside the climate group", ReplaceLines(small, 8, 22, {}), RecordKind::Plot, RecordPart::Soil, 0,
         true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFileReader reader(c.text);
        const RecordRead got = reader.Next();
        const PlotRecord& rec = got.record;
        EXPECT_EQ(rec.kind, c.kind);
        EXPECT_EQ(rec.read, c.read);
        EXPECT_EQ(got.inputError ? got.inputError->line : 0, c.errorLine);
        EXPECT_EQ(got.failure.has_value(), c.runFailure);
        if (got.failure) {
            EXPECT_EQ(got.failure->message, "\n Error in run file: it ends inside the record of plot Small_stand");
        }
        EXPECT_EQ(rec.species.size(), c.species);
        EXPECT_EQ(rec.trees.size(), c.trees);
        // The name is kept as soon as it is read, the mark of the byte order never.
        if (c.kind == RecordKind::Plot || c.kind == RecordKind::EndRecord) {
            EXPECT_EQ(rec.plotname, c.plotname);
        }
    }
}

TEST(RecordReader, KeepsTheValuesAsWrittenBeforeAnyRescaling)
{
    const std::string small = SmallRecord();
    RunFileReader reader(small);
    const RecordRead got = reader.Next();
    ASSERT_FALSE(got.Failed());
    const PlotRecord& rec = got.record;
    EXPECT_EQ(rec.headerLineid, 301);
    EXPECT_EQ(rec.soilLineid, 305);
    EXPECT_EQ(rec.SoilFert, 2.5);  // tonnes per ha and year; the set-up makes 100 kg per plot of it
    EXPECT_EQ(rec.shadowLine, 4);
    EXPECT_EQ(rec.shadowText, "30");
    EXPECT_EQ(rec.TempMean[1], -11.0);
    EXPECT_EQ(rec.RainSD[12], 3.2);
    EXPECT_EQ(rec.species[0].Seeds, 1.0);
    EXPECT_EQ(rec.species[1].Seeds, 0.5);
    EXPECT_EQ(rec.species[2].Seeds, 0);
    EXPECT_EQ(rec.closingSpecies.SpecNum, -999);
    EXPECT_EQ(rec.closingSpecies.SpecCode, "END");
    EXPECT_EQ(rec.trees[3].TreeID, 14);
    EXPECT_EQ(rec.trees[3].TreeCode, "EPB");
    EXPECT_EQ(rec.trees[3].dbh, 14.5);
    EXPECT_EQ(rec.closingTreeLineid, 308);
    EXPECT_EQ(rec.noteLineid, 309);
    EXPECT_EQ(rec.PlotNote, "Small_test_stand");

    // Derived from the record: the plot size, the seed shares and the initial basal area.
    const PlotSize size = SizeOf(rec);
    EXPECT_EQ(size.nmax, 450);
    EXPECT_FALSE(size.tooLarge);
    const SeedTable seeds = SeedsOf(rec);
    EXPECT_EQ(seeds.nlocal, 2);
    EXPECT_EQ(seeds.SeedSum, 1.5);
    EXPECT_DOUBLE_EQ(seeds.rescaled[1], 10 * 1.0 / 1.5);
    EXPECT_DOUBLE_EQ(seeds.rescaled[2], 8 * 0.5 / 1.5);
    EXPECT_EQ(seeds.rescaled[3], 0);
    EXPECT_NEAR(InitialBasalArea(rec), 11.6137, 1e-4);

    // A negative first value makes every species available, each with a share of one.
    const std::string negative = ReplaceToken(small, 11, 14, "-1");
    RunFileReader all(negative);
    const SeedTable every = SeedsOf(all.Next().record);
    EXPECT_EQ(every.available[1], 1.0);
    EXPECT_EQ(every.available[3], 1.0);
    EXPECT_EQ(every.nlocal, 3);
    EXPECT_DOUBLE_EQ(every.rescaled[3], 10 * 1.0 / 3);
}

TEST(RecordReader, StepsFromRecordToRecordOnTheLinesOfTheFile)
{
    // Two plots, the second after a blank line, then the end record.
    const std::string text = SmallPlot() + "\n" + SmallPlot() + "END 0\n";
    RunFileReader reader(text);
    ASSERT_FALSE(reader.Next().Failed());
    EXPECT_TRUE(reader.DropSeparator());  // the line feed closing the note line
    EXPECT_EQ(reader.Line(), 22);
    const size_t secondAt = reader.Position();
    const RecordRead second = reader.Next();
    ASSERT_FALSE(second.Failed());
    EXPECT_EQ(second.record.kind, RecordKind::Plot);
    // Read again from where it begins, the second record stands on the same lines.
    RunFileReader again(text, secondAt, 22);
    const RecordRead alone = again.Next();
    EXPECT_EQ(alone.record.PlotNote, second.record.PlotNote);
    EXPECT_EQ(again.Position(), reader.Position());
    EXPECT_EQ(again.Line(), 43);
    EXPECT_TRUE(reader.DropSeparator());
    EXPECT_EQ(reader.Line(), 44);
    const RecordRead end = reader.Next();
    EXPECT_EQ(end.record.kind, RecordKind::EndRecord);
    EXPECT_EQ(end.record.plotnum, 0);
    EXPECT_TRUE(reader.DropSeparator());
    EXPECT_EQ(reader.Position(), text.size());
    EXPECT_FALSE(reader.DropSeparator());
    EXPECT_EQ(reader.Next().record.kind, RecordKind::EndOfFile);

    // A failure leaves the reading position where the reading stopped: after the species line refused.
    const std::string badText = ReplaceToken(SmallRecord(), 12, 9, "0");
    RunFileReader bad(badText);
    const RecordRead got = bad.Next();
    ASSERT_TRUE(got.inputError);
    EXPECT_EQ(got.inputError->sentence,
              "DegdMax must be a number of degree-days at least 1 above DegdMin and at most 100000, found '0'");
    EXPECT_EQ(bad.Line(), 12);
}
