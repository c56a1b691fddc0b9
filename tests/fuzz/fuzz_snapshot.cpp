// Fuzz target: the reader of saved states. The first byte chooses what the rest is: odd, the
// body of a state, put in a header of this version with its length and checksum made right, so
// that the field reader itself is fuzzed; even, a whole file as given. A reader that reads or
// writes outside its bytes or a table, that accepts a state whose indices are out of range, or
// whose accepted state is not written and read back the same, is a finding.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/sha256.h"
#include "quarn/simulation.h"
#include "snapshot/snapshot.h"
#include "state/model_state.h"

namespace {
void PutU32(std::string& out, std::uint32_t x)
{
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((x >> (8 * b)) & 0xff));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string version = quarn::Version();
    static std::unique_ptr<ModelState> st = std::make_unique<ModelState>();
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string bytes;
    if ((data[0] & 1) != 0) {
        bytes = "QUARN-STATE\n";
        PutU32(bytes, kSnapshotFormat);
        PutU32(bytes, static_cast<std::uint32_t>(version.size()));
        bytes += version;
        const std::string identity = Sha256Hex("");
        PutU32(bytes, static_cast<std::uint32_t>(identity.size()));
        bytes += identity;
        for (int field = 0; field < 3; ++field) PutU32(bytes, 1);
        const std::uint64_t n = rest.size();
        for (int b = 0; b < 8; ++b) bytes.push_back(static_cast<char>((n >> (8 * b)) & 0xff));
        bytes += rest;
        bytes += Sha256Hex(bytes);
    } else {
        bytes = rest;
    }
    try {
        RestoreSnapshot(bytes, version, *st);
    } catch (const SnapshotError&) {
        return 0;
    }
    // An accepted state keeps its indices inside the tables.
    if (st->ntrees < 0 || st->ntrees > kMaxTrees || st->nspec < 0 || st->nspec > kMaxSpecies || st->outint < 1) {
        std::fprintf(stderr, "accepted a state out of range\n");
        std::abort();
    }
    // Written again and read back, it gives the same bytes again.
    static std::unique_ptr<ModelState> again = std::make_unique<ModelState>();
    const SnapshotHeader head = ReadSnapshotHeader(bytes, version);
    const std::string written = WriteSnapshot(*st, head);
    try {
        RestoreSnapshot(written, version, *again);
    } catch (const SnapshotError& e) {
        std::fprintf(stderr, "a state written from an accepted one is refused: %s\n", e.reason.c_str());
        std::abort();
    }
    if (WriteSnapshot(*again, head) != written) {
        std::fprintf(stderr, "a state read back is written otherwise\n");
        std::abort();
    }
    return 0;
}
