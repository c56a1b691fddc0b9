// The valid small record of tests/data/small_plot.run (three species, five trees, a note, then
// the end record), one-token changes of it, and the record step of the run on such a text with
// every report captured.
//
// Lines of the small record: 1 header, 2 control, 3 location, 4 light, 5 soil, 6 climate
// identifier, 7-10 the monthly normals, 11-13 species BOJ, BOP (Seeds 0.5) and EPB (Seeds 0),
// 14 closing species line, 15-19 trees, 20 closing tree line, 21 note, 22 end record.
#pragma once

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/read_record.h"
#include "state/input_error.h"
#include "driver/year_run.h"
#include "support/test_support.h"

inline std::string SmallRecord() { return ReadFileText(std::string(QUARN_TEST_DATA) + "/small_plot.run"); }

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The text with token `index` (1-based) of line `line` (1-based) replaced by `token`.
inline std::string ReplaceToken(const std::string& text, int line, int index, const std::string& token)
{
    std::vector<std::string> lines = Lines(text);
    std::istringstream in(lines.at(static_cast<size_t>(line - 1)));
    std::vector<std::string> tokens;
    for (std::string t; in >> t;) tokens.push_back(t);
    tokens.at(static_cast<size_t>(index - 1)) = token;
    std::string rebuilt;
    for (const std::string& t : tokens) rebuilt += (rebuilt.empty() ? "" : " ") + t;
    lines[static_cast<size_t>(line - 1)] = rebuilt;
    return Joined(lines);
}

// The text with lines first..last (1-based, inclusive) replaced by `replacement`.
inline std::string ReplaceLines(const std::string& text, int first, int last, const std::vector<std::string>& replacement)
{
    std::vector<std::string> lines = Lines(text);
    lines.erase(lines.begin() + (first - 1), lines.begin() + last);
    lines.insert(lines.begin() + (first - 1), replacement.begin(), replacement.end());
    return Joined(lines);
}

// The small record with `n` trees of species BOJ instead of its five (diameters 10, 11, ...).
inline std::string SmallRecordWithTrees(int n)
{
    std::vector<std::string> trees;
    for (int i = 1; i <= n; ++i) trees.push_back("308 " + std::to_string(i) + " BOJ " + std::to_string(9 + i) + ".0");
    return ReplaceLines(SmallRecord(), 15, 19, trees);
}

// The record step of the run (reader, record lines, set-up) called `records` times on `text`,
// stopping at the first failure; next() reads one more record.
struct ReadOutcome {
    std::unique_ptr<TestPlot> plot;
    std::unique_ptr<std::string> text;
    std::unique_ptr<RunFileReader> reader;
    bool inputError = false;  // an InputError was thrown: see line and sentence
    int line = 0;
    std::string sentence;
    bool runFailure = false;  // a RunFailure was thrown: see failure
    std::string failure;
    ModelState& st() { return **plot; }
    std::string console() const { return plot->console.str(); }
    void clearConsole() { plot->console.str(""); }
    // As the run does: the record read, then its set-up year when it has a tree list.
    RecordKind next()
    {
        const RecordKind kind = ReadRecord(st(), *reader, Reports(st())).kind;
        if (kind == RecordKind::Plot && st().initmode != 0) RunSetUpYear(st(), Outputs(st()));
        return kind;
    }
};

inline ReadOutcome ReadRecords(const std::string& text, int records = 1)
{
    ReadOutcome out;
    out.plot = MakeTestPlot();
    out.text = std::make_unique<std::string>(text);
    out.reader = std::make_unique<RunFileReader>(*out.text);
    try {
        for (int r = 0; r < records; ++r) out.next();
    } catch (const InputError& e) {
        out.inputError = true;
        out.line = e.line;
        out.sentence = e.sentence;
    } catch (const RunFailure& e) {
        out.runFailure = true;
        out.failure = e.message;
    }
    return out;
}
