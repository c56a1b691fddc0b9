// The pool of a run's threads: the ranges cover the trees in order, every range of a pass runs
// exactly once whatever the number of threads, a failure is that of the lowest range, and the
// pool keeps serving pass after pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "threads/tree_pool.h"

TEST(TreePool, RangesCoverTheTreesInOrderWithSizesWithinOne)
{
    struct Case {
        int n, ranges;
    };
    for (const Case& c : {Case{1, 1}, Case{7, 3}, Case{400, 2}, Case{3000, 16}, Case{10000, 32}, Case{33, 32}}) {
        SCOPED_TRACE(std::to_string(c.n) + " trees in " + std::to_string(c.ranges));
        int next = 1;
        int smallest = c.n, largest = 0;
        for (int r = 0; r < c.ranges; ++r) {
            const auto [first, last] = TreeRange(c.n, c.ranges, r);
            EXPECT_EQ(first, next);
            smallest = std::min(smallest, last - first + 1);
            largest = std::max(largest, last - first + 1);
            next = last + 1;
        }
        EXPECT_EQ(next, c.n + 1);
        EXPECT_LE(largest - smallest, 1);
    }
}

TEST(TreePool, SplitsOnlyPlotsLargeEnoughForRangesOfTheMinimum)
{
    struct Case {
        int threads, minTrees, n, ranges;
    };
    const Case cases[] = {
        {1, 100, 10000, 1},  // one thread: never split
        {4, 100, 399, 1},    // not four ranges of 100
        {4, 100, 400, 4},   {4, 100, 1000, 10}, {4, 100, 3000, 16},  // at most four per thread
        {8, 100, 968, 9},   {8, 100, 10000, 32}, {8, 1, 5, 5},  {3, 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.n) + " trees");
        EXPECT_EQ(TreePool(c.threads, c.minTrees).RangesFor(c.n), c.ranges);
    }
}

TEST(TreePool, RunsEveryRangeOnceOnSeveralThreadsPassAfterPass)
{
    for (int threads : {1, 2, 3, 8}) {
        SCOPED_TRACE(threads);
        TreePool pool(threads, 1);
        std::vector<std::atomic<int>> runs(64);
        std::atomic<int> helpers{0};  // ranges run off the calling thread
        const std::thread::id caller = std::this_thread::get_id();
        // Passes of every size one after the other, as the years of a run call them.
        for (int pass = 0; pass < 3000; ++pass) {
            const int ranges = 1 + pass % 64;
            pool.Run(ranges, [&](int r) {
                runs[static_cast<size_t>(r)].fetch_add(1);
                if (std::this_thread::get_id() != caller) helpers.fetch_add(1);
            });
        }
        for (int r = 0; r < 64; ++r) {
            int expected = 0;
            for (int pass = 0; pass < 3000; ++pass) expected += r < 1 + pass % 64;
            EXPECT_EQ(runs[static_cast<size_t>(r)].load(), expected) << "range " << r;
        }
        if (threads == 1) {
            EXPECT_EQ(helpers.load(), 0);
        }
    }
}

TEST(TreePool, ThrowsTheFailureOfTheLowestRangeAfterEveryRangeRan)
{
    TreePool pool(4, 1);
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::atomic<int> ran{0};
        try {
            pool.Run(12, [&](int r) {
                ran.fetch_add(1);
                if (r == 9 || r == 5 || r == 11) throw std::runtime_error("range " + std::to_string(r));
            });
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "range 5");
        }
        EXPECT_EQ(ran.load(), 12);
    }
    // And the pool still serves.
    std::atomic<int> sum{0};
    pool.Run(8, [&](int r) { sum.fetch_add(r); });
    EXPECT_EQ(sum.load(), 28);
}
