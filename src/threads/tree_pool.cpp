// The run's threads for the per-tree passes: started once, at the first pass that is split;
// between passes each spins a little (the next pass of the year usually follows within a
// fraction of a millisecond), then sleeps until the next pass or the end of the run.
#include "threads/tree_pool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {
// How long a thread keeps looking for work before it sleeps.
constexpr std::chrono::microseconds kSpin{20};

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Spins until done() holds or kSpin has passed; whether it held.
template <class Done>
bool SpinUntil(Done done)
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int k = 0; k < 64; ++k) {
            if (done()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}
}  // namespace

TreePool::TreePool(int threads, int minTreesPerRange)
    : threads_(std::max(1, threads)), minTrees_(std::max(1, minTreesPerRange))
{
}

TreePool::~TreePool()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_.store(true, std::memory_order_relaxed);
        pass_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

int TreePool::RangesFor(int n) const
{
    if (threads_ == 1 || n < 4 * minTrees_) return 1;
    return std::min(4 * threads_, n / minTrees_);
}

void TreePool::RunTasks(int ranges, Call call, void* context)
{
    if (ranges <= 1 || threads_ == 1) {
        for (int r = 0; r < ranges; ++r) call(context, r);
        return;
    }
    const std::uint64_t before = pass_.load(std::memory_order_relaxed);
    if (!started_) {
        started_ = true;
        // A thread the system refuses to start is done without: the ranges are taken by the
        // threads there are, the calling one at least.
        try {
            workers_.reserve(static_cast<size_t>(threads_ - 1));
            for (int w = 1; w < threads_; ++w) workers_.emplace_back([this, before] { Serve(before); });
        } catch (const std::system_error&) {
        }
    }
    errors_.assign(static_cast<size_t>(ranges), nullptr);
    call_ = call;
    context_ = context;
    // pending_ before next_: a thread still leaving the last pass can take a range of this one
    // only once it sees next_ reset, and then sees the rest of the pass as well.
    pending_.store(ranges, std::memory_order_relaxed);
    next_.store(static_cast<std::uint64_t>(ranges) << 32, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pass_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    TakeTasks();
    const auto done = [this] { return pending_.load(std::memory_order_acquire) == 0; };
    if (!SpinUntil(done)) {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, done);
    }
    for (const std::exception_ptr& e : errors_) {
        if (e) std::rethrow_exception(e);
    }
}

void TreePool::TakeTasks()
{
    for (;;) {
        const std::uint64_t word = next_.fetch_add(1, std::memory_order_acq_rel);
        const std::uint64_t r = word & 0xffffffffu;
        if (r >= word >> 32) return;
        try {
            call_(context_, static_cast<int>(r));
        } catch (...) {
            errors_[static_cast<size_t>(r)] = std::current_exception();
        }
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_.notify_one();
        }
    }
}

void TreePool::Serve(std::uint64_t seen)
{
    for (;;) {
        const auto begun = [&] { return pass_.load(std::memory_order_acquire) != seen; };
        if (!SpinUntil(begun)) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, begun);
        }
        if (closing_.load(std::memory_order_relaxed)) return;
        seen = pass_.load(std::memory_order_acquire);
        TakeTasks();
    }
}
