// The units of an ensemble shared out over the processes of an MPI run. Rank 0 hands out the
// units one at a time as processes become free (units differ in cost), computes units itself
// on its own worker threads, and alone receives every finished unit; the other ranks only
// compute. A build without MPI has the same functions and refuses to start.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ensemble/unit_list.h"
#include "ensemble/unit_run.h"

// Whether this build can run under MPI.
bool MpiBuilt();

// MPI for the lifetime of the object (threads may compute while rank 0's calling thread talks).
class MpiSession {
public:
    MpiSession();
    ~MpiSession();
    MpiSession(const MpiSession&) = delete;
    MpiSession& operator=(const MpiSession&) = delete;
    int Rank() const { return rank_; }
    int Size() const { return size_; }
    // Ends every process of the run at once, with this exit status (a rank that fails must not
    // leave the others waiting).
    [[noreturn]] static void Abort(int status);

private:
    int rank_ = 0;
    int size_ = 1;
};

using ComputeUnit = std::function<UnitOutput(size_t unit, int worker)>;
// `remote`: computed by another rank, delivered by the thread that talks to them (which must
// not wait).
using DeliverUnit = std::function<void(size_t unit, UnitOutput&& out, bool remote)>;

// Rank 0: every unit of `list` from position `first` computed once, here on `jobs` threads or
// on another rank (each with `jobs` threads), and delivered here, from any thread, in the
// order they finish. A unit not yet handed out when stop() is true is never started; an
// interrupted unit (status 128 + signal) is not delivered. Returns when every rank has stopped
// asking for units, or, once stop() is true, when the other ranks stay silent for a while
// (a rank killed by the signal never asks again).
// `room` (null: always): whether the writer takes more units now; while it does not, a rank
// that delivered a unit waits for its next one.
void RunMpiPool(const MpiSession& mpi, const UnitList& list, size_t first, int jobs, const ComputeUnit& compute,
                const DeliverUnit& deliver, const std::function<bool()>& stop,
                const std::function<bool()>& room = nullptr);

// Every other rank: computes what rank 0 hands out, on `jobs` threads, until it says stop (it
// hands out nothing more once a stop is asked for there).
void ServeMpiUnits(const MpiSession& mpi, int jobs, const ComputeUnit& compute);
