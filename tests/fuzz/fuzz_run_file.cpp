// Fuzz target: the run file's reader on arbitrary bytes, alone and as the run uses it (record
// lines and set-up of each record), the split of a run file into records, and the check's hint
// from the shapes of the lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <string_view>

#include "cli/line_shape_hint.h"
#include "driver/read_record.h"
#include "ensemble/run_records.h"
#include "fuzz_support.h"
#include "run_file/run_file_reader.h"
#include "state/input_error.h"

namespace {

// The reader alone: each record stays within the tables, the position only moves forward, and
// a failed record never holds more than the parts before its failure.
void ReadAlone(std::string_view text)
{
    RunFileReader reader(text);
    for (int records = 0; records < 8; ++records) {
        const size_t before = reader.Position();
        const RecordRead got = reader.Next();
        const PlotRecord& rec = got.record;
        if (reader.Position() < before || reader.Position() > text.size()) std::abort();
        if (rec.species.size() > static_cast<size_t>(kMaxSpecies)) std::abort();
        if (rec.trees.size() >= static_cast<size_t>(kMaxTrees)) std::abort();
        if (got.Failed() && rec.Has(RecordPart::Note)) std::abort();
        if (rec.kind == RecordKind::TooLarge && (!SizeOf(rec).tooLarge || rec.Has(RecordPart::Climate))) std::abort();
        if (got.Failed() || rec.kind != RecordKind::Plot) break;
        if (!reader.DropSeparator()) break;
    }
}

// The records of a split, put back together with what follows them, give the text again.
void Split(const std::string& text)
{
    const RunRecords split = SplitRecords(text, "fuzz.run");
    if (!split.failure.empty()) return;
    std::string joined;
    for (const std::string& r : split.records) joined += r;
    if (joined + split.tail != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadAlone(text);
    Split(text);

    ModelState& st = FuzzState();
    RunFileReader reader(text);
    try {
        for (int records = 0; records < 8; ++records) {
            st.ngaps = 0;
            if (ReadRecord(st, reader, Reports(st)).kind != RecordKind::Plot) break;
            if (!reader.DropSeparator()) break;
        }
    } catch (const InputError&) {
    } catch (const RunFailure&) {
    }
    (void)LineShapeHint(text, 0);
    (void)LineShapeHint(text, reader.Line());
    return 0;
}
