// Rows in the form the writers take them without building values again: for the database, each
// value as a tag byte and its bytes as this program holds them (same process or same program
// on every rank); for the CSV files, the lines themselves. An ensemble's workers make them, the
// one writer only copies them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "export/row_sink.h"

namespace encoded {

enum Tag : std::uint8_t { kNull = 0, kInt = 1, kReal = 2, kText = 3 };

// Appends the values of one row to `out`.
void AppendRow(std::string& out, std::span<const Value> values);

// Reads the values of encoded rows one after the other.
class Reader {
public:
    explicit Reader(std::string_view bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    bool Done() const { return at_ >= end_; }
    // The next value's tag; then exactly one of Int, Real or Text for the tags that hold one.
    Tag Next();
    std::int64_t Int() { return Fixed<std::int64_t>(); }
    double Real() { return Fixed<double>(); }
    std::string_view Text()
    {
        const auto n = Fixed<std::uint32_t>();
        Need(n);
        const std::string_view text(at_, n);
        at_ += n;
        return text;
    }
    // Skips the value of a tag just read.
    void Skip(Tag tag);

private:
    template <typename T>
    T Fixed()
    {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, at_, sizeof v);
        at_ += sizeof v;
        return v;
    }
    void Need(size_t n) const;
    const char* at_;
    const char* end_;
};

}  // namespace encoded
