/*
 * Hands work from many threads to one. Workers queue rows and outputs in units_ under mutex_; the
 * writing thread takes the entry at next_, runs the writer's callbacks on it with the lock
 * released, and then moves on. room_ wakes workers when bytes are released or next_ moves, and
 * work_ wakes the writing thread. Once halted_ is set, nothing more is queued.
 */
#include "ensemble/unit_stream.h"

#include <chrono>
#include <exception>
#include <utility>

#include "state/input_error.h"

UnitStream::UnitStream(size_t first, size_t end, Writer writer, size_t memoryBound)
    : writer_(std::move(writer)), bound_(memoryBound), next_(first), end_(end)
{
    thread_ = std::thread([this] { Run(); });
}

UnitStream::~UnitStream() { Close(); }

// The caller holds mutex_.
void UnitStream::Add(Unit& u, size_t bytes)
{
    u.bytes += bytes;
    held_ += bytes;
    if (held_ > peakHeld_) peakHeld_ = held_;
}

void UnitStream::Rows(size_t at, RowChunk&& rows)
{
    const size_t bytes = rows.Bytes();
    std::unique_lock lock(mutex_);
    // The unit's turn may come during the wait, so the rule is chosen again at each wake. For the
    // head, a 3 MiB chunk waits while 6 MiB are held, but a chunk over 8 MiB passes once nothing
    // is held.
    room_.wait(lock, [&] {
        if (halted_) return true;
        if (at == next_) return units_[at].bytes == 0 || units_[at].bytes + bytes <= kHeadBound;
        return held_ + bytes <= bound_;
    });
    if (halted_) return;
    Unit& u = units_[at];
    u.rows.push_back(std::move(rows));
    Add(u, bytes);
    if (at == next_) work_.notify_one();
}

void UnitStream::Finished(size_t at, UnitOutput&& out, bool wait)
{
    const size_t bytes = out.Bytes();
    std::unique_lock lock(mutex_);
    // The head never waits here: the writing thread needs its output to move on and free room.
    if (wait) room_.wait(lock, [&] { return halted_ || at == next_ || held_ + bytes <= bound_; });
    if (halted_) return;
    Unit& u = units_[at];
    u.end.emplace(std::move(out));
    Add(u, bytes);
    if (at == next_) work_.notify_one();
}

void UnitStream::Dropped(size_t at)
{
    std::lock_guard lock(mutex_);
    if (halted_) return;
    units_[at].dropped = true;
    if (at == next_) work_.notify_one();
}

void UnitStream::Stop()
{
    std::lock_guard lock(mutex_);
    stop_ = true;
    work_.notify_one();
}

size_t UnitStream::Close()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        work_.notify_one();
    }
    // The lock is released first, since Run needs it to end; a second call finds nothing to join.
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return next_;
}

bool UnitStream::Call(std::unique_lock<std::mutex>& lock, const std::function<void()>& call)
{
    lock.unlock();
    std::string failure;
    try {
        call();
    } catch (const RunFailure& e) {
        failure = e.message.empty() ? "a write failed" : e.message;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    lock.lock();
    if (failure.empty()) return true;
    if (failure_.empty()) failure_ = failure;
    return false;
}

void UnitStream::Run()
{
    std::unique_lock lock(mutex_);
    const auto abandon = [&] {
        if (!headStarted_ || !writer_.abandon) return;
        const size_t at = next_;
        // Cleared first, so that the call after the loop cannot abandon the same unit twice.
        headStarted_ = false;
        Call(lock, [&] { writer_.abandon(at); });
    };
    while (next_ < end_) {
        // Called with mutex_ held, so stop must not call back into this stream.
        if (writer_.stop && !stop_ && writer_.stop()) stop_ = true;
        const auto it = units_.find(next_);
        Unit* u = it == units_.end() ? nullptr : &it->second;
        const bool ready = u != nullptr && (!u->rows.empty() || u->end || u->dropped);
        // Stopped, or the unit will not end: its rows written so far are taken back.
        if ((u != nullptr && u->dropped) || (stop_ && (u == nullptr || !u->end)) || (!ready && closing_)) {
            abandon();
            break;
        }
        if (!ready) {
            // A stop comes from a signal handler, which cannot wake the writer.
            if (writer_.stop) {
                work_.wait_for(lock, std::chrono::milliseconds(20));
            } else {
                work_.wait(lock);
            }
            continue;
        }
        const size_t at = next_;
        if (!headStarted_) {
            headStarted_ = true;
            if (writer_.start && !Call(lock, [&] { writer_.start(at); })) break;
        }
        if (!u->rows.empty()) {
            RowChunk rows = std::move(u->rows.front());
            u->rows.pop_front();
            const size_t bytes = rows.Bytes();
            // u stays valid while unlocked: map insertions move no entry, and only this thread
            // erases. The bytes count as held until the call returns.
            const bool ok = Call(lock, [&] { writer_.rows(at, rows); });
            u->bytes -= bytes;
            held_ -= bytes;
            room_.notify_all();
            if (!ok) break;
            continue;
        }
        UnitOutput out = std::move(*u->end);
        held_ -= u->bytes;
        units_.erase(it);
        room_.notify_all();
        if (!Call(lock, [&] { writer_.finish(at, out); })) break;
        // Advanced only after finish succeeds, so Close never counts a partly written unit.
        ++next_;
        headStarted_ = false;
        room_.notify_all();
    }
    if (!failure_.empty()) abandon();
    halted_ = true;
    units_.clear();
    held_ = 0;
    room_.notify_all();
}

bool UnitStream::Halted() const
{
    std::lock_guard lock(mutex_);
    return halted_;
}

bool UnitStream::HasRoom() const
{
    std::lock_guard lock(mutex_);
    return halted_ || held_ < bound_;
}

std::string UnitStream::Failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

size_t UnitStream::PeakHeldBytes() const
{
    std::lock_guard lock(mutex_);
    return peakHeld_;
}
