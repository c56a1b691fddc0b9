// Writing units in unit order: units finishing in any order on many threads are written in
// order, whether they wait in memory or in a temporary file, and a drained writer leaves out
// the units that never finished. Database rows travel with their unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

#include "ensemble/ordered_writer.h"

namespace {

// Feeds an OrderedWriter with made-up units and checks what its callback receives. A unit's output
// depends on its number alone, so the tests rebuild the expected value instead of keeping it. One
// test finishes units from four threads under three memory bounds; the other finishes a few from
// one thread and then drains. The callbacks append to plain vectors without a lock, so the tests
// need the writer to call them one at a time.
UnitOutput OutputOf(size_t unit)
{
    UnitOutput out;
    out.files = {{"a.txt", std::string(100 + unit, 'a') + std::to_string(unit)}, {"b.txt", ""}};
    out.console = "console " + std::to_string(unit);
    out.errors = unit % 3 == 0 ? "error " + std::to_string(unit) : "";
    // Row counts cycle through 0 to 3, so some units have none; unit 7 has three, with the texts
    // "", "x" and "xx".
    for (size_t r = 0; r < unit % 4; ++r) {
        out.rows.push_back({Table::stand, {Value{static_cast<std::int64_t>(unit)}, Value{0.1 * static_cast<double>(r)},
                                           Value{std::string(r, 'x')}, Value{}}});
    }
    return out;
}

}  // namespace

TEST(OrderedWriter, WritesInUnitOrderWhateverOrderTheyFinishIn)
{
    const size_t units = 200;
    for (size_t bound : {size_t{0}, size_t{2000}, OrderedWriter::kDefaultBound}) {
        std::vector<size_t> order(units);
        for (size_t u = 0; u < units; ++u) order[u] = u;
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        std::vector<size_t> written;
        std::vector<UnitOutput> seen;
        OrderedWriter writer(
            units,
            [&](size_t unit, UnitOutput& out) {
                written.push_back(unit);
                seen.push_back(out);
            },
            bound);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                // Thread t takes order[t], order[t + 4] and so on, so each unit is finished
                // exactly once without a shared counter.
                for (size_t i = t; i < units; i += 4) writer.Finished(order[i], OutputOf(order[i]));
            });
        }
        // The callback may run on these threads, so they are joined before written and seen are
        // read.
        for (std::thread& t : threads) t.join();
        ASSERT_EQ(written.size(), units) << bound;
        for (size_t u = 0; u < units; ++u) {
            ASSERT_EQ(written[u], u);
            const UnitOutput expected = OutputOf(u);
            ASSERT_EQ(seen[u].files, expected.files);
            ASSERT_EQ(seen[u].console, expected.console);
            ASSERT_EQ(seen[u].errors, expected.errors);
            ASSERT_EQ(seen[u].rows.size(), expected.rows.size());
            for (size_t r = 0; r < expected.rows.size(); ++r) {
                ASSERT_EQ(seen[u].rows[r].table, expected.rows[r].table);
                ASSERT_EQ(seen[u].rows[r].values, expected.rows[r].values);
            }
        }
        // With a bound of 0 this requires that nothing was ever held in memory.
        EXPECT_LE(writer.PeakHeldBytes(), bound);
        if (bound == 0) {
            EXPECT_GT(writer.Spooled(), 0u);
        }
        if (bound == OrderedWriter::kDefaultBound) {
            EXPECT_EQ(writer.Spooled(), 0u);
        }
    }
}

TEST(OrderedWriter, DrainWritesTheWaitingUnitsAndLeavesOutTheMissing)
{
    std::vector<size_t> written;
    OrderedWriter writer(6, [&](size_t unit, UnitOutput&) { written.push_back(unit); }, 0);
    // Unit 0 is missing, so nothing can be written yet. Finishing it releases 0 and 1, and the gap
    // at 2 holds back 3 and 5 until Drain.
    for (size_t u : {5u, 3u, 1u}) writer.Finished(u, OutputOf(u));
    EXPECT_TRUE(written.empty());
    writer.Finished(0, OutputOf(0));
    EXPECT_EQ(written, (std::vector<size_t>{0, 1}));
    writer.Drain();
    EXPECT_EQ(written, (std::vector<size_t>{0, 1, 3, 5}));
    EXPECT_EQ(writer.Committed(), 4u);
}
