// What a record offers the intervention blocks, found from the record as read (the split of a
// run file) and from the model state the record sets up (the check): both must agree.
#include <gtest/gtest.h>

#include <string>

#include "cli/unreachable_blocks.h"
#include "driver/small_record.h"
#include "run_file/run_file_reader.h"

TEST(RecordReach, TheRecordAsReadOffersWhatItsSetUpHolds)
{
    const std::string small = SmallRecord();
    struct Case {
        const char* what;
        std::string text;
        std::vector<bool> species;  // catalogue species 1..3 (slot 0 unused)
    };
    const Case cases[] = {
        // BOJ and BOP seed in; EPB (Seeds 0) is held by its initial tree.
        {"small record", small, {false, true, true, true}},
        {"no tree of EPB", ReplaceToken(small, 18, 3, "BOJ"), {false, true, true, false}},
        {"bare ground", ReplaceLines(ReplaceToken(small, 2, 3, "0"), 15, 21, {}), {false, true, true, false}},
        {"every species available", ReplaceToken(small, 11, 14, "-1"), {false, true, true, true}},
        // A seed zone of 0 leaves no seed of BOP after the rescaling; its trees still hold it.
        {"no seed zone for BOP", ReplaceToken(small, 12, 16, "0"), {false, true, true, true}},
        {"no seed zone and no tree of BOP",
         ReplaceToken(ReplaceToken(ReplaceToken(small, 12, 16, "0"), 17, 3, "BOJ"), 19, 3, "BOJ"),
         {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFileReader reader(c.text);
        const RecordRead got = reader.Next();
        ASSERT_FALSE(got.Failed());
        const RecordReach read = ReachOf(got.record);

        ReadOutcome set = ReadRecords(c.text);
        ASSERT_FALSE(set.inputError || set.runFailure) << set.sentence << set.failure;
        const RecordReach held = ReachOf(set.st());

        EXPECT_EQ(read.plot, held.plot);
        EXPECT_EQ(read.firstYear, held.firstYear);
        EXPECT_EQ(read.years, held.years);
        EXPECT_EQ(read.species, held.species);
        EXPECT_EQ(std::vector<bool>(read.species.begin(), read.species.begin() + 4), c.species);
    }
}
