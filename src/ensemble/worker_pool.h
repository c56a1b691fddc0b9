// The worker threads of an ensemble: each takes the next unit from a shared counter, in unit
// order, until every unit is taken or a stop is asked for.
#pragma once

#include <cstddef>
#include <functional>

// Runs task(unit, worker) for the units 0..units-1 on `jobs` threads (worker 0..jobs-1); a
// unit not yet taken when stop() returns true is never started. Returns when every worker is
// done.
void RunPool(size_t units, int jobs, const std::function<void(size_t unit, int worker)>& task,
             const std::function<bool()>& stop);

// The cores this process may run on (sched_getaffinity), at least 1.
int AvailableCores();
