/*
 * Fills the window bounds once, from the tallest height down, for the walks of Place and
 * PlaceLower.
 */
#include "canopy/layer_windows.h"

#include <cmath>

LayerWindows::LayerWindows(double TallestHt, double ShortestHt, double LayerStep)
    : tallest_(TallestHt), perStep_(1 / LayerStep)
{
    const double e = LayerStep * 0.5;
    double d = TallestHt;
    for (int k = kLayers; k >= 1; --k) {
        lower_[visited_] = d - e;
        upper_[visited_] = e + d;
        ++visited_;
        d = d - LayerStep;
        // Tested after storing, so the top window exists even when TallestHt is below ShortestHt.
        if (d < ShortestHt) break;
    }
    lower_[visited_] = -INFINITY;
    upper_[visited_] = -INFINITY;
}
