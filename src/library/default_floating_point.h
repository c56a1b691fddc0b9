// The floating-point environment the model's years are computed in: round to nearest, no flush
// of subnormals to zero, whatever the embedding program set. A program linked with -ffast-math
// (GCC links crtfastmath, which sets flush-to-zero for the whole process), a Python or R module
// built that way, or a changed rounding mode would otherwise change the library's years. Each
// entry of the library that computes sets the default for its own work and puts the caller's
// environment back when it returns.
#pragma once

#include <cfenv>

namespace quarn {

class DefaultFloatingPoint {
public:
    DefaultFloatingPoint()
    {
        std::fegetenv(&caller_);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatingPoint() { std::fesetenv(&caller_); }
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

private:
    std::fenv_t caller_;
};

}  // namespace quarn
