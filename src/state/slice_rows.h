// The crown slices of the last canopy pass, filed by row: row h holds the h-th slice from the
// top of every crown that has one, in tree order. Each slice carries the run of layer windows
// that holds its recorded height (the crown base for a crown's last slice), so that the
// binning only adds. A pass split over threads files each range of trees in a part of its own;
// a row is its parts one after the other, which is tree order again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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
    using Row = std::vector<CrownSlice>;

    SliceRows() : parts_(1) {}

    // Empties every row and files into `parts` parts (at least 1) from now on, keeping the room
    // the rows had.
    void Clear(int parts = 1)
    {
        if (parts < 1) parts = 1;
        if (parts_.size() < static_cast<size_t>(parts)) parts_.resize(static_cast<size_t>(parts));
        for (int p = 0; p < used_; ++p) {
            for (Row& row : parts_[static_cast<size_t>(p)]) row.clear();
        }
        used_ = parts;
    }
    int Parts() const { return used_; }

    // Files a slice at the end of row h of part `part`.
    void Add(int h, const CrownSlice& slice) { Add(0, h, slice); }
    void Add(int part, int h, const CrownSlice& slice)
    {
        parts_[static_cast<size_t>(part)][static_cast<size_t>(h)].push_back(slice);
    }
    const Row& PartRow(int part, int h) const { return parts_[static_cast<size_t>(part)][static_cast<size_t>(h)]; }

    // Row h over every part, in tree order.
    class RowView {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = CrownSlice;
            using difference_type = std::ptrdiff_t;
            using pointer = const CrownSlice*;
            using reference = const CrownSlice&;
            Iterator(const SliceRows* rows, int h, int part, size_t k) : rows_(rows), h_(h), part_(part), k_(k)
            {
                Settle();
            }
            const CrownSlice& operator*() const { return rows_->PartRow(part_, h_)[k_]; }
            const CrownSlice* operator->() const { return &**this; }
            Iterator& operator++()
            {
                ++k_;
                Settle();
                return *this;
            }
            bool operator==(const Iterator& o) const { return part_ == o.part_ && k_ == o.k_; }

        private:
            // Moves past the ends of parts to the next slice, or to the end (part = Parts()).
            void Settle()
            {
                while (part_ < rows_->used_ && k_ >= rows_->PartRow(part_, h_).size()) {
                    ++part_;
                    k_ = 0;
                }
            }
            const SliceRows* rows_;
            int h_;
            int part_;
            size_t k_;
        };
        Iterator begin() const { return Iterator(rows_, h_, 0, 0); }
        Iterator end() const { return Iterator(rows_, h_, rows_->used_, 0); }
        size_t size() const
        {
            size_t n = 0;
            for (int p = 0; p < rows_->used_; ++p) n += rows_->PartRow(p, h_).size();
            return n;
        }
        bool empty() const { return size() == 0; }

    private:
        friend class SliceRows;
        RowView(const SliceRows* rows, int h) : rows_(rows), h_(h) {}
        const SliceRows* rows_;
        int h_;
    };
    RowView operator[](int h) const { return RowView(this, h); }

private:
    std::vector<std::array<Row, kRows>> parts_;
    int used_ = 1;  ///< parts filed into by the last pass
};
