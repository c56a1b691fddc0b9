// `quarn run`: the same run as the seven-line protocol, with the names taken from the command
// line, every output in one directory, errors on standard error and an optional progress line.
// The files it writes are byte for byte those of the protocol for the same inputs.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>

#include "cli/command_line.h"
#include "cli/export_options.h"
#include "cli/progress.h"
#include "driver/run_session.h"
#include "state/model_state.h"

namespace {

double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// True when the console is the program's standard output and it shows on the same terminal
// as standard error, so that console text and the progress line share one screen.
bool ConsoleSharesTerminal(const std::ostream& out)
{
    if (out.rdbuf() != std::cout.rdbuf() || isatty(1) != 1 || isatty(2) != 1) return false;
    struct stat o {};
    struct stat e {};
    if (fstat(1, &o) != 0 || fstat(2, &e) != 0) return false;
    return o.st_rdev == e.st_rdev;
}

}  // namespace

int RunCommand(const RunOptions& options, std::istream& in, std::ostream& out, std::ostream& err)
{
    const bool shared = ConsoleSharesTerminal(out);
    // Errors stand on lines of their own: a leading line feed is dropped when nothing else
    // shares their line, and the last one is ended.
    const bool consoleBeside = shared && !options.quiet;
    RelayBuf earlyErrors(err.rdbuf(), nullptr, false, true);
    std::ostream early(&earlyErrors);

    if (!options.outputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.outputDir, ec);
        if (ec || !std::filesystem::is_directory(options.outputDir)) {
            early << "quarn run: cannot create the output directory " << options.outputDir << ": "
                  << (ec ? ec.message() : "a file of that name exists") << '\n';
            return 1;
        }
    }
    if (!options.thinFile.empty()) {
        const std::string failure = CheckInterventionFile(options.thinFile);
        if (!failure.empty()) {
            early << failure;
            if (!earlyErrors.AtLineStart()) early << '\n';
            return 1;
        }
    }

    // The database and CSV writers follow the run as its observer.
    std::unique_ptr<RunExport> exporter;
    if (options.exports.Requested() && !(exporter = StartRunExport(options, early))) return 1;

    std::unique_ptr<ProgressLine> progress;
    if (options.progress) {
        progress = std::make_unique<ProgressLine>(err, CountRecords(options.runFile), consoleBeside, SteadySeconds);
    }
    RelayBuf consoleBuf(out.rdbuf(), consoleBeside ? progress.get() : nullptr, true, false);
    std::ostream console(&consoleBuf);
    RelayBuf errorBuf(err.rdbuf(), progress.get(), false, !consoleBeside);
    std::ostream errors(&errorBuf);

    RunSession session;
    ModelState& st = *session.state;
    st.console = options.quiet ? nullptr : &console;
    st.input = &in;
    st.lang = options.lang;
    const std::string names[] = {options.runFile, options.trees, options.basalArea, options.sizeClasses,
                                 options.plots,   options.notes, options.thinFile.empty() ? "######" : options.thinFile};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.outputDir = options.outputDir;
    session.errors = &errors;
    st.observer = exporter.get();
    if (progress) {
        session.onRecord = [&](const ModelState& s) { progress->Plot(s.nyears); };
        session.onYear = [&](const ModelState& s) { progress->Year(s.kyr, s.nyears); };
    }

    const int status = FinishRunExport(exporter.get(), session.Run(), errors);
    if (progress) progress->Clear();
    if (errorBuf.Used() && !errorBuf.AtLineStart() && !consoleBeside) errors << '\n';
    errors.flush();
    return status;
}
