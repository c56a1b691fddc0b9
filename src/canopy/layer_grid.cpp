#include "canopy/layer_grid.h"

#include <cmath>

namespace {
constexpr double kReach = 100;  // layers this far or farther never count, m
}  // namespace

NearestLayerFinder::NearestLayerFinder(const LayerReals& LayerHt, double LayerStep)
    : ht_(LayerHt), perStep_(1 / LayerStep)
{
    if (!(LayerStep > 0) || !std::isfinite(LayerStep)) return;
    for (int k = kLayers; k >= 2; --k) {
        double expected = LayerHt[k] - LayerStep;
        if (expected <= 0) expected = -99;
        if (!(LayerHt[k - 1] == expected)) return;  // not the grid Canopy builds (NaN included)
    }
    regular_ = true;
    // The layers above the ground are those from 225 down to the first at or below it.
    lowest_ = kLayerSlots;
    while (lowest_ > 1 && !(LayerHt[lowest_ - 1] < 0)) --lowest_;
}

int NearestLayerFinder::Find(double z, int previous) const
{
    return regular_ ? FindOnGrid(z, previous) : Scan(z, previous);
}

int NearestLayerFinder::Scan(double z, int previous) const
{
    int knear = previous;
    double best = kReach;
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

int NearestLayerFinder::FindOnGrid(double z, int previous) const
{
    const int lo = lowest_;
    if (lo > kLayers || std::isnan(z)) return previous;

    // c: the highest layer at or below z (lo - 1 when none). The guess from the step is walked
    // to the exact crossing with the stored heights, which never fall going up.
    const double g = (ht_[kLayers] - z) * perStep_;  // layers below the top, roughly
    int c = kLayers;
    if (g >= kLayers - lo) {
        c = lo;
    } else if (g > 0) {
        c = kLayers - static_cast<int>(g);
    }
    while (c < kLayers && ht_[c + 1] <= z) ++c;
    while (c >= lo && !(ht_[c] <= z)) --c;

    // Above the crossing the distance grows going up, below it going down. The scan from the
    // top keeps the highest layer of the smallest distance: above the crossing the highest of
    // the layers tied with the first one; below it the first one, unless the one above is as near.
    int winner = -1;
    double wdist = 0;
    if (c < kLayers) {
        winner = c + 1;
        wdist = std::fabs(z - ht_[winner]);
        while (winner < kLayers && std::fabs(z - ht_[winner + 1]) == wdist) ++winner;
    }
    if (c >= lo) {
        const double dist = std::fabs(z - ht_[c]);
        if (winner < 0 || dist < wdist) {
            winner = c;
            wdist = dist;
        }
    }
    return wdist < kReach ? winner : previous;
}
