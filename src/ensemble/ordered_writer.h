// Writing the units of an ensemble in unit order whatever order they finish in. A unit that
// finishes before an earlier one waits: in memory while the waiting units hold less than the
// bound, otherwise spooled to an anonymous temporary file until its turn.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "ensemble/unit_run.h"

class OrderedWriter {
public:
    using Commit = std::function<void(size_t unit, UnitOutput& out)>;
    static constexpr size_t kDefaultBound = size_t{256} << 20;

    OrderedWriter(size_t units, Commit commit, size_t memoryBound = kDefaultBound);
    ~OrderedWriter();
    OrderedWriter(const OrderedWriter&) = delete;
    OrderedWriter& operator=(const OrderedWriter&) = delete;

    // A unit is done (from any thread): it is written now if every earlier unit is, otherwise
    // it waits for them.
    void Finished(size_t unit, UnitOutput&& out);
    // No more unit will finish (the run was stopped): the waiting units are written in order,
    // the missing ones left out.
    void Drain();

    size_t Committed() const;       ///< units written so far
    size_t PeakHeldBytes() const;   ///< most bytes waiting in memory at once
    size_t Spooled() const;         ///< units that waited in a temporary file

private:
    struct Waiting {
        UnitOutput out;             ///< the texts are empty while spooled
        std::FILE* spool = nullptr;
        std::vector<size_t> sizes;  ///< bytes of every file, the console, the errors, the rows
        size_t heldBytes = 0;       ///< bytes it counts against the bound while it waits
    };
    void Spool(Waiting& w);
    static void Unspool(Waiting& w);
    void WriteReady(std::unique_lock<std::mutex>& lock, bool skipMissing);

    size_t units_;
    Commit commit_;
    size_t bound_;
    mutable std::mutex mutex_;
    std::map<size_t, Waiting> waiting_;
    size_t next_ = 0;               ///< the next unit to write
    bool writing_ = false;          ///< a thread is writing units (the others only queue theirs)
    size_t held_ = 0;
    size_t peakHeld_ = 0;
    size_t committed_ = 0;
    size_t spooled_ = 0;
};
