/*
 * Workers bump two relaxed atomic counters, and whichever one gets the draw mutex turns them into
 * a single line with the rate and the time left. The mutex also guards the last draw time, the
 * line width and the shown flag. Drawing gives up at once when the mutex is taken, so no worker
 * waits for the terminal, while Clear waits for it.
 */
#include "cli/ensemble_progress.h"

#include <cstdio>
#include <utility>

// seconds_ is declared before start_, so it is ready when start_ calls it; the order of the
// members matters here.
EnsembleProgress::EnsembleProgress(std::ostream& err, size_t units, long years, std::function<double()> seconds)
    : err_(err), units_(units), years_(years), seconds_(std::move(seconds)), start_(seconds_())
{
}

std::string EnsembleProgress::Text(size_t done, size_t units, double yearsPerSecond, double secondsLeft)
{
    char text[160];
    if (yearsPerSecond > 0) {
        std::snprintf(text, sizeof text, "units %zu of %zu, %.0f years/s, about %.0f s left", done, units,
                      yearsPerSecond, secondsLeft);
    } else {
        std::snprintf(text, sizeof text, "units %zu of %zu", done, units);
    }
    return text;
}

void EnsembleProgress::Year()
{
    yearsDone_.fetch_add(1, std::memory_order_relaxed);
    Draw(false);
}

void EnsembleProgress::UnitDone()
{
    unitsDone_.fetch_add(1, std::memory_order_relaxed);
    Draw(true);
}

void EnsembleProgress::Draw(bool always)
{
    std::unique_lock lock(drawMutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // another worker is drawing
    const double now = seconds_();
    if (!always && lastDraw_ >= 0 && now - lastDraw_ < 0.25) return;
    lastDraw_ = now;
    const double elapsed = now - start_;
    const long years = yearsDone_.load(std::memory_order_relaxed);
    const double rate = elapsed > 0 ? years / elapsed : 0;
    // With 1000 of 5000 years done in 10 s the rate is 100 and 40 s are left.
    const double left = rate > 0 ? (years_ - years) / rate : 0;
    const std::string text = Text(unitsDone_.load(std::memory_order_relaxed), units_, rate, left < 0 ? 0 : left);
    err_ << '\r' << text;
    if (text.size() < width_) err_ << std::string(width_ - text.size(), ' ');
    width_ = text.size() > width_ ? text.size() : width_;
    err_.flush();
    shown_ = true;
}

void EnsembleProgress::Clear()
{
    std::lock_guard lock(drawMutex_);
    if (!shown_) return;
    err_ << '\r' << std::string(width_, ' ') << '\r';
    err_.flush();
    shown_ = false;
}
