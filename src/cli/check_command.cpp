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
#include <vector>

#include "cli/command_line.h"
#include "cli/input_text.h"
#include "state/input_error.h"
#include "driver/run_session.h"
#include "interventions/intervention_file.h"
#include "management/management_file.h"
#include "management/rule_checks.h"
#include "management/name_lookup.h"
#include "state/model_state.h"
#include "state/catalogue.h"
#include "cli/line_shape_hint.h"
#include "cli/unreachable_blocks.h"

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

std::string CheckInterventionFile(const std::string& name, InterventionSummary* summary,
                                  const std::vector<std::string>& codes)
{
    std::optional<std::string> text = ReadInputText(name);
    if (!text) return "\n Problem to open the file " + name + " \n";
    return CheckInterventionText(name, *text, summary, codes);
}

std::string CheckInterventionText(const std::string& name, std::string whole, InterventionSummary* summary,
                                  const std::vector<std::string>& codes)
{
    std::optional<std::string> text = std::move(whole);
    // Every block is read as a block that applies, to the end of the file, so that a malformed
    // block is reported whichever plot and year it names.
    InterventionSummary seen;
    try {
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
            text->empty() ? std::fopen("/dev/null", "r") : fmemopen(text->data(), text->size(), "r"), &std::fclose);
        if (!file) return "\n Problem to open the file " + name + " \n";
        InterventionFile in(file.get(), name, true);
        while (std::optional<ThinHeader> head = in.NextHeader()) {
            ++seen.blocks;
            while (std::optional<ThinRecord> rec = in.NextRecord(*head)) {
                ++seen.records;
                const bool english = SpeciesByNameOrUtf8(rec->name, 1) != 0;
                const bool french = SpeciesByNameOrUtf8(rec->name, 2) != 0;
                seen.englishOnly += english && !french;
                seen.frenchOnly += french && !english;
                if (english || french) continue;
                // The run would pass over such a record without removing anything: most likely a
                // typo, or the species' code in place of its name.
                std::string message = "\n Error in intervention file " + name + ": line " + std::to_string(rec->line) +
                                      ": the species name '" + ShownToken(rec->name) + "' (block of plot " +
                                      std::to_string(head->plot) + ", year " + std::to_string(head->year) +
                                      ") is neither an English nor a French name of the species catalogue";
                for (int sp = 1; sp <= kCatalogueSpecies; ++sp) {
                    const bool runCode = static_cast<size_t>(sp) < codes.size() && codes[sp] == rec->name;
                    if (runCode || rec->name == UsualSpeciesCode(sp)) {
                        message += "; use the species' name, e.g. " + std::string(SpeciesNamesEn[sp]);
                        break;
                    }
                }
                return message;
            }
        }
    } catch (const RunFailure& e) {
        return e.message;
    }
    seen.text = std::move(*text);
    if (summary != nullptr) *summary = std::move(seen);
    return "";
}

std::string OtherLanguageLine(const std::string& name, const InterventionSummary& summary, int lang)
{
    const int count = lang == 1 ? summary.frenchOnly : summary.englishOnly;
    if (count == 0) return "";
    return name + ": " + std::to_string(count) + (count == 1 ? " record names" : " records name") +
           (lang == 1 ? " species in French; they remove nothing in an English run\n"
                      : " species in English; they remove nothing in a French run\n");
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
    session.lang = 1;
    // The intervention file is checked on its own below; the set-up applies none of it.
    const std::string names[] = {options.runFile, "trees.txt", "basal_area.txt", "size_classes.txt",
                                 "plots.txt",     "notes.txt", "######"};
    size_t next = 0;
    session.nextName = [&]() { return next < std::size(names) ? names[next++] : std::string(); };
    session.waitForReturn = [] {};
    session.outputDir = templ;
    session.readOnly = true;
    std::ostringstream errors;
    session.errors = &errors;
    // The run file is read once, whole (a pipe is checked like the file itself): the records are
    // set up from this copy, and the shapes of its lines give a hint when the reader stops on a token.
    const std::optional<std::string> runText = options.runText ? options.runText : ReadInputText(options.runFile);
    if (runText) session.runFileText = *runText;
    std::vector<std::string> codes(kCatalogueSpecies + 1);  // SpecCode of catalogue species s, first seen
    std::vector<RecordReach> reach;
    session.onRecord = [&](const ModelState& s) {
        reach.push_back(ReachOf(s));
        for (int k = 1; k <= s.nspec && k <= kCatalogueSpecies; ++k) {
            if (codes[k].empty()) codes[k] = s.SpecCode[k];
        }
        char line[200];
        std::snprintf(line, sizeof line, "%-26s plot %d: %d species, %d initial trees, %d years\n",
                      s.plotname.c_str(), s.plotnum, s.nspec, s.ntrees, s.nyears);
        out << line;
    };

    int status = session.Run();
    std::filesystem::remove_all(templ, ec);

    if (status != 0 && runText) {
        const std::string failure = errors.str();
        const std::string lineMark = "Error in run file, line ";
        const size_t at = failure.find(lineMark);
        int stopLine = -1;
        if (at != std::string::npos) {
            stopLine = std::atoi(failure.c_str() + at + lineMark.size());
        } else if (failure.find("Error in run file: it ends inside the record") != std::string::npos) {
            stopLine = 0;  // every line was read
        }
        if (stopLine >= 0) {
            const std::string hint = LineShapeHint(*runText, stopLine);
            if (!hint.empty()) errors << "\n" << hint;
        }
    }
    if (status == 0 && !options.thinFile.empty()) {
        InterventionSummary thin;
        const std::string failure = CheckInterventionFile(options.thinFile, &thin, codes);
        if (!failure.empty()) {
            errors << failure;
            status = 1;
        } else {
            out << "intervention file " << options.thinFile << ": " << thin.blocks
                << (thin.blocks == 1 ? " block, " : " blocks, ") << thin.records
                << (thin.records == 1 ? " record\n" : " records\n");
            out << UnreachableBlockLines(options.thinFile, thin.text, reach, 0);
        }
    }
    if (status == 0 && !options.managementFile.empty()) {
        const std::optional<std::string> text = ReadInputText(options.managementFile);
        if (!text) {
            errors << "\n Problem to open the file " << options.managementFile << " \n";
            status = 1;
        } else {
            try {
                const ManagementPlan plan = ReadManagementText(options.managementFile, *text);
                out << "management file " << options.managementFile << ": " << plan.rules.size()
                    << (plan.rules.size() == 1 ? " rule\n" : " rules\n");
                out << NeverApplyingRuleLines(plan, ScopesOf(reach));
                if (const std::string refusal = ResidualAboveStandLines(plan, ScopesOf(reach)); !refusal.empty()) {
                    errors << refusal;
                    status = 1;
                }
            } catch (const RunFailure& e) {
                errors << e.message;
                status = 1;
            }
        }
    }
    if (status == 0 && !options.climate.file.empty()) status = CheckClimateFile(options.climate, runText.value_or(""), out, errors);
    err << OwnLine(errors.str());
    out.flush();
    err.flush();
    return status;
}
