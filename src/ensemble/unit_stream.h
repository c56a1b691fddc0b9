// Writing the units of an ensemble in unit order, on a thread of its own, while the workers
// still compute. The unit next in order streams its rows to the writer as its years finish;
// a later unit's rows and reports wait in memory while the waiting units hold less than the
// bound, and beyond it the unit's worker waits for its turn (the memory does not grow with
// the units or the length of a record). The units are counted by their position in the run's
// list of units.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ensemble/unit_run.h"

class UnitStream {
public:
    // Called on the writing thread, unit after unit; a failure is a thrown RunFailure or
    // std::exception, which stops the writer.
    struct Writer {
        std::function<void(size_t at)> start;                    ///< before the unit's first rows
        std::function<void(size_t at, RowChunk& rows)> rows;     ///< rows of whole years, in order
        std::function<void(size_t at, UnitOutput& out)> finish;  ///< its last rows and reports
        std::function<void(size_t at)> abandon;                  ///< a started unit that will not end
        std::function<bool()> stop;  ///< looked at between units and while waiting: true is a Stop
    };
    static constexpr size_t kDefaultBound = size_t{48} << 20;
    // The unit next in order waits when this much of its rows is not written yet.
    static constexpr size_t kHeadBound = size_t{8} << 20;

    // Positions first..end-1 are to be written.
    UnitStream(size_t first, size_t end, Writer writer, size_t memoryBound = kDefaultBound);
    ~UnitStream();
    UnitStream(const UnitStream&) = delete;
    UnitStream& operator=(const UnitStream&) = delete;

    // From the worker of unit `at`, any thread. Each may wait for room (see above) unless
    // `wait` is false; after the writer stopped they drop what they are given.
    void Rows(size_t at, RowChunk&& rows);
    void Finished(size_t at, UnitOutput&& out, bool wait = true);
    // The unit will not end (interrupted): the writer stops there.
    void Dropped(size_t at);
    // The writer stops at the end of the unit it writes, or drops it when its end has not come.
    void Stop();

    // No other unit will come: waits until the writer wrote what it could. Returns the first
    // position not written (every position before it is, whole).
    size_t Close();

    bool Halted() const;            ///< the writer stopped (a failure, a stop or the end)
    bool HasRoom() const;           ///< the waiting units hold less than the bound
    std::string Failure() const;    ///< why it failed ("" when it did not)
    size_t PeakHeldBytes() const;   ///< most bytes waiting at once

private:
    struct Unit {
        std::deque<RowChunk> rows;
        std::optional<UnitOutput> end;
        bool dropped = false;
        size_t bytes = 0;  ///< of rows and end
    };
    void Run();
    bool Call(std::unique_lock<std::mutex>& lock, const std::function<void()>& call);
    void Add(Unit& u, size_t bytes);

    Writer writer_;
    size_t bound_;
    size_t next_;
    size_t end_;
    mutable std::mutex mutex_;
    std::condition_variable work_;  ///< the writer waits for a unit's rows
    std::condition_variable room_;  ///< the workers wait for room
    std::map<size_t, Unit> units_;
    bool headStarted_ = false;
    bool closing_ = false;
    bool stop_ = false;
    bool halted_ = false;
    std::string failure_;
    size_t held_ = 0;
    size_t peakHeld_ = 0;
    std::thread thread_;
};
