// The record step of the run: reader, record lines and set-up, in the order the reports need.
#include "driver/read_record.h"

#include <utility>

#include "setup/set_up_record.h"
#include "state/run_observer.h"
#include "text_reports/record_lines.h"

PlotRecord ReadRecord(ModelState& st, RunFileReader& reader)
{
    RecordRead got = reader.Next();
    const PlotRecord& rec = got.record;
    LoadRecord(st, rec);
    if (st.observer != nullptr && rec.kind == RecordKind::Plot && rec.Has(RecordPart::Species)) {
        // The species table as offered, before its seeds are rescaled.
        st.observer->RecordRead(st, rec.Latitude, rec.Longitude, rec.Elevation);
    }
    WriteRecordLines({st.EchoFile, st.PrintFile, st.PlotListFile, st.PlotNoteFile, st.console}, rec);
    if (got.inputError) throw *got.inputError;
    if (got.failure) throw *got.failure;
    if (rec.kind == RecordKind::Plot) {
        SetUpRecord(st, rec);
        RunSetUpYear(st);
    }
    return std::move(got.record);
}
