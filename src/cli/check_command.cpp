// `quarn check`: reads and sets up every record of a run file with the run's own reader, with
// the reports going to a scratch directory that is removed afterwards, and simulates nothing.
// One line per plot on standard output, or the first error on standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "cli/command_line.h"
#include "cli/input_text.h"
#include "state/input_error.h"
#include "driver/run_session.h"
#include "management/intervention_file.h"
#include "management/species_by_name.h"
#include "state/model_state.h"

namespace {

// A console line as a line of its own: without its leading line feeds and blanks and its
// trailing blanks, ended by one line feed.
std::string OwnLine(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \n");
    return text.substr(first, last - first + 1) + "\n";
}

}  // namespace

std::string CheckInterventionFile(const std::string& name, InterventionSummary* summary)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(name.c_str(), "r"), &std::fclose);
    if (!file) return "\n Problem to open the file " + name + " \n";
    // Every block is read as a block that applies, to the end of the file, so that a malformed
    // block is reported whichever plot and year it names.
    InterventionSummary seen;
    try {
        InterventionFile in(file.get(), name);
        while (std::optional<ThinHeader> head = in.NextHeader()) {
            ++seen.blocks;
            while (std::optional<ThinRecord> rec = in.NextRecord(*head)) {
                ++seen.records;
                if (SpeciesByName(rec->name, 1) == 0 && SpeciesByName(rec->name, 2) == 0) {
                    std::string shown = ShownToken(rec->name);
                    shown.insert(shown.begin(), '\'');
                    shown += "' (block of plot " + std::to_string(head->plot) + ", year " +
                             std::to_string(head->year) + ")";
                    seen.unknownNames.push_back(shown);
                }
            }
        }
    } catch (const RunFailure& e) {
        return e.message;
    }
    if (summary != nullptr) *summary = seen;
    return "";
}

int CheckCommand(const CheckOptions& options, std::ostream& out, std::ostream& err)
{
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    std::string templ = ((ec ? std::filesystem::path("/tmp") : tmp) / "quarn-check-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
        err << "quarn check: cannot create a scratch directory in " << tmp.string() << "\n";
        return 1;
    }

    RunSession session;
    ModelState& st = *session.state;
    st.console = nullptr;
    st.lang = 1;
    // The intervention file is checked on its own below; the set-up applies none of it.
    const std::string names[] = {options.runFile, "trees.txt", "basal_area.txt", "size_classes.txt",
                                 "plots.txt",     "notes.txt", "######"};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.outputDir = templ;
    session.readOnly = true;
    // Read once, whole: a pipe given as the run file is checked like the file itself.
    if (std::optional<std::string> text = ReadInputText(options.runFile)) session.runFileText = std::move(*text);
    std::ostringstream errors;
    session.errors = &errors;
    session.onRecord = [&](const ModelState& s) {
        char line[200];
        std::snprintf(line, sizeof line, "%-26s plot %d: %d species, %d initial trees, %d years\n",
                      s.plotname.c_str(), s.plotnum, s.nspec, s.ntrees, s.nyears);
        out << line;
    };

    int status = session.Run();
    std::filesystem::remove_all(templ, ec);

    if (status == 0 && !options.thinFile.empty()) {
        InterventionSummary thin;
        const std::string failure = CheckInterventionFile(options.thinFile, &thin);
        if (!failure.empty()) {
            errors << failure;
            status = 1;
        } else if (!thin.unknownNames.empty()) {
            // The run would pass over such a record without removing anything: most likely a typo.
            errors << "\n Error in intervention file " << options.thinFile << ": the species name "
                   << thin.unknownNames.front()
                   << " is neither an English nor a French name of the species catalogue";
            status = 1;
        } else {
            out << "intervention file " << options.thinFile << ": " << thin.blocks
                << (thin.blocks == 1 ? " block, " : " blocks, ") << thin.records
                << (thin.records == 1 ? " record\n" : " records\n");
        }
    }
    err << OwnLine(errors.str());
    out.flush();
    err.flush();
    return status;
}
