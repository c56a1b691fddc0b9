// The crown-slice tables of the canopy pass, sized for the plot being run.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>

// Slice table: row h = 1..225 (slice counted from the crown top), column = tree 1..Trees(),
// row 0 and column 0 unused. Fit(n) makes room for trees 1..n; the cells are zero when a table
// is made or refitted (calloc: pages never written are never touched), and a row holds
// whatever was last written to it, so readers keep to the slices of each tree's SliceCount.
class SliceTable {
public:
    static constexpr int kRows = 226;  // rows 0..225, as the profile's layers

    SliceTable() = default;
    SliceTable(SliceTable&&) noexcept = default;
    SliceTable& operator=(SliceTable&&) noexcept = default;
    // A copy holds the same cells (a copied state runs on exactly as the original would).
    SliceTable(const SliceTable& other) { *this = other; }
    SliceTable& operator=(const SliceTable& other)
    {
        if (this == &other) return *this;
        if (!other.cells_) {
            trees_ = other.trees_;
            cells_.reset();
            return *this;
        }
        Fit(other.trees_);
        std::memcpy(cells_.get(), other.cells_.get(), static_cast<size_t>(kRows) * Stride() * sizeof(double));
        return *this;
    }

    void Fit(int trees)
    {
        if (trees == trees_ && cells_) return;
        trees_ = trees;
        cells_.reset(static_cast<double*>(std::calloc(static_cast<size_t>(kRows) * Stride(), sizeof(double))));
        if (!cells_) throw std::bad_alloc();
    }
    int Trees() const { return trees_; }
    std::span<double> operator[](int h) { return {cells_.get() + static_cast<size_t>(h) * Stride(), Stride()}; }
    std::span<const double> operator[](int h) const
    {
        return {cells_.get() + static_cast<size_t>(h) * Stride(), Stride()};
    }

private:
    struct Free {
        void operator()(double* p) const { std::free(p); }
    };
    size_t Stride() const { return static_cast<size_t>(trees_) + 1; }
    int trees_ = 0;
    std::unique_ptr<double[], Free> cells_;
};
