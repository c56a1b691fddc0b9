// Writing a snapshot: the header, the body by the field list of snapshot_fields.h, the checksum.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "cli/sha256.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_fields.h"

namespace {

// Serialises a model state into one byte string that ends in a checksum over all bytes before it.
// Writer only appends to a string it refers to but doesn't own, so the order of calls is the file
// layout. WriteSnapshot uses two of them: one for the header, one for the body, which
// SnapshotFields drives field by field.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    static constexpr bool Writing() { return true; }

    void U32(std::uint32_t x)
    {
        // Lowest byte first whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
        for (int b = 0; b < 4; ++b) out_.push_back(static_cast<char>((x >> (8 * b)) & 0xff));
    }
    void U64(std::uint64_t x)
    {
        for (int b = 0; b < 8; ++b) out_.push_back(static_cast<char>((x >> (8 * b)) & 0xff));
    }
    void Int(const int& x) { U32(static_cast<std::uint32_t>(x)); }
    void Long(const long long& x) { U64(static_cast<std::uint64_t>(x)); }
    void Bool(const bool& x) { out_.push_back(x ? 1 : 0); }
    void Real(const double& x)
    {
        std::uint64_t bits = 0;
        // Copying the bit pattern keeps the double exact, including negative zero and NaN, where
        // decimal text could round.
        std::memcpy(&bits, &x, sizeof bits);
        U64(bits);
    }
    void Text(const std::string& s)
    {
        U32(static_cast<std::uint32_t>(s.size()));
        out_ += s;
    }
    void Count(const int& n, int /*most*/) { Int(n); }
    template <std::size_t N>
    void Reals(const std::array<double, N>& a)
    {
        for (const double x : a) Real(x);
    }
    template <std::size_t N>
    void Ints(const std::array<int, N>& a)
    {
        for (const int x : a) Int(x);
    }
    void IntList(const std::vector<int>& list)
    {
        U32(static_cast<std::uint32_t>(list.size()));
        for (const int x : list) Int(x);
    }
    void Slices(const SliceRows& rows)
    {
        // Row 0 is unused and skipped. An empty row still writes its zero count, so rows stay
        // aligned. The split into parts is not stored, only tree order.
        for (int h = 1; h < SliceRows::kRows; ++h) {
            std::uint32_t n = 0;
            for (const CrownSlice& s : rows[h]) {
                (void)s;
                ++n;
            }
            U32(n);
            for (const CrownSlice& s : rows[h]) {
                Real(s.leafArea);
                Int(s.tree);
                Int(s.first);
                Int(s.end);
            }
        }
    }
    void Stream(const std::mt19937_64& mt)
    {
        std::ostringstream text;
        // The standard library's text form of the engine holds its full state, so the stream can
        // resume mid-sequence.
        text << mt;
        Text(text.str());
    }

private:
    std::string& out_;
};

}  // namespace

std::string WriteSnapshot(const ModelState& st, const SnapshotHeader& head)
{
    std::string out = "QUARN-STATE\n";
    Writer w(out);
    w.U32(head.format);
    w.Text(head.program);
    w.Text(head.inputIdentity);
    w.Int(head.record);
    w.Int(head.replicate);
    w.Int(head.year);
    std::string body;
    Writer b(body);
    // The field list takes the state by reference for the reader's sake; the writer only reads it.
    SnapshotFields(b, const_cast<ModelState&>(st));
    // The body is built apart because its length must precede it.
    w.U64(body.size());
    out += body;
    out += Sha256Hex(out);
    return out;
}

std::string InputIdentity(std::string_view runFileText) { return Sha256Hex(runFileText); }
