/*
 * Packs a unit's output into one string and unpacks it again. Numbers take eight bytes in the
 * machine's own byte order, and texts are their length followed by their bytes. Nothing in the
 * string names a field, so EncodeUnit and DecodeUnit must visit the fields in the same order, and
 * a change to one needs the same change in the other.
 */
#include "ensemble/unit_bytes.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "cli/empty_thinnings.h"

namespace {

void PutSize(std::string& bytes, std::uint64_t n) { bytes.append(reinterpret_cast<const char*>(&n), sizeof n); }

void PutText(std::string& bytes, const std::string& text)
{
    PutSize(bytes, text.size());
    bytes += text;
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    std::uint64_t Size()
    {
        std::uint64_t n = 0;
        Need(sizeof n);
        // memcpy because the position after a text of arbitrary length need not be aligned for a
        // 64-bit read.
        std::memcpy(&n, bytes_.data() + at_, sizeof n);
        at_ += sizeof n;
        return n;
    }
    std::string Text()
    {
        const std::uint64_t n = Size();
        Need(n);
        std::string text = bytes_.substr(at_, n);
        at_ += n;
        return text;
    }

private:
    void Need(std::uint64_t n) const
    {
        // `at_` never passes the end, so the subtraction cannot wrap, whereas `at_ + n` could with
        // a very large length.
        if (n > bytes_.size() - at_) throw std::runtime_error("a unit's bytes end too early");
    }
    // Held by reference: the string must outlive the reader.
    const std::string& bytes_;
    size_t at_ = 0;
};

}  // namespace

std::string EncodeUnit(const UnitOutput& out)
{
    std::string bytes;
    // Going through a signed 64-bit value keeps the sign: -1 becomes 64 set bits and is read back
    // as -1.
    PutSize(bytes, static_cast<std::uint64_t>(static_cast<std::int64_t>(out.status)));
    PutSize(bytes, out.files.size());
    for (const auto& [name, text] : out.files) {
        PutText(bytes, name);
        PutText(bytes, text);
    }
    PutText(bytes, out.console);
    PutText(bytes, out.errors);
    PutSize(bytes, out.chunks.size());
    for (const RowChunk& c : out.chunks) {
        // No count is written for the tables, as the arrays have the fixed size kTableCount.
        for (const std::string& b : c.binary) PutText(bytes, b);
        for (const std::string& t : c.csv) PutText(bytes, t);
    }
    PutSize(bytes, static_cast<std::uint64_t>(out.seriesMonthsUsed));
    PutText(bytes, EncodeEmptyThinnings(out.emptyThinnings));
    PutText(bytes, out.ruleLines);
    PutText(bytes, out.summary);
    return bytes;
}

UnitOutput DecodeUnit(const std::string& bytes)
{
    Reader in(bytes);
    UnitOutput out;
    out.status = static_cast<int>(static_cast<std::int64_t>(in.Size()));
    const std::uint64_t files = in.Size();
    for (std::uint64_t i = 0; i < files; ++i) {
        // The name is read in a statement of its own: C++ does not fix the order of two reads
        // within one argument list, and name and text could change places.
        std::string name = in.Text();
        out.files.emplace_back(std::move(name), in.Text());
    }
    out.console = in.Text();
    out.errors = in.Text();
    const std::uint64_t chunks = in.Size();
    for (std::uint64_t i = 0; i < chunks; ++i) {
        RowChunk& c = out.chunks.emplace_back();
        for (std::string& b : c.binary) b = in.Text();
        for (std::string& t : c.csv) t = in.Text();
    }
    out.seriesMonthsUsed = static_cast<long long>(in.Size());
    out.emptyThinnings = DecodeEmptyThinnings(in.Text());
    out.ruleLines = in.Text();
    out.summary = in.Text();
    return out;
}
