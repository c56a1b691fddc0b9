// Reads a run file or a scenario for a run or a check, and keeps the records asked for.
#include "cli/run_input.h"

#include <cctype>

#include "cli/input_text.h"
#include "driver/token_reader.h"
#include "ensemble/run_records.h"
#include "taxon_library/taxon_names.h"

namespace {

// The byte range of the n-th whitespace-separated token of `bytes` (0-based); npos when none.
std::pair<size_t, size_t> TokenAt(const std::string& bytes, int n)
{
    size_t i = 0;
    for (int k = 0;; ++k) {
        while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
        // For "a b \n" and n = 2 the third pass skips the trailing white space and ends here, so
        // white space at the end is not taken for an empty token.
        if (i == bytes.size()) return {std::string::npos, 0};
        const size_t start = i;
        while (i < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[i]))) ++i;
        if (k == n) return {start, i - start};
    }
}

// A record spanning three lines comes back as three line feeds; everything else in it, carriage
// returns included, is dropped.
std::string Lines(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\n';
    }
    return out;
}

// Strips spaces and line feeds from both ends and puts back one line feed: "\nbad header\n\n"
// becomes "bad header\n". Blank text gives "", which callers read as no failure.
std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \n") - first + 1) + "\n";
}

}  // namespace

// On any failure the text comes back unchanged, not partly filtered, so a caller must look at
// `failure` before it uses the result.
std::string ChooseRecords(const std::string& text, const std::string& name, const std::vector<std::string>& records,
                          const std::optional<int>& years, std::string& failure)
{
    failure.clear();
    const RunRecords split = SplitRecords(text, name);
    if (!split.failure.empty()) {
        failure = Trimmed(split.failure);
        return text;
    }
    // Without selectors every record starts as kept, which is the case of a call that only
    // replaces the years.
    std::vector<bool> keep(split.records.size(), records.empty());
    std::vector<std::string> names;
    std::vector<std::string> listed;
    for (const std::string& bytes : split.records) {
        const auto [at, len] = TokenAt(bytes, 0);
        std::string plotname = bytes.substr(at, len);
        // A byte order mark before the first name would otherwise be part of it, and a selector
        // typed without the mark would not match.
        SkipByteOrderMark(plotname);
        const auto [nat, nlen] = TokenAt(bytes, 1);
        names.push_back(plotname);
        listed.push_back(plotname + " (number " + bytes.substr(nat, nlen) + ")");
    }
    for (const std::string& sel : records) {
        bool matched = false;
        const std::optional<int> number = ParseInt(sel);
        for (size_t k = 0; k < split.records.size(); ++k) {
            const auto [nat, nlen] = TokenAt(split.records[k], 1);
            // A selector may hit several records, and each selector adds to those already kept.
            // The number is compared as an integer; a selector that does not parse as one can
            // match by name only.
            const bool hit = names[k] == sel || (number && ParseInt(split.records[k].substr(nat, nlen)) == number);
            if (hit) keep[k] = matched = true;
        }
        // The loop goes on after a miss, so one call reports every selector that matched nothing.
        if (!matched) {
            std::string all;
            for (size_t k = 0; k < listed.size(); ++k) all += (k ? ", " : "") + listed[k];
            failure += "--record " + sel + ": " + name + " holds no plot record of that name or number (its records: " +
                       all + ")" + DidYouMean(NearestNames(sel, names, 3)) + "\n";
        }
    }
    if (!failure.empty()) return text;
    std::string out;
    for (size_t k = 0; k < split.records.size(); ++k) {
        std::string bytes = split.records[k];
        if (!keep[k]) {
            out += Lines(bytes);
            continue;
        }
        if (years) {
            // Index 8 is the ninth token. Only its own bytes are replaced, so the record keeps its
            // line feeds and spacing even when the new number has more digits.
            const auto [at, len] = TokenAt(bytes, 8);  // header (5 tokens), lineid, itrans, initmode, nyears
            if (at != std::string::npos) bytes.replace(at, len, std::to_string(*years));
        }
        // A byte order mark is kept only at the very start of the result; further on it would
        // stick to the record's first token.
        if (!out.empty() && bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
        out += bytes;
    }
    return out + split.tail;
}

RunInput PrepareRunInput(const std::string& path, const std::vector<std::string>& records,
                         const std::optional<int>& years)
{
    RunInput in;
    std::string reason;
    std::optional<std::string> text = ReadInputText(path, &reason);
    if (!text) return in;
    if (LooksLikeScenario(path, *text)) {
        in.scenario = true;
        in.files.push_back({path, *text});
        // Each file the scenario reader manages to read is kept here with the bytes it was given,
        // so the caller has exactly what the scenario was built from.
        const Scenario s = ReadScenario(*text, path, [&in](const std::string& file, std::string& why) {
            std::optional<std::string> bytes = ReadInputText(file, &why);
            if (bytes) in.files.push_back({file, *bytes});
            return bytes;
        });
        for (const std::string& w : s.warnings) in.warnings += w + "\n";
        for (const std::string& e : s.errors) in.failure += e + "\n";
        // `text` is still unset at this point, as it is for an unreadable file; a filled `failure`
        // tells the two cases apart.
        if (!in.failure.empty()) return in;
        in.options = s.options;
        for (const std::string& u : s.libraryUse) in.libraryUse += u + "\n";
        text = RunTextOf(s.run);
        // The generated run text is split once just to find out whether the run's reader accepts
        // its layout, so that a refusal can be worded in terms of the scenario.
        const RunRecords split = SplitRecords(*text, path);
        if (!split.failure.empty()) {
            in.failure = Trimmed(ScenarioRunMessage(s, path, split.failure));
            return in;
        }
        if (!records.empty() || years) {
            std::string failure;
            // After an unmatched selector `text` holds the whole unfiltered run text beside the
            // failure, so `failure` has to be checked first.
            text = ChooseRecords(*text, path, records, years, failure);
            in.failure = failure;
        }
        in.text = std::move(text);
        return in;
    }
    // With neither records nor years to apply, a plain run file passes through byte for byte and
    // its layout is not examined here.
    if (!records.empty() || years) {
        std::string failure;
        text = ChooseRecords(*text, path, records, years, failure);
        in.failure = failure;
    }
    in.text = std::move(text);
    return in;
}
