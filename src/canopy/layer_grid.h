// The layer nearest to a height in the light profile that Canopy left: the layer whose height
// is nearest, on a tie the higher one, only layers above the ground and less than 100 m away.
// On the grid Canopy builds (layer 225 at the tallest height, each layer one LayerStep below the
// one above it by repeated subtraction, -99 at or below the ground) the heights rise with the
// layer number, so only the two layers around the height's crossing are compared. Any other
// grid, and one whose layers above the ground lie less than a micrometre apart, is scanned from
// layer 225 down, layer by layer.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "state/model_state.h"

inline constexpr double kLayerReach = 100;  // layers this far or farther never count, m

class NearestLayerFinder {
public:
    NearestLayerFinder(const LayerReals& LayerHt, double LayerStep);

    // The layer nearest to height z, or `previous` when no layer above the ground lies within
    // 100 m of z (z not a number included).
    int Find(double z, int previous) const;

    // For heights taken in rising order (the light samples of a crown), on a grid Canopy built
    // with a layer above the ground: the crossing of a finite height (the highest layer at or
    // below it, or the layer below the lowest one above the ground), found from the step; the
    // crossing of a higher finite height walked up from it; and the nearest layer around a
    // crossing with its distance (out of reach from 100 m on; infinite beyond the layers).
    struct Nearest {
        int layer;
        double dist;
    };
    bool OnGrid() const { return regular_ && lowest_ <= kLayers; }
    int Crossing(double z) const;
    void WalkUp(double z, int& c) const
    {
        while (h_[c + 1] <= z) ++c;  // the layer above the top is infinitely high
    }
    Nearest Around(double z, int c) const;

private:
    int Scan(double z, int previous) const;

    const LayerReals& ht_;
    // The grid's heights with layers at or below the ground infinitely low and an infinitely
    // high layer above the top, so that no walk or comparison needs to test the ends.
    std::array<double, kLayerSlots + 1> h_;
    double perStep_;  ///< layers per metre, only to point the walk's start
    bool regular_ = false;
    int lowest_ = kLayerSlots;  ///< lowest layer above the ground of a regular grid (226: none)
};

// Inline: called for every light sample of every tree.
inline int NearestLayerFinder::Find(double z, int previous) const
{
    if (!regular_) return Scan(z, previous);
    if (lowest_ > kLayers || !std::isfinite(z)) return previous;
    const Nearest near = Around(z, Crossing(z));
    return near.dist < kLayerReach ? near.layer : previous;
}

inline int NearestLayerFinder::Crossing(double z) const
{
    // The guess from the step is walked to the exact crossing with the stored heights, which
    // never fall going up.
    const int lo = lowest_;
    const double g = (h_[kLayers] - z) * perStep_;  // layers below the top, roughly
    int c = kLayers;
    if (g >= kLayers - lo) {
        c = lo;
    } else if (g > 0) {
        c = std::max(lo, kLayers - 1 - static_cast<int>(g));  // the layer below the height
    }
    WalkUp(z, c);
    while (!(h_[c] <= z)) --c;  // the layers below the ground are infinitely low
    return c;
}

inline NearestLayerFinder::Nearest NearestLayerFinder::Around(double z, int c) const
{
    // Above the crossing the distance grows going up, below it going down, so the scan from the
    // top keeps the layer just below the crossing if it is strictly nearer, else the one just
    // above. No layer above that one is as near within reach: the layers of a regular grid lie
    // at least a micrometre apart, and rounding the distances loses far less. Out of reach the
    // layer found does not count. Beyond the layers the distance is infinite. The distance to a
    // layer above z is its height less z, to one at or below it z less its height: the absolute
    // difference, to the bit (rounding is the same both ways, an equal height gives +0).
    Nearest near{c + 1, h_[c + 1] - z};
    const double dist = z - h_[c];
    if (dist < near.dist) near = {c, dist};
    return near;
}
