// Light response of the five shade-tolerance classes, shared by the crown raise, Growth and
// Regeneration: response = LightScale (1 - exp(-(L - LightMin) LightSlope)) for light L
// clamped to LightMin..1. Index by class 1..5; slot 0 is unused.
#pragma once

#include <array>

inline constexpr std::array<double, 6> LightMin = {0, 0.05, 0.06, 0.07, 0.08, 0.09};
inline constexpr std::array<double, 6> LightScale = {0, 1.01, 1.04, 1.11, 1.24, 1.49};
inline constexpr std::array<double, 6> LightSlope = {0, 4.62, 3.44, 2.52, 1.78, 1.23};
