// Run-file records as a scenario file, keeping every token: a number is written bare where it
// reads back as the same token, quoted otherwise; line identifiers that differ from the plot's
// identifier and closing lines that differ from the usual ones are written out.
#include "scenario/scenario_writer.h"

#include "scenario/scenario_values.h"
#include "state/input_error.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "taxon_library/taxon_parameters.h"

namespace {

// Turns the token records of a run into the text of a TOML scenario, with CSV files for the
// species library and the trees. WriteScenario appends the plots in order to one string, and its
// TOML values pass through a single Writer, which remembers the first token it cannot convert and
// lets the writing go on. The caller must therefore look at `problem` in the result before using
// the text. When a library is asked for, the species of the first record become its rows, and
// plots with as many species write just the tokens that differ. Usual modes, line identifiers and
// closing lines are left out, so a reader has to fill in the same ones.
const std::array<std::string, 18> kSpeciesEnd{"", "-999", "0", "0", "0", "0", "0", "0", "0",
                                               "0", "0", "0", "0", "0", "0", "0", "0", "END"};
// In both closing lines the first slot is filled with the record's own identifier before the
// comparison. An unusual identifier alone thus goes to [plot.line_ids] and does not cause an
// end_line.
const std::array<std::string, 4> kTreesEnd{"", "0", "END", "-1"};

// `p` indexes kSpeciesParameters; the token of that parameter sits at 2 + p in a species line,
// after the line identifier and the species number.
TokenKind KindOf(int p)
{
    const ParameterType t = kSpeciesParameters[p].type;
    return t == ParameterType::integer ? TokenKind::integer : t == ParameterType::real ? TokenKind::real : TokenKind::text;
}

class Writer {
public:
    std::string problem;

