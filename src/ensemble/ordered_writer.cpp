/*
 * Puts units that finish in any order back into sequence. Finished queues a unit in waiting_,
 * spooling it first if memory is short, and WriteReady then passes consecutive units to the commit
 * callback, starting at next_. One thread at a time does the committing, while others only queue
 * and leave. mutex_ guards the queue and the counters, but is released during commits and file
 * access so that computing threads are not held up.
 */
#include "ensemble/ordered_writer.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace {

void WriteAll(std::FILE* f, const std::string& text)
{
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        throw std::runtime_error("cannot write a temporary file for a waiting unit");
    }
}

std::string ReadBack(std::FILE* f, size_t n)
{
    std::string text(n, '\0');
    if (n != 0 && std::fread(text.data(), 1, n, f) != n) {
        throw std::runtime_error("cannot read back the temporary file of a waiting unit");
    }
    return text;
}

}  // namespace

OrderedWriter::OrderedWriter(size_t units, Commit commit, size_t memoryBound)
    : units_(units), commit_(std::move(commit)), bound_(memoryBound)
{
}

OrderedWriter::~OrderedWriter()
{
    // Only units that were never committed are still here; closing a tmpfile also deletes it.
    for (auto& [unit, w] : waiting_) {
        if (w.spool != nullptr) std::fclose(w.spool);
    }
}

// Writes the files, console, errors and rows back to back, noting each length in sizes, since
// nothing in the stream separates them. Each text gives up its memory as soon as it is written;
// swapping with an empty string frees the buffer, which clear() need not do.
void OrderedWriter::Spool(Waiting& w)
{
    w.spool = std::tmpfile();
    if (w.spool == nullptr) throw std::runtime_error("cannot create a temporary file for a waiting unit");
    for (auto& f : w.out.files) {
        w.sizes.push_back(f.second.size());
        WriteAll(w.spool, f.second);
        std::string().swap(f.second);
    }
    std::string rows = EncodeRows(w.out.rows);
    std::vector<BufferedRow>().swap(w.out.rows);
    for (std::string* text : {&w.out.console, &w.out.errors, &rows}) {
        w.sizes.push_back(text->size());
        WriteAll(w.spool, *text);
        std::string().swap(*text);
    }
}

// Must read in exactly the order Spool wrote, because sizes is matched by position.
void OrderedWriter::Unspool(Waiting& w)
{
    std::rewind(w.spool);
    size_t i = 0;
    for (auto& f : w.out.files) f.second = ReadBack(w.spool, w.sizes[i++]);
    w.out.console = ReadBack(w.spool, w.sizes[i++]);
    w.out.errors = ReadBack(w.spool, w.sizes[i++]);
    w.out.rows = DecodeRows(ReadBack(w.spool, w.sizes[i++]));
    std::fclose(w.spool);
    w.spool = nullptr;
}

void OrderedWriter::Finished(size_t unit, UnitOutput&& out)
{
    Waiting w;
    w.out = std::move(out);
    const size_t bytes = w.out.Bytes();
    std::unique_lock lock(mutex_);
    bool spool = false;
    // The unit whose turn it is goes straight on, uncounted and never spooled. For the others,
    // with a bound of 100 and 80 held, 20 more bytes stay in memory but 30 go to a file.
    if (unit != next_) {
        spool = held_ + bytes > bound_;
        if (!spool) {
            w.heldBytes = bytes;
            held_ += bytes;
            if (held_ > peakHeld_) peakHeld_ = held_;
        }
    }
    if (spool) {
        lock.unlock();  // the unit is not in the queue yet: nobody else can see it
        try {
            Spool(w);
        } catch (const std::runtime_error&) {
            // No temporary file: the unit waits in memory after all.
            if (w.spool != nullptr) std::fclose(w.spool);
            w.spool = nullptr;
            w.sizes.clear();
        }
        lock.lock();
        if (w.spool != nullptr) {
            ++spooled_;
        } else {
            w.heldBytes = bytes;
            held_ += bytes;
            if (held_ > peakHeld_) peakHeld_ = held_;
        }
    }
    // next_ may have reached this unit while the lock was released for spooling, so the check for
    // ready units comes after it is queued.
    waiting_.emplace(unit, std::move(w));
    WriteReady(lock, false);
}

void OrderedWriter::Drain()
{
    std::unique_lock lock(mutex_);
    WriteReady(lock, true);
}

// Entered and left with the lock held.
void OrderedWriter::WriteReady(std::unique_lock<std::mutex>& lock, bool skipMissing)
{
    if (writing_) return;  // the writing thread picks the unit up when its turn comes
    writing_ = true;
    while (next_ < units_) {
        auto it = waiting_.find(next_);
        if (it == waiting_.end()) {
            // With unit 3 missing and 4 waiting, Finished stops here, while Drain steps next_ on
            // to 4.
            if (!skipMissing || waiting_.empty()) break;
            ++next_;
            continue;
        }
        Waiting w = std::move(it->second);
        waiting_.erase(it);
        const size_t unit = next_++;
        held_ -= w.heldBytes;
        lock.unlock();
        if (w.spool != nullptr) {
            try {
                Unspool(w);
            } catch (const std::runtime_error& e) {
                // A unit that cannot be read back is still committed, with the reason in its
                // errors, so that the units behind it are not blocked.
                w.out.errors += std::string("\n ") + e.what();
                if (w.spool != nullptr) std::fclose(w.spool);
                w.spool = nullptr;
            }
        }
        commit_(unit, w.out);
        lock.lock();
        ++committed_;
    }
    // Cleared under the same lock as the last look at the queue, so a unit queued during a commit
    // is either found by the loop or written by its own thread.
    writing_ = false;
}

size_t OrderedWriter::Committed() const
{
    std::lock_guard lock(mutex_);
    return committed_;
}

size_t OrderedWriter::PeakHeldBytes() const
{
    std::lock_guard lock(mutex_);
    return peakHeld_;
}

size_t OrderedWriter::Spooled() const
{
    std::lock_guard lock(mutex_);
    return spooled_;
}
