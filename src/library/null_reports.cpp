// TEMPORARY (see null_reports.h): a stdio stream of no file that drops what it is given.
#include "library/null_reports.h"

#include <sys/types.h>

#include <new>

namespace {
// Reports the full size as written; a smaller count would make stdio treat the write as failed.
ssize_t DropBytes(void* /*cookie*/, const char* /*bytes*/, size_t size) { return static_cast<ssize_t>(size); }
}  // namespace

NullReports::NullReports()
{
    cookie_io_functions_t io{};
    io.write = &DropBytes;
    // Only the write function is set, as the stream is opened for writing alone.
    sink_ = fopencookie(nullptr, "w", io);
    if (sink_ == nullptr) throw std::bad_alloc();
}

// The attached states hold this same pointer, so they must not write after this object is gone.
NullReports::~NullReports() { std::fclose(sink_); }

void NullReports::Attach(ModelState& st) const
{
    // All these handles share one stream, so closing any single one would close it for the others.
    for (auto handle : {&ModelState::EchoFile, &ModelState::TracerFile, &ModelState::PunchFile,
                        &ModelState::PrintFile, &ModelState::ProfileFile, &ModelState::LogFile,
                        &ModelState::LogExcelFile, &ModelState::LeafAreaFile, &ModelState::RegenFile,
                        &ModelState::TempOutFile, &ModelState::TreeListFile, &ModelState::NdeadFile,
                        &ModelState::BasalAreaFile, &ModelState::SizeClassFile, &ModelState::PlotListFile,
                        &ModelState::PlotNoteFile}) {
        st.*handle = sink_;
    }
}
