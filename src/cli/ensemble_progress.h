// The progress line of an ensemble: "units d of n, y years/s, about t s left" on standard
// error, rewritten in place at most four times a second from any worker and erased at the end.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>

class EnsembleProgress {
public:
    // `years`: simulated years of the whole ensemble; `seconds`: a clock in seconds.
    EnsembleProgress(std::ostream& err, size_t units, long years, std::function<double()> seconds);

    void Year();      // a year of some unit is simulated (any thread)
    void UnitDone();  // a unit is finished (any thread)
    void Clear();     // erases the line when it is shown

    static std::string Text(size_t done, size_t units, double yearsPerSecond, double secondsLeft);

private:
    void Draw(bool always);

    std::ostream& err_;
    size_t units_;
    long years_;
    std::function<double()> seconds_;
    double start_;
    std::atomic<long> yearsDone_{0};
    std::atomic<size_t> unitsDone_{0};
    std::mutex drawMutex_;
    double lastDraw_ = -1;
    size_t width_ = 0;
    bool shown_ = false;
};
