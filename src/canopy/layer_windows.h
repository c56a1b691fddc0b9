// The layer windows of one canopy call: layers are visited from 225 down, each at d = TallestHt
// less one LayerStep per layer (by repeated subtraction), with the window
// d - LayerStep/2 < height <= LayerStep/2 + d, and the visit stops once d falls below ShortestHt.
// Window j is layer 225 - j. Both bounds never increase from one window to the next, so the
// windows holding a height form one run.
#pragma once

#include <array>

#include "state/model_state.h"

class LayerWindows {
public:
    LayerWindows(double TallestHt, double ShortestHt, double LayerStep);

    int Visited() const { return visited_; }

    // The run [first, end) of windows holding height y (empty: first == end). first and end
    // come in as any values in 0 .. Visited(), best those of a nearby height (the previous
    // slice of the crown): the walk from them to the exact bounds is then a step or two.
    void Place(double y, int& first, int& end) const
    {
        // first: the first window whose lower bound is below y; reach: the windows up to
        // reach - 1 have y at or below their upper bound.
        while (first < visited_ && !(lower_[first] < y)) ++first;
        while (first > 0 && lower_[first - 1] < y) --first;
        int reach = end;
        while (reach < visited_ && y <= upper_[reach]) ++reach;
        while (reach > 0 && !(y <= upper_[reach - 1])) --reach;
        end = reach > first ? reach : first;
    }

    // Place for a height y at or below the height that `first` and `end` were placed for (the
    // next slice down a crown), y a number above -inf: the runs only move down the windows, so
    // the walk only goes on, and stops at the bounds of -inf past the last window.
    void PlaceLower(double y, int& first, int& end) const
    {
        while (!(lower_[first] < y)) ++first;
        int reach = end;
        while (y <= upper_[reach]) ++reach;
        end = reach > first ? reach : first;
    }

    // A start for Place: the window that height y points to, within 0 .. Visited().
    int Guess(double y) const
    {
        const double g = (tallest_ - y) * perStep_ + 0.5;
        return g > 0 ? (g < visited_ ? static_cast<int>(g) : visited_) : 0;
    }

private:
    std::array<double, kLayers + 1> lower_{};  ///< the windows' bounds, then -inf
    std::array<double, kLayers + 1> upper_{};
    int visited_ = 0;
    double tallest_;
    double perStep_;  ///< only points the walk's start
};
