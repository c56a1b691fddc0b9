/*
 * Rows gather in a pending list until Commit moves them to the vector the caller owns. For a unit
 * that waits on disk, EncodeRows flattens its rows into one byte string and DecodeRows reads the
 * same fields back in the same order, so a change to one needs the matching change in the other.
 * RowBytes estimates the memory the rows take while they stay undecoded.
 */
#include "ensemble/buffered_rows.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

template <typename T>
void Put(std::string& out, const T& v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

template <typename T>
T Get(const std::string& in, size_t& at)
{
    if (at + sizeof(T) > in.size()) throw std::runtime_error("a waiting unit's rows were cut short");
    T v;
    // Copied byte by byte because fields follow one another without padding, so this one may not
    // be aligned for T.
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return v;
}

}  // namespace

void BufferedRows::Row(Table table, std::span<const Value> values)
{
    pending_.push_back(BufferedRow{table, std::vector<Value>(values.begin(), values.end())});
}

void BufferedRows::Commit()
{
    for (BufferedRow& r : pending_) out_.push_back(std::move(r));
    pending_.clear();
}

size_t RowBytes(const std::vector<BufferedRow>& rows)
{
    size_t n = rows.size() * sizeof(BufferedRow);
    for (const BufferedRow& r : rows) {
        n += r.values.size() * sizeof(Value);
        for (const Value& v : r.values) {
            if (const auto* text = std::get_if<std::string>(&v)) n += text->size();
        }
    }
    return n;
}

// The layout is a row count (8 bytes), then per row its table (1) and value count (4), then per
// value a type tag (1) and its content. One row holding an integer and the text "abc" takes 8 + 5
// + (1 + 8) + (1 + 8 + 3) = 34 bytes.
std::string EncodeRows(const std::vector<BufferedRow>& rows)
{
    std::string out;
    Put(out, static_cast<std::uint64_t>(rows.size()));
    for (const BufferedRow& r : rows) {
        Put(out, static_cast<std::uint8_t>(r.table));
        Put(out, static_cast<std::uint32_t>(r.values.size()));
        for (const Value& v : r.values) {
            Put(out, static_cast<std::uint8_t>(v.index()));
            if (const auto* i = std::get_if<std::int64_t>(&v)) Put(out, *i);
            if (const auto* d = std::get_if<double>(&v)) Put(out, *d);
            if (const auto* t = std::get_if<std::string>(&v)) {
                Put(out, static_cast<std::uint64_t>(t->size()));
                out += *t;
            }
        }
    }
    return out;
}

std::vector<BufferedRow> DecodeRows(const std::string& bytes)
{
    size_t at = 0;
    std::vector<BufferedRow> rows(Get<std::uint64_t>(bytes, at));
    for (BufferedRow& r : rows) {
        r.table = static_cast<Table>(Get<std::uint8_t>(bytes, at));
        r.values.resize(Get<std::uint32_t>(bytes, at));
        for (Value& v : r.values) {
            // The tag is the variant index written by EncodeRows, so these cases must follow the
            // order of Value's alternatives.
            switch (Get<std::uint8_t>(bytes, at)) {
            case 1: v = Get<std::int64_t>(bytes, at); break;
            case 2: v = Get<double>(bytes, at); break;
            case 3: {
                const auto n = Get<std::uint64_t>(bytes, at);
                if (at + n > bytes.size()) throw std::runtime_error("a waiting unit's rows were cut short");
                v = bytes.substr(at, n);
                at += n;
                break;
            }
            default: v = std::monostate{};
            }
        }
    }
    return rows;
}
