// Reading a snapshot: the header and its checks, then the body by the field list of
// snapshot_fields.h. Every read is bounded by the bytes there are, and the fields that index a
// table are checked against it, so that no file can make the program read or write outside one.
#include <climits>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/sha256.h"
#include "state/input_error.h"
#include "snapshot/snapshot.h"
#include "snapshot/snapshot_fields.h"

namespace {

// Turns the bytes of a saved state back into a plot, refusing with a SnapshotError whatever does
// not fit. ReadSnapshotHeader checks the bytes in stages and returns the header; RestoreSnapshot
// runs it first, moves a fresh Reader past the header, clears the tree and freed-position slots
// and lets SnapshotFields pull the body through the Reader. Since the Reader has no field names,
// it checks sizes and encodings only, and CheckRanges looks at the values once they are in the
// model state.
constexpr std::string_view kMagic = "QUARN-STATE\n";
constexpr std::size_t kChecksumSize = 64;
constexpr int kRan2Modulus = 714025;

// A cursor over the bytes, with the method names SnapshotFields calls on its `v`. Because
// Writing() is false, the high-water counts start at 0 there and Count fills them from the file.
// `at_` moves only past bytes already checked to exist, so it never exceeds the size and Left()
// cannot wrap.
class Reader {
public:
    explicit Reader(std::string_view bytes) : in_(bytes) {}
    static constexpr bool Writing() { return false; }
    std::size_t Left() const { return in_.size() - at_; }

    std::uint32_t U32()
    {
        Need(4);
        std::uint32_t x = 0;
        // Shifting makes the result independent of the machine's byte order: bytes 2C 01 00 00
        // give 44 + 256 = 300. The cast to unsigned char comes first, since a signed char of 0x80
        // or more would extend its sign into the higher bytes.
        for (int b = 0; b < 4; ++b) x |= static_cast<std::uint32_t>(static_cast<unsigned char>(in_[at_++])) << (8 * b);
        return x;
    }
    std::uint64_t U64()
    {
        Need(8);
        std::uint64_t x = 0;
        for (int b = 0; b < 8; ++b) x |= static_cast<std::uint64_t>(static_cast<unsigned char>(in_[at_++])) << (8 * b);
        return x;
    }
    void Int(int& x) { x = static_cast<int>(U32()); }
    void Long(long long& x) { x = static_cast<long long>(U64()); }
    void Bool(bool& x)
    {
        Need(1);
        const char c = in_[at_++];
        if (c != 0 && c != 1) throw SnapshotError{"a yes-or-no field holds " + std::to_string(c)};
        x = c == 1;
    }
    void Real(double& x)
    {
        const std::uint64_t bits = U64();
        // Copies the bit pattern rather than converting the number, so the value comes back
        // exactly as stored.
        std::memcpy(&x, &bits, sizeof x);
    }
    void Text(std::string& s)
    {
        const std::uint32_t n = U32();
        // Must come before substr, which would quietly return a shorter text, while at_ would
        // still advance by n and pass the end.
        Need(n);
        s.assign(in_.substr(at_, n));
        at_ += n;
    }
    // The bound is checked here and not left to CheckRanges, because SnapshotFields uses the count
    // at once as the limit of a loop over table slots.
    void Count(int& n, int most)
    {
        Int(n);
        if (n < 0 || n > most) throw SnapshotError{"a table count is " + std::to_string(n) + ", outside 0.." + std::to_string(most)};
    }
    template <std::size_t N>
    void Reals(std::array<double, N>& a)
    {
        for (double& x : a) Real(x);
    }
    template <std::size_t N>
    void Ints(std::array<int, N>& a)
    {
        for (int& x : a) Int(x);
    }
    void IntList(std::vector<int>& list)
    {
        const std::uint32_t n = U32();
        // An entry takes 4 bytes, so with 10 bytes left at most 2 fit. Testing before assign keeps
        // a false count from allocating a huge list, and dividing avoids the overflow n * 4 could
        // have.
        if (n > Left() / 4) Truncated();
        list.assign(n, 0);
        for (int& x : list) Int(x);
    }
    void Slices(SliceRows& rows)
    {
        rows.Clear(1);
        for (int h = 1; h < SliceRows::kRows; ++h) {
            const std::uint32_t n = U32();
            // A slice takes 20 bytes: 8 for the leaf area and 4 for each of three integers.
            if (n > Left() / 20) Truncated();
            for (std::uint32_t k = 0; k < n; ++k) {
                CrownSlice s{};
                Real(s.leafArea);
                int tree = 0, first = 0, end = 0;
                Int(tree);
                Int(first);
                Int(end);
                // Tested while still int, because the narrowing to 16 bits below would turn 70000
                // into 4464, which could look valid. An empty slice, with first equal to end, is
                // accepted.
                if (tree < 1 || tree > kMaxTrees || first < 0 || end < first || end > kLayers) {
                    throw SnapshotError{"a crown slice is out of range"};
                }
                s.tree = tree;
                s.first = static_cast<std::int16_t>(first);
                s.end = static_cast<std::int16_t>(end);
                rows.Add(h, s);
            }
        }
    }
    void Stream(std::mt19937_64& mt)
    {
        std::string text;
        Text(text);
        std::istringstream in(text);
        in >> mt;
        if (!in) throw SnapshotError{"the state of the ensemble random stream is not readable"};
    }

private:
    void Need(std::size_t n) const
    {
        // Compares with what is left instead of adding n to at_, a sum that could overflow.
        if (n > Left()) Truncated();
    }
    [[noreturn]] static void Truncated() { throw SnapshotError{"it is truncated"}; }

