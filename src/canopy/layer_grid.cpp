#include "canopy/layer_grid.h"

#include <cmath>
#include <limits>

NearestLayerFinder::NearestLayerFinder(const LayerReals& LayerHt, double LayerStep)
    : ht_(LayerHt), perStep_(1 / LayerStep)
{
    if (!(LayerStep > 0) || !std::isfinite(LayerStep) || !std::isfinite(LayerHt[kLayers])) return;
    for (int k = kLayers; k >= 2; --k) {
        double expected = LayerHt[k] - LayerStep;
        if (expected <= 0) expected = -99;
        if (!(LayerHt[k - 1] == expected)) return;  // not the grid Canopy builds (NaN included)
    }
    // The layers above the ground are those from 225 down to the first at or below it.
    int lowest = kLayerSlots;
    while (lowest > 1 && !(LayerHt[lowest - 1] < 0)) --lowest;
    // Layers above the ground less than a micrometre apart (a top so high that the steps are
    // lost to rounding) could be as far from a height within reach: such a grid is scanned.
    for (int k = lowest; k < kLayers; ++k) {
        if (!(LayerHt[k + 1] - LayerHt[k] >= 1e-6)) return;
    }
    regular_ = true;
    lowest_ = lowest;
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < lowest_; ++k) h_[k] = -inf;
    for (int k = lowest_; k <= kLayers; ++k) h_[k] = LayerHt[k];
    h_[kLayerSlots] = inf;
}

int NearestLayerFinder::Scan(double z, int previous) const
{
    int knear = previous;
    double best = kLayerReach;
    for (int k = kLayers; k >= 1; --k) {
        if (ht_[k] < 0) continue;  // at or below the ground
        const double dist = std::fabs(z - ht_[k]);
        if (dist < best) {  // strictly nearer: on a tie the higher layer stays
            best = dist;
            knear = k;
        }
    }
    return knear;
}
