// Finding the records of a run file: the run file's reader reads them one after the other, and
// the reading position after each record marks where the next one begins. Reading is all that
// happens; nothing is set up or simulated.
#include "ensemble/run_records.h"

#include "driver/run_session.h"
#include "run_file/run_file_reader.h"
#include "state/stop_request.h"

std::string RunRecords::TextOf(size_t k) const
{
    return std::string(static_cast<size_t>(firstLines[k] - 1), '\n') + records[k] + tail;
}

RunRecords SplitRecords(const std::string& text, const std::string& runFileName)
{
    RunRecords out;
    RunFileReader reader(text);
    size_t start = 0;
    int startLine = 1;
    while (true) {
        if (stop_request::Requested()) {
            out.failure = "\n Run interrupted while the records were read";
            out.interrupted = true;
            break;
        }
        const RecordRead got = reader.Next();
        const PlotRecord& rec = got.record;
        if (got.inputError) {
            out.failure = "\n Error in run file, line " + std::to_string(got.inputError->line) + ": " +
                          got.inputError->sentence;
            break;
        }
        if (got.failure) {
            out.failure = got.failure->message.empty() ? "\n Error in run file " + runFileName : got.failure->message;
            break;
        }
        if (rec.kind != RecordKind::Plot) {
            if (rec.kind == RecordKind::TooLarge) out.failure = TooLargeMessage(rec);
            out.tail = text.substr(start);
            break;
        }
        const bool more = reader.DropSeparator();
        const size_t end = reader.Position();
        out.records.push_back(text.substr(start, end - start));
        out.firstLines.push_back(startLine);
        out.years.push_back(rec.nyears);
        out.plotAreas.push_back(rec.PlotArea);
        out.reach.push_back(ReachOf(rec));
        start = end;
        startLine = reader.Line();
        if (!more) {
            out.tail = text.substr(start);
            break;
        }
    }
    return out;
}
