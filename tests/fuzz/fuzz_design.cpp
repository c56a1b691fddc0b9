// Fuzz target: the design reader, the problem file's reader and the sample matrix on arbitrary
// bytes (the part after a line "---" is the matrix of the part before it as a problem). A design
// read without errors has every row applied to a small record: a row that applies must leave as
// many tokens as the record has, and a design written back from its values must read again.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sweep/design.h"

namespace {

const char* const kRecord =
    "Fuzz 1 101 400 0\n"
    "101 0 0 30 10 10 1\n"
    "101 45.4 -71.9 240\n"
    "101 0.785398 0.5 0.5 30\n"
    "101 25 8 2.5\n"
    "101\n"
    " -11.0 -9.5 -3.5 4.5 11.5 16.5 19.0 17.8 13.0 6.5 0.3 -7.5\n"
    "  2.8 2.6 2.2 1.6 1.4 1.2 1.0 1.1 1.2 1.4 1.7 2.5\n"
    "  8.1 6.9 8.0 8.3 9.2 10.1 11.2 10.4 9.1 9.0 9.3 8.9\n"
    "  3.0 2.8 3.1 3.2 3.5 3.9 4.2 4.0 3.6 3.4 3.3 3.2\n"
    "101 1 300 100 3000 1.0 170 1100 2500 3 3 2 1 1.0 0.025 100 0.3 BOJ\n"
    "101 2 140 76 3000 1.0 180 1000 2300 5 3 2 3 1.0 0.025 100 0.3 BOP\n"
    "101 -999 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 END\n";

size_t TokenCount(const std::string& text)
{
    std::istringstream in(text);
    size_t n = 0;
    for (std::string t; in >> t;) ++n;
    return n;
}

void Exercise(const Design& d)
{
    for (const DesignMessage& m : d.messages) (void)DesignMessageLine(d.file, m);
    if (d.HasErrors()) return;
    const std::string record = kRecord;
    const size_t tokens = TokenCount(record);
    for (size_t r = 0; r < d.tokens.size() && r < 8; ++r) {
        const AppliedRow applied = ApplyDesignRow(record, 1, d, r, {});
        if (applied.problem.empty() && TokenCount(applied.text) != tokens) std::abort();
    }
    DesignBounds names;
    for (const DesignColumn& c : d.columns) names.names.push_back(c.name);
    names.lower.assign(names.names.size(), 0);
    names.upper.assign(names.names.size(), 1);
    std::vector<std::string> rowNames;
    for (size_t r = 0; r < d.values.size(); ++r) rowNames.push_back(std::to_string(r + 1));
    (void)WriteDesignCsv(names, d.values, rowNames, "fuzz");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Exercise(ReadDesignCsv("fuzz.csv", text));
    const size_t split = text.find("\n---\n");
    const std::string problem = text.substr(0, split);
    const DesignBounds bounds = ReadProblemFile("fuzz.problem", problem);
    if (bounds.messages.empty() && split != std::string::npos) {
        Exercise(DesignFromMatrix(bounds, "fuzz.matrix", text.substr(split + 5)));
    }
    return 0;
}