    // ValueOfToken fails just for a token that is not UTF-8. An empty string then takes its place,
    // so the text stays well formed, and the first such token is the one reported.
    std::string V(const std::string& token, TokenKind kind)
    {
        const auto v = ValueOfToken(token, kind);
        if (!v && problem.empty()) {
            problem = "the token '" + ShownToken(token) + "' is not UTF-8 text, which a scenario file must be";
        }
        return v.value_or("\"\"");
    }
    std::string Line(const std::string& key, const std::string& token, TokenKind kind)
    {
        return key + " = " + V(token, kind) + "\n";
    }
    // Writes the tokens from `from` up to but not including `to`.
    template <size_t N>
    std::string List(const std::array<std::string, N>& tokens, size_t from, size_t to, TokenKind kind)
    {
        std::string s = "[";
        for (size_t i = from; i < to; ++i) s += (i > from ? ", " : "") + V(tokens[i], kind);
        return s + "]";
    }
    template <size_t N>
    std::string EndLine(const std::array<std::string, N>& tokens)
    {
        std::string s = "[";
        for (size_t i = 0; i < N; ++i) {
            // The kind depends on the position, and the array size tells the two closing lines
            // apart: END is the last of 18 tokens for species, but the third of 4 for trees, where
            // a number follows it.
            const bool word = i + 1 == N ? N == 18 : (N == 4 && i == 2);
            s += (i ? ", " : "") + V(tokens[i], i == 0 ? TokenKind::integer : word ? TokenKind::text : TokenKind::real);
        }
        return s + "]";
    }
};

// Quotes a cell that holds a comma, a double quote or '#', doubling the quotes inside: a"b becomes
// "a""b".
std::string CsvCell(const std::string& s)
{
    if (s.find_first_of(",\"#") == std::string::npos) return s;
    std::string q = "\"";
    for (const char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

LibrarySpecies LibraryRow(const std::array<std::string, 18>& line, int number)
{
    LibrarySpecies sp;
    sp.number = number;
    for (int p = 0; p < kSpeciesParameterCount; ++p) {
        // A non-empty result from SetLibraryCell means the cell was not taken as given; the raw
        // token is then stored directly, so the library row still carries it.
        if (!SetLibraryCell(sp, p, line[2 + p]).empty()) sp.tokens[p] = line[2 + p];
    }
    return sp;
}

}  // namespace

// An empty `library` means no library file, and each plot then lists its species in full. `stem`
// starts the names of the tree files. The text grows in the order TOML needs, with a table's own
// keys before its subtables; the end record is the exception and is inserted last.
WrittenScenario WriteScenario(const RunTokens& run, const std::string& stem, const std::string& library, int lang,
                              const std::string& comment)
{
    WrittenScenario out;
    Writer w;
    std::string& t = out.toml;
    size_t start = 0;
    // Each line of the comment gets its own "# ", so a line break in it cannot start live TOML. An
    // empty comment writes nothing, and a final line break adds no extra line.
    while (start < comment.size()) {
        size_t end = comment.find('\n', start);
        if (end == std::string::npos) end = comment.size();
        t += "# " + comment.substr(start, end - start) + "\n";
        start = end + 1;
    }
    std::vector<std::array<std::string, 18>> librarySpecies;
    if (!library.empty() && !run.records.empty()) {
        // Kept as tokens, since later plots are compared with these line by line and not with the
        // rows written to the file.
        librarySpecies = run.records[0].species;
        std::vector<LibrarySpecies> rows;
        for (size_t k = 0; k < librarySpecies.size(); ++k) rows.push_back(LibraryRow(librarySpecies[k], static_cast<int>(k + 1)));
        out.files.push_back({library, WriteSpeciesLibrary(rows, lang, "species of the plot " + run.records[0].header[0])});
    }
    for (size_t k = 0; k < run.records.size(); ++k) {
        const RecordTokens& r = run.records[k];
        const std::string& id = r.header[2];
        t += "\n[[plot]]\n";
        t += w.Line("name", r.header[0], TokenKind::text);
        t += w.Line("number", r.header[1], TokenKind::integer);
        t += w.Line("id", id, TokenKind::integer);
        t += w.Line("area_m2", r.header[3], TokenKind::real);
        if (r.header[4] != "0") t += w.Line("header_unused", r.header[4], TokenKind::integer);
        t += w.Line("years", r.control[3], TokenKind::integer);
        t += w.Line("output_interval", r.control[4], TokenKind::integer);
        t += w.Line("log_interval", r.control[5], TokenKind::integer);
        if (r.control[1] != "0") t += w.Line("transect", r.control[1], TokenKind::integer);
        const bool trees = r.treesRead;
        // The usual mode follows from what was read, 1 with tree lines and 0 without; the key
        // appears when the token says otherwise. The note mode works the same way.
        if (r.control[2] != (trees ? "1" : "0")) t += w.Line("initial_mode", r.control[2], TokenKind::integer);
        if (r.control[6] != (r.noteRead ? "1" : "0")) t += w.Line("note_mode", r.control[6], TokenKind::integer);
        if (r.noteRead) t += w.Line("note", r.note[1], TokenKind::text);

        // Collected apart from the main text because the [plot.line_ids] header is wanted just
        // when some identifier differs. With plot identifier 102, a control line with 102 adds
        // nothing and one with 103 adds control = 103.
        std::string ids;
        const auto lineId = [&](const char* key, const std::string& token) {
            if (token != id) ids += w.Line(key, token, TokenKind::integer);
        };
        lineId("control", r.control[0]);
        lineId("location", r.location[0]);
        lineId("light", r.light[0]);
        lineId("soil", r.soil[0]);
        lineId("climate", r.climate[0]);
        lineId("species_end", r.speciesEnd[0]);
        if (trees) lineId("trees_end", r.treesEnd[0]);
        if (r.noteRead) lineId("note", r.note[0]);
        if (!ids.empty()) t += "\n[plot.line_ids]\n" + ids;

        t += "\n[plot.location]\n";
        t += w.Line("latitude_deg", r.location[1], TokenKind::real);
        t += w.Line("longitude_deg", r.location[2], TokenKind::real);
        t += w.Line("elevation_m", r.location[3], TokenKind::real);
        t += "\n[plot.site]\n";
        t += w.Line("solar_angle_rad", r.light[1], TokenKind::real);
        t += w.Line("direct_light_fraction", r.light[2], TokenKind::real);
        t += w.Line("diffuse_light_fraction", r.light[3], TokenKind::real);
        t += w.Line("shadow_height_m", r.light[4], TokenKind::real);
        t += w.Line("field_capacity_cm", r.soil[1], TokenKind::real);
        t += w.Line("wilting_point_cm", r.soil[2], TokenKind::real);
        t += w.Line("soil_fertility_t_ha_yr", r.soil[3], TokenKind::real);
        t += "\n[plot.climate]  # monthly normals, January to December\n";
        const char* columns[] = {"temperature_mean_c", "temperature_sd_c", "precipitation_mean_cm", "precipitation_sd_cm"};
        for (size_t c = 0; c < 4; ++c) {
            // Token 0 is the line identifier, followed by four blocks of twelve months. For c = 2,
            // the mean precipitation, the range is 25 up to 37, not included.
            t += std::string(columns[c]) + " = " + w.List(r.climate, 1 + 12 * c, 13 + 12 * c, TokenKind::real) + "\n";
        }

        t += "\n[plot.species]\n";
        // Species are matched with the library by position, so a plot with a different number of
        // them cannot use it and gets a full list instead.
        const bool fromLibrary = !librarySpecies.empty() && r.species.size() == librarySpecies.size();
        std::array<std::string, 18> end = kSpeciesEnd;
        end[0] = r.speciesEnd[0];
        // end_line, library and the empty list belong to [plot.species] itself, so they have to
        // come before any list entry or override table below.
        if (r.speciesEnd != end) t += "end_line = " + w.EndLine(r.speciesEnd) + "\n";
        if (fromLibrary) t += w.Line("library", library, TokenKind::text);
        if (!fromLibrary && r.species.empty()) t += "list = []  # no species\n";
        for (size_t s = 0; s < r.species.size(); ++s) {
            const auto& line = r.species[s];
            const int number = static_cast<int>(s + 1);
            std::string body;
            if (line[0] != id) body += w.Line("line_id", line[0], TokenKind::integer);
            // The usual species number is the place in the list, counted from 1; another token,
            // even 01 for 1, is written out.
            if (line[1] != std::to_string(number)) body += w.Line("SpecNum", line[1], TokenKind::integer);
            for (int p = 0; p < kSpeciesParameterCount; ++p) {
                // Compared as text, so 0.20 against 0.2 in the library counts as a change and the
                // plot keeps its own spelling.
                if (!fromLibrary || line[2 + p] != librarySpecies[s][2 + p]) {
                    body += w.Line(kSpeciesParameters[p].name, line[2 + p], KindOf(p));
                }
            }
            const std::string name = LibrarySpeciesName(number, lang);
            if (!fromLibrary) {
                t += "\n[[plot.species.list]]\n" + w.Line("species", name, TokenKind::text) + body;
            } else if (!body.empty()) {
                // A species equal to its library row gets no table. This holds for the first
                // plot's parameters, which are compared with themselves; an override there can
                // come just from line_id or SpecNum.
                t += "\n[plot.species.override." + TomlKey(name) + "]\n" + body;
            }
        }

        if (trees) {
            // Written even when there are no trees, which keeps a plot whose tree section was read
            // but empty apart from one without that section.
            t += "\n[plot.trees]\n";
            std::array<std::string, 4> tend = kTreesEnd;
            tend[0] = r.treesEnd[0];
            if (r.treesEnd != tend) t += "end_line = " + w.EndLine(r.treesEnd) + "\n";
            if (!r.trees.empty()) {
                // One tree with another line identifier is enough to give the whole file a line_id
                // column, since the rows of a CSV file share one header.
                bool sameIds = true;
                for (const auto& tree : r.trees) sameIds = sameIds && tree[0] == id;
                // Numbered by the plot's place in the run, not by its plot number, so plots with
                // equal numbers still get separate files: the third one with stem "run" gets
                // run_trees_3.csv.
                const std::string name = stem + "_trees_" + std::to_string(k + 1) + ".csv";
                std::string csv = std::string(sameIds ? "" : "line_id,") + "id,species,dbh\n";
                for (const auto& tree : r.trees) {
                    // Tree cells go to the CSV file without passing through Writer::V, so the
                    // encoding of the code is tested here, under the same rule that the first
                    // problem is kept.
                    if (!IsUtf8(tree[2]) && w.problem.empty()) {
                        w.problem = "the tree code '" + ShownToken(tree[2]) + "' is not UTF-8 text, which a tree file must be";
                    }
                    csv += (sameIds ? "" : CsvCell(tree[0]) + ",") + CsvCell(tree[1]) + "," + CsvCell(tree[2]) + "," +
                           CsvCell(tree[3]) + "\n";
                }
                out.files.push_back({name, csv});
                t += w.Line("file", name, TokenKind::text);
            }
        }
    }
    if (run.endRecord.size() == 2) {
        // Top-level keys come before the first table.
        const std::string end = "\n# The run stops after the plots, at this end record.\nend_record = [" +
                                w.V(run.endRecord[0], TokenKind::text) + ", " +
                                w.V(run.endRecord[1], TokenKind::integer) + "]\n";
        // Appended at the end, the key would belong to the last table. The search cannot stop
        // inside the leading comment, whose lines all begin with "# ". With no plots there is no
        // table to precede, and the end of the text will do.
        const size_t firstPlot = t.find("\n[[plot]]");
        t.insert(firstPlot == std::string::npos ? t.size() : firstPlot, end);
    }
    out.problem = w.problem;
    return out;
}
