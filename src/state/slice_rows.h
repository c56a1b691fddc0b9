// The crown slices of the last canopy pass, filed by row: row h holds the h-th slice from the
// top of every crown that has one, in tree order. Each slice carries the run of layer windows
// that holds its recorded height (the crown base for a crown's last slice), so that the
// binning only adds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct CrownSlice {
    double leafArea;     ///< leaf area, m2
    std::int32_t tree;   ///< tree number on the plot
    std::int16_t first;  ///< windows first .. end - 1 hold the slice's height (window j is
    std::int16_t end;    ///< layer 225 - j); first == end: no visited window does
};
static_assert(sizeof(CrownSlice) == 16, "four slices to a cache line");

class SliceRows {
public:
    static constexpr int kRows = 226;  // rows 1..225, as the profile's layers; row 0 unused

    // Empties every row, keeping the room the rows had.
    void Clear()
    {
        for (auto& row : rows_) row.clear();
    }
    void Add(int h, const CrownSlice& slice) { rows_[static_cast<size_t>(h)].push_back(slice); }
    const std::vector<CrownSlice>& operator[](int h) const { return rows_[static_cast<size_t>(h)]; }

private:
    std::array<std::vector<CrownSlice>, kRows> rows_;
};
