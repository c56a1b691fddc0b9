#include "dynamics/spacing_grid.h"

#include <algorithm>

namespace {
constexpr int kMaxCellsPerSide = 256;  // a hectare in cells of 0.39 m, 256 KB to set up a year
}  // namespace

SpacingGrid::SpacingGrid(double side, double spacing) { Reset(side, spacing); }

void SpacingGrid::Reset(double side, double spacing)
{
    spacing_ = spacing;
    perCell_ = 0;
    n_ = 1;
    // Cells a hundredth wider than the spacing: a stem two cells away lies at least a cell width
    // (less the rounding of the cell's number, some 1e-13 m on a square of a million metres)
    // away, more than the spacing. Beyond that size, one cell: the plain test.
    const double width = std::max(1.01 * spacing, side / kMaxCellsPerSide);
    if (std::isfinite(side) && side > 0 && side <= 1e6 && std::isfinite(width) && width > 0) {
        n_ = std::clamp(static_cast<int>(std::ceil(side / width)), 1, kMaxCellsPerSide);
        perCell_ = 1 / width;
    }
    const size_t cells = static_cast<size_t>(n_) * n_;
    if (head_.size() == cells) {
        Clear();
        return;
    }
    head_.assign(cells, -1);
    used_.clear();
    next_.clear();
    entry_.clear();
}

int SpacingGrid::Cell(double v) const
{
    const double c = std::floor(v * perCell_);
    if (!(c > 0)) return 0;
    if (c >= n_ - 1) return n_ - 1;
    return static_cast<int>(c);
}

void SpacingGrid::Clear()
{
    for (const int cell : used_) head_[cell] = -1;
    used_.clear();
    next_.clear();
    entry_.clear();
}

void SpacingGrid::Add(int entry, double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int cell = Cell(y) * n_ + Cell(x);
    if (head_[cell] < 0) used_.push_back(cell);
    next_.push_back(head_[cell]);
    head_[cell] = static_cast<int>(entry_.size());
    entry_.push_back(entry);
}