    std::string_view in_;
    std::size_t at_ = 0;
};

void InRange(int value, int low, int high, const char* field)
{
    if (value < low || value > high) {
        throw SnapshotError{std::string(field) + " is " + std::to_string(value) + ", outside " + std::to_string(low) +
                            ".." + std::to_string(high)};
    }
}

// The fields that index a table or divide.
void CheckRanges(const ModelState& st)
{
    InRange(st.outint, 1, INT_MAX, "the output interval");
    InRange(st.logint, 1, INT_MAX, "the trace interval");
    InRange(st.nspec, 0, kMaxSpecies, "the species count");
    InRange(st.ntrees, 0, kMaxTrees, "the tree count");
    InRange(st.ngaps, 0, kMaxGaps, "the freed-position count");
    InRange(st.nused, 0, INT_MAX, "the identifiers issued");
    InRange(st.latidx, 0, 20, "the latitude row");
    for (int i = 1; i <= kMaxTrees; ++i) {
        InRange(st.TreeSpec[i], 0, kSpeciesSlots - 1, "a tree's species");
        InRange(st.SliceCount[i], 0, kLayers, "a tree's slice count");
    }
    for (int i = 1; i <= 3; ++i) {
        // Only a NaN differs from itself.
        if (!(st.NutriFact[i] == st.NutriFact[i])) throw SnapshotError{"a fertility factor is not a number"};
    }
    InRange(st.iyran2, 0, kRan2Modulus - 1, "the random stream's table value");
    InRange(st.jran2, 0, kShuffleSlots, "the random stream's slot");
    for (int j = 1; j < kShuffleSlots; ++j) InRange(st.irran2[j], 0, kRan2Modulus - 1, "a random stream table entry");
    for (const auto* list : {&st.ruleLastYear, &st.ruleStage, &st.ruleStageStart}) {
        if (list->size() > 100000) throw SnapshotError{"a management table is too long"};
    }
}

}  // namespace

// The format and program version are read before the checksum is tested, so a file from another
// version is reported as such and its remaining layout is never assumed.
SnapshotHeader ReadSnapshotHeader(std::string_view bytes, std::string_view program)
{
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
        // Bytes that stop inside the magic count as truncated, an empty file included: "QUAR" is
        // truncated, "QUARX" is not a saved state.
        if (kMagic.substr(0, bytes.size()) == bytes) throw SnapshotError{"it is truncated"};
        throw SnapshotError{"it is not a saved state of this program"};
    }
    Reader r(bytes.substr(kMagic.size()));
    SnapshotHeader head;
    head.format = r.U32();
    if (head.format != kSnapshotFormat) {
        throw SnapshotError{"it is of format version " + std::to_string(head.format) + ", this program reads version " +
                            std::to_string(kSnapshotFormat)};
    }
    r.Text(head.program);
    if (head.program != program) {
        throw SnapshotError{"it was written by version " + ShownToken(head.program) + ", this is version " +
                            std::string(program)};
    }
    // Keeps the subtraction on the next line from wrapping below zero.
    if (bytes.size() < kMagic.size() + kChecksumSize) throw SnapshotError{"it is truncated"};
    const std::string_view signedPart = bytes.substr(0, bytes.size() - kChecksumSize);
    if (Sha256Hex(signedPart) != bytes.substr(signedPart.size())) {
        throw SnapshotError{"its checksum does not match its contents: it is truncated or altered"};
    }
    // Starts again on the part without the checksum, so no field can run into it and Left() after
    // the length field is exactly the body.
    Reader whole(signedPart.substr(kMagic.size()));
    whole.U32();
    whole.Text(head.program);
    whole.Text(head.inputIdentity);
    whole.Int(head.record);
    whole.Int(head.replicate);
    whole.Int(head.year);
    const std::uint64_t body = whole.U64();
    if (body != whole.Left()) throw SnapshotError{"its body length does not match its size"};
    if (head.record < 1 || head.replicate < 1 || head.year < 0) throw SnapshotError{"its record, replicate or year is out of range"};
    return head;
}

SnapshotHeader RestoreSnapshot(std::string_view bytes, std::string_view program, ModelState& st)
{
    const SnapshotHeader head = ReadSnapshotHeader(bytes, program);
    const std::string_view signedPart = bytes.substr(0, bytes.size() - kChecksumSize);
    Reader r(signedPart.substr(kMagic.size()));
    std::string skip;
    int skipInt = 0;
    // These reads follow the header's field order only to bring the cursor to the first byte of
    // the body; their values are already in `head`.
    r.U32();
    r.Text(skip);
    r.Text(skip);
    r.Int(skipInt);
    r.Int(skipInt);
    r.Int(skipInt);
    r.U64();
    // Slots above the high-water marks are zero, as on a fresh record.
    for (int i = 1; i <= kMaxTrees; ++i) {
        // SnapshotFields fills slots only up to the stored count, so without this clearing higher
        // slots would keep trees from an earlier use of `st`.
        st.TreeID[i] = 0;
        st.TreeSpec[i] = 0;
        st.TreeCode[i].clear();
        st.dbh[i] = 0;
        st.CrownBase[i] = 0;
        st.CrownLength[i] = 0;
        st.CrownWidth[i] = 0;
        st.nogro[i] = 0;
        st.NatMortFact[i] = 0;
        st.X_pos[i] = 0;
        st.Y_pos[i] = 0;
        st.SliceCount[i] = 0;
    }
    for (int i = 1; i <= kMaxGaps; ++i) {
        st.GapX[i] = 0;
        st.GapY[i] = 0;
    }
    SnapshotFields(r, st);
    // Leftover bytes mean the field list did not consume the body as it was written, even though
    // the checksum matched.
    if (r.Left() != 0) throw SnapshotError{"it holds bytes after its last field"};
    CheckRanges(st);
    return head;
}
