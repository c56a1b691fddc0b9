// The stems placed so far, filed by square cells a little wider than the spacing, so that the
// test of a new position against every earlier stem needs only the stems of the position's cell
// and of the eight around it. The distance is computed as the plain test computes it, so the grid
// finds a position crowded exactly when the plain test does. A coordinate that is not finite is
// never nearer than anything (its distances are inf or NaN): such stems are not filed, and such
// a position is never crowded.
#pragma once

#include <cmath>
#include <vector>

class SpacingGrid {
public:
    // A grid over the square [0, side) x [0, side) for stems `spacing` apart (0 < spacing);
    // positions outside the square are filed in its edge cells. At most 256 x 256 cells: on a
    // large plot the cells are wider.
    SpacingGrid(double side, double spacing);
    SpacingGrid() = default;  // one cell for stems 0 m apart: Reset it before use

    // Makes the grid what SpacingGrid(side, spacing) makes, empty; its cells are kept (and only
    // those holding stems emptied) when their number stays the same.
    void Reset(double side, double spacing);

    // Empties the grid (only the cells that hold stems are visited).
    void Clear();

    // Files tree entry `entry` at (x, y).
    void Add(int entry, double x, double y);

    // Whether a filed stem k lies nearer than the spacing to (x, y):
    // sqrt((y - ys[k])^2 + (x - xs[k])^2) < spacing.
    template <class Reals>
    bool Crowded(double x, double y, const Reals& xs, const Reals& ys) const;

private:
    int Cell(double v) const;

    double spacing_ = 0;
    double perCell_ = 0;  ///< cells per metre
    int n_ = 1;           ///< cells per side
    std::vector<int> head_;   ///< first stem of each cell, -1 for none
    std::vector<int> next_;   ///< next stem of the same cell
    std::vector<int> entry_;  ///< tree entry of each filed stem
    std::vector<int> used_;   ///< cells holding a stem
};

template <class Reals>
bool SpacingGrid::Crowded(double x, double y, const Reals& xs, const Reals& ys) const
{
    if (!std::isfinite(x) || !std::isfinite(y) || entry_.empty()) return false;
    const int cx = Cell(x);
    const int cy = Cell(y);
    for (int gy = cy - 1; gy <= cy + 1; ++gy) {
        if (gy < 0 || gy >= n_) continue;
        for (int gx = cx - 1; gx <= cx + 1; ++gx) {
            if (gx < 0 || gx >= n_) continue;
            for (int f = head_[static_cast<size_t>(gy) * n_ + gx]; f >= 0; f = next_[f]) {
                const int k = entry_[f];
                if (std::sqrt((y - ys[k]) * (y - ys[k]) + (x - xs[k]) * (x - xs[k])) < spacing_) return true;
            }
        }
    }
    return false;
}
