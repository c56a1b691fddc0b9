/*
 * Packs table rows into bytes and unpacks them again. AppendRow writes a tag byte and the value's
 * bytes, and Reader checks how much is left before it takes anything, so a cut-off buffer throws.
 * RowSink::Encoded is the way back: it rebuilds the values and hands them to Row.
 */
#include "export/encoded_rows.h"

#include <stdexcept>
#include <vector>

namespace encoded {

namespace {

template <typename T>
void Put(std::string& out, const T& v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

void AppendRow(std::string& out, std::span<const Value> values)
{
    for (const Value& v : values) {
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            out += static_cast<char>(kInt);
            Put(out, *i);
        } else if (const auto* d = std::get_if<double>(&v)) {
            out += static_cast<char>(kReal);
            Put(out, *d);
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            out += static_cast<char>(kText);
            // The length goes first, as 32 bits, so the text "oak" takes 1 + 4 + 3 = 8 bytes with
            // its tag.
            Put(out, static_cast<std::uint32_t>(t->size()));
            out += *t;
        } else {
            out += static_cast<char>(kNull);
        }
    }
}

Tag Reader::Next()
{
    Need(1);
    const auto tag = static_cast<std::uint8_t>(*at_++);
    if (tag > kText) throw std::runtime_error("encoded rows: a value of unknown kind");
    return static_cast<Tag>(tag);
}

void Reader::Skip(Tag tag)
{
    if (tag == kInt || tag == kReal) {
        Need(8);
        at_ += 8;
    } else if (tag == kText) {
        Text();
    }
}

void Reader::Need(size_t n) const
{
    if (static_cast<size_t>(end_ - at_) < n) throw std::runtime_error("encoded rows end too early");
}

}  // namespace encoded

void RowSink::Encoded(Table table, std::string_view binary, std::string_view /*csv*/, bool /*csvWithRunId*/)
{
    // Nothing in the bytes separates rows, so the table's width alone tells where one ends.
    const size_t columns = RowWidth(SchemaOf(table));
    std::vector<Value> row(columns);
    encoded::Reader in(binary);
    while (!in.Done()) {
        // If the bytes stop inside a row, Next throws before that row reaches Row.
        for (Value& v : row) {
            switch (in.Next()) {
            case encoded::kInt: v = in.Int(); break;
            case encoded::kReal: v = in.Real(); break;
            case encoded::kText: v = std::string(in.Text()); break;
            default: v = std::monostate{};
            }
        }
        Row(table, row);
    }
}
