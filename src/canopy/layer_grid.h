// The layer nearest to a height in the light profile that Canopy left: the layer whose height
// is nearest, on a tie the higher one, only layers above the ground and less than 100 m away.
// On the grid Canopy builds (layer 225 at the tallest height, each layer one LayerStep below the
// one above it by repeated subtraction, -99 at or below the ground) the heights rise with the
// layer number, so only the two layers around the height's crossing and the layers tied with
// them are compared. Any other grid is scanned from layer 225 down, layer by layer.
#pragma once

#include "state/model_state.h"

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
