// A request to stop the run: set by the SIGINT/SIGTERM handler (or by the front end) and read
// by the year loop and by the long loops inside a year, so that a stop is honoured within
// about a second. One flag for the process: every worker of a run stops together.
#pragma once

#include <atomic>

namespace stop_request {

// The signal that asked the run to stop, 0 for none.
inline std::atomic<int> signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set from a signal handler");

inline bool Requested() { return signal.load(std::memory_order_relaxed) != 0; }
// Async-signal-safe.
inline void Request(int sig) { signal.store(sig, std::memory_order_relaxed); }
inline void Clear() { signal.store(0, std::memory_order_relaxed); }

// Thrown by a long loop inside a year once a stop is requested: the driver abandons the year
// and cuts the reports back to the end of the last finished one.
struct YearAbandoned {};
inline void AbandonYearIfRequested()
{
    if (Requested()) throw YearAbandoned{};
}

}  // namespace stop_request
