// The threads of one run that share the per-tree passes of a year (the crown pass, the binning of
// its slices and growth): the trees are cut into consecutive ranges, the ranges are taken by
// whichever thread is free, and each pass joins their results in tree order, so that the
// reports are the same bytes for any number of threads. The threads start at the first pass
// that is split and wait between passes; a plot too small to gain is never split.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class TreePool {
public:
    // Ranges of fewer trees than this gain too little; and a pass of fewer than four times as
    // many is not split at all, as its threads would wait longer for each other than they save.
    static constexpr int kMinTreesPerRange = 100;

    // `threads` threads in all, the calling one included (at least 1); ranges of at least
    // `minTreesPerRange` trees.
    explicit TreePool(int threads, int minTreesPerRange = kMinTreesPerRange);
    ~TreePool();
    TreePool(const TreePool&) = delete;
    TreePool& operator=(const TreePool&) = delete;

    int Threads() const { return threads_; }

    // How many ranges trees 1..n are cut into: 1 (the pass runs as one serial loop) for one
    // thread or fewer than four ranges' worth of trees, otherwise up to four per thread, each of
    // at least the minimum.
    int RangesFor(int n) const;

    // Runs work(r) for r = 0..ranges-1, each once, on the calling thread and the pool's, and
    // returns when all are done. When any threw, the exception of the lowest range is thrown
    // again here (the one a serial loop would have met first).
    template <class Work>
    void Run(int ranges, Work&& work)
    {
        RunTasks(ranges, [](void* w, int r) { (*static_cast<Work*>(w))(r); }, &work);
    }

private:
    using Call = void (*)(void*, int);
    void RunTasks(int ranges, Call call, void* context);
    void TakeTasks();
    void Serve(std::uint64_t seen);

    int threads_;
    int minTrees_;
    std::vector<std::thread> workers_;  // started at the first split pass
    bool started_ = false;

    std::mutex mutex_;
    std::condition_variable wake_;      // a pass begins, or the pool ends
    std::condition_variable finished_;  // the last range of a pass is done
    std::atomic<std::uint64_t> pass_{0};  // passes begun; a change wakes the workers
    std::atomic<bool> closing_{false};   // set with pass_ raised, under mutex_

    // The current pass: written before next_ is reset, read by a thread after it took a range.
    Call call_ = nullptr;
    void* context_ = nullptr;
    // The pass's number of ranges (high 32 bits) and the next range to take (low 32 bits), in
    // one word, so that a thread never pairs a range of one pass with the count of another.
    std::atomic<std::uint64_t> next_{0};
    std::atomic<int> pending_{0};  // ranges not yet done
    std::vector<std::exception_ptr> errors_;  // by range
};

// Trees first..last (1-based, inclusive) of range r of `ranges` over trees 1..n: consecutive,
// together exactly 1..n in order, sizes differing by at most one.
inline std::pair<int, int> TreeRange(int n, int ranges, int r)
{
    const long long first = 1 + static_cast<long long>(n) * r / ranges;
    const long long last = static_cast<long long>(n) * (r + 1) / ranges;
    return {static_cast<int>(first), static_cast<int>(last)};
}
