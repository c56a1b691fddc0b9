/*
 * Shares units among threads through one atomic counter, so each index is handed out once whatever
 * the threads' speeds. The calling thread works too, which means one job starts no thread at all.
 */
#include "ensemble/worker_pool.h"

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

void RunPool(size_t units, int jobs, const std::function<void(size_t unit, int worker)>& task,
             const std::function<bool()>& stop)
{
    std::atomic<size_t> next{0};
    const auto work = [&](int worker) {
        while (!stop()) {
            // Each worker overshoots the end at most once, then leaves.
            const size_t unit = next.fetch_add(1);
            if (unit >= units) break;
            task(unit, worker);
        }
    };
    const int threads = jobs < 1 ? 1 : jobs;
    std::vector<std::thread> pool;
    for (int w = 1; w < threads; ++w) pool.emplace_back(work, w);
    work(0);  // the calling thread is worker 0
    for (std::thread& t : pool) t.join();
}

int AvailableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n < 1 ? 1 : n;
}
