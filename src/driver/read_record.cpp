// The record step of the run: reader, record lines and set-up, in the order the reports need.
#include "driver/read_record.h"

#include <utility>

#include "driver/year_run.h"
#include "setup/set_up_record.h"
#include "text_reports/record_lines.h"

PlotRecord ReadRecord(ModelState& st, RunFileReader& reader, const TextReports& out)
{
    return ReadRecord(st, reader, &out);
}

PlotRecord ReadRecord(ModelState& st, RunFileReader& reader, const TextReports* out)
{
    RecordRead got = reader.Next();
    const PlotRecord& rec = got.record;
    LoadRecord(st, rec);
    if (rec.kind == RecordKind::Plot && rec.Has(RecordPart::Species)) {
        // The location and the species table as offered, before its seeds are rescaled, for
        // the rows of the record.
        st.siteLatitude = rec.Latitude;
        st.siteLongitude = rec.Longitude;
        st.siteElevation = rec.Elevation;
        st.seedsAsRead = st.Seeds;
    }
    if (out != nullptr) {
        WriteRecordLines({out->EchoFile, out->PrintFile, out->PlotListFile, out->PlotNoteFile, out->console}, rec);
    }
    if (got.inputError) throw *got.inputError;
    if (got.failure) throw *got.failure;
    if (rec.kind == RecordKind::Plot) {
        // The placement of the initial trees draws random numbers: their trace goes out too.
        const auto trace = [&] {
            if (out != nullptr) {
                WriteRandomTrace(st, *out);
            } else {
                st.randomTrace.clear();
            }
        };
        try {
            SetUpRecord(st, rec);
        } catch (...) {
            trace();
            throw;
        }
        trace();
    }
    return std::move(got.record);
}
