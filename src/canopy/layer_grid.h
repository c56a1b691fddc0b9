// The layer nearest to a height in the light profile that Canopy left: the layer whose height
// is nearest, on a tie the higher one, only layers above the ground and less than 100 m away.
// On the grid Canopy builds (layer 225 at the tallest height, each layer one LayerStep below the
// one above it by repeated subtraction, -99 at or below the ground) the heights rise with the
// layer number, so only the two layers around the height's crossing and the layers tied with
// them are compared. Any other grid is scanned from layer 225 down, layer by layer.
#pragma once

#include <algorithm>
#include <cmath>

#include "state/model_state.h"

inline constexpr double kLayerReach = 100;  // layers this far or farther never count, m

class NearestLayerFinder {
public:
    NearestLayerFinder(const LayerReals& LayerHt, double LayerStep);

    // The layer nearest to height z, or `previous` when no layer above the ground lies within
    // 100 m of z (z not a number included).
    int Find(double z, int previous) const;

private:
    int FindOnGrid(double z, int previous) const;
    int Scan(double z, int previous) const;

    const LayerReals& ht_;
    double perStep_;  ///< layers per metre, only to point the walk's start
    bool regular_ = false;
    int lowest_ = kLayerSlots;  ///< lowest layer above the ground of a regular grid (226: none)
};

// Inline: called for every light sample of every tree.
inline int NearestLayerFinder::Find(double z, int previous) const
{
    return regular_ ? FindOnGrid(z, previous) : Scan(z, previous);
}

inline int NearestLayerFinder::FindOnGrid(double z, int previous) const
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
        c = std::max(lo, kLayers - 1 - static_cast<int>(g));  // the layer below the height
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
    return wdist < kLayerReach ? winner : previous;
}
