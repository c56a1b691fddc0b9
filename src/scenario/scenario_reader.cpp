// Reads a scenario file: every table and key checked against the keys it may hold (an unknown
// one named with its line and the nearest valid key), every value turned into the token of its
// run-file field, the species from a library with overrides or inline, the trees from a CSV file.
#include <algorithm>
#include <filesystem>
#include <map>
#include <toml++/toml.h>

#include "driver/token_reader.h"
#include "scenario/scenario.h"
#include "scenario/scenario_values.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"
#include "taxon_library/taxon_parameters.h"

namespace {

using Keys = std::vector<std::string>;

// The key lists serve two ends: CheckKeys refuses a key that is not in the list of its table, and
// the same names are offered as corrections. A key that the reading code begins to use must be
// added here too, or a scenario that gives it is refused for an unknown key.
const Keys kTopKeys{"plot", "climate", "management", "ensemble", "outputs", "end_record"};
const Keys kPlotKeys{"name",         "number",    "id",       "area_m2", "header_unused", "years",
                     "output_interval", "log_interval", "transect", "initial_mode", "note_mode", "note",
                     "location",     "site",      "climate",  "species", "trees",         "line_ids"};
// Groups of record lines whose leading id may differ from the plot's id. ReadPlot walks this list
// to fill its map, and idOf looks groups up by the same spelling. A name passed to idOf that is
// not listed here would silently get the plot's id.
const Keys kLineIdKeys{"header", "control", "location", "light", "soil", "climate", "species_end", "trees_end", "note"};
const Keys kLocationKeys{"latitude_deg", "longitude_deg", "elevation_m"};
const Keys kSiteKeys{"solar_angle_rad", "direct_light_fraction", "diffuse_light_fraction", "shadow_height_m",
                     "field_capacity_cm", "wilting_point_cm", "soil_fertility_t_ha_yr"};
// "file" excludes the four lists. The order here has no effect on the tokens; the place of a list
// in the climate tokens comes from the `columns` array in ReadNormals.
const Keys kNormalsKeys{"file", "temperature_mean_c", "temperature_sd_c", "precipitation_mean_cm",
                        "precipitation_sd_cm"};
const Keys kSpeciesKeys{"library", "list", "override", "end_line"};
const Keys kTreesKeys{"file", "rows", "end_line"};

// [climate], [management], [ensemble] and [outputs]: key, option of quarn run, kind of value.
enum class OptionValue { path, text, integer, real, names, flag };
// One row ties a scenario key to a command-line option. ReadOptions takes both the allowed keys
// and the values from these rows, so a new row is enough to accept a key and pass it on, provided
// its table is one of the four that ReadOptions loops over.
struct OptionKey {
    const char* table;
    const char* key;
    const char* option;
    OptionValue value;
};
// The options of a table are passed on in the order of these rows, whatever order the scenario
// gives them in.
constexpr OptionKey kOptionKeys[] = {
    {"climate", "file", "--climate", OptionValue::path},
    {"climate", "first_year", "--climate-first-year", OptionValue::integer},
    {"climate", "warming", "--warming", OptionValue::real},
    {"climate", "precipitation_change", "--precipitation-change", OptionValue::real},
    {"climate", "trend_from_year", "--trend-from-year", OptionValue::integer},
    {"management", "intervention_file", "--thin", OptionValue::path},
    {"management", "rules_file", "--management", OptionValue::path},
    {"ensemble", "replicates", "--replicates", OptionValue::integer},
    {"ensemble", "seed", "--seed", OptionValue::integer},
    {"ensemble", "rng", "--rng", OptionValue::text},
    {"ensemble", "jobs", "--jobs", OptionValue::integer},
    {"ensemble", "reports", "--reports", OptionValue::text},
    {"outputs", "directory", "--output-dir", OptionValue::path},
    {"outputs", "sqlite", "--sqlite", OptionValue::path},
    {"outputs", "csv", "--csv", OptionValue::path},
    {"outputs", "tables", "--tables", OptionValue::names},
    {"outputs", "tree_every", "--tree-every", OptionValue::integer},
    {"outputs", "lang", "--lang", OptionValue::text},
    {"outputs", "trees", "--trees", OptionValue::text},
    {"outputs", "basal_area", "--basal-area", OptionValue::text},
    {"outputs", "size_classes", "--size-classes", OptionValue::text},
    {"outputs", "plots", "--plots", OptionValue::text},
    {"outputs", "notes", "--notes", OptionValue::text},
    {"outputs", "quiet", "--quiet", OptionValue::flag},
    {"outputs", "progress", "--progress", OptionValue::flag},
    {"outputs", "force", "--force", OptionValue::flag},
};

// The 1-based line on which the value itself begins. For a missing key there is no node, so
// callers pass the line of the table that should hold it.
int LineOf(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

// A line feed is not in the set because ReadCsv has already split the text at line feeds before it
// tests for blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A CSV file of named columns: blank lines and '#' lines skipped, a UTF-8 byte-order mark and
// CR LF line ends taken, blanks around cells dropped, "..." quoting.
struct CsvRow {
    // Counted over the whole file, skipped blank and comment lines included, so that a message
    // names the line an editor shows.
    int line = 0;
    std::vector<std::string> cells;
};
// After a problem, the rows read before the faulty line are still in `rows`. Callers must
// therefore look at `problem` before they use the rows.
struct Csv {
    std::vector<std::string> header;
    int headerLine = 0;
    std::vector<CsvRow> rows;
    std::string problem;  ///< "" when well formed; else "line N: ..."
};

// Splits the text by hand, line by line; the first line that is neither blank nor a comment
// becomes the header, and later ones must have as many cells. Reading stops at the first problem.
// For example, `7, "red ""x""" ,12` gives the cells 7, red "x" and 12. Rows that passed have a
// cell for each header column, so callers index them by header position without a check.
Csv ReadCsv(std::string text)
{
    Csv csv;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    size_t start = 0;
    int line = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed ends at the end of the text; `start` then lies past the
        // end and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        size_t first = 0;
        while (first < l.size() && IsBlank(l[first])) ++first;
        // The test for '#' comes after leading blanks are skipped, so an indented comment is
        // skipped too. A first cell that really begins with '#' has to be quoted.
        if (first == l.size() || l[first] == '#') continue;
        std::vector<std::string> cells;
        size_t i = 0;
        // One pass per cell. The end test comes after the cell is stored, so a trailing comma
        // yields one more, empty cell: `a,b,` gives three cells, which then counts against the
        // header.
        while (true) {
            while (i < l.size() && IsBlank(l[i])) ++i;
            std::string cell;
            if (i < l.size() && l[i] == '"') {
                ++i;
                bool closed = false;
                while (i < l.size()) {
                    if (l[i] == '"') {
                        // Two quotes in a row inside a quoted cell stand for one quote character;
                        // a single one closes the cell.
                        if (i + 1 < l.size() && l[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    cell += l[i++];
                }
                if (!closed) {
                    csv.problem = "line " + std::to_string(line) + ": a quoted cell must be closed on its own line";
                    return csv;
                }
                while (i < l.size() && IsBlank(l[i])) ++i;
            } else {
                while (i < l.size() && l[i] != ',') cell += l[i++];
                while (!cell.empty() && IsBlank(cell.back())) cell.pop_back();
            }
            cells.push_back(cell);
            if (i >= l.size()) break;
            // After an unquoted cell this is a comma by construction. The test can fail after a
            // quoted one, as in `"a"b`.
            if (l[i] != ',') {
                csv.problem = "line " + std::to_string(line) + ": a quoted cell must be followed by a comma";
                return csv;
            }
            ++i;
        }
        // A line that gets this far has at least one cell, so an empty header can mean nothing but
        // that no header has been read yet.
        if (csv.header.empty()) {
            csv.header = cells;
            csv.headerLine = line;
        } else {
            if (cells.size() != csv.header.size()) {
                csv.problem = "line " + std::to_string(line) + ": " + std::to_string(cells.size()) + " cells, the header has " +
                              std::to_string(csv.header.size());
                return csv;
            }
            csv.rows.push_back({line, cells});
        }
    }
    if (csv.header.empty()) csv.problem = "no header line";
    return csv;
}

// Walks the parsed TOML and fills a Scenario. Call Read once and then Finish, because the errors
// and warnings are held back here until Finish sorts them into the Scenario. Helpers report a
// fault where they find it and return something usable, so reading goes on and one run shows many
// faults. What is built after an error may be incomplete; a non-empty error list is what tells the
// caller not to use it.
class Reader {
public:
    // `load` and `out` are kept as references, so both must outlive the reader. For a bare file
    // name the parent path is empty, and Resolve then leaves relative names as they are.
    Reader(const std::string& path, const ScenarioFileLoader& load, Scenario& out)
        : path_(path), dir_(std::filesystem::path(path).parent_path().string()), load_(load), out_(out)
    {
    }

    // The order matters for the origins: each plot appends the origins of its own lines and the
    // end record comes last, which is the order the run text must have for line numbers to match.
    void Read(const toml::table& top)
    {
        CheckKeys(top, "", kTopKeys);
        ReadOptions(top);
        const toml::node* plots = top.get("plot");
        const toml::array* list = plots ? plots->as_array() : nullptr;
        // The check on the whole array comes first because ReadPlot is given `*as_table()` of each
        // element without a further test.
        if (plots && (!list || !list->is_array_of_tables())) {
            Error(LineOf(*plots), "plot", "must be an array of tables: write each plot as [[plot]]");
            list = nullptr;
        }
        if (!plots) Error(0, "plot", "the scenario holds no plot: give at least one [[plot]] table");
        if (list) {
            for (size_t k = 0; k < list->size(); ++k) ReadPlot(*list->get(k)->as_table(), static_cast<int>(k + 1));
        }
        if (const toml::node* end = top.get("end_record")) {
            const toml::array* a = end->as_array();
            std::string why;
            std::optional<std::string> name, number;
            if (a && a->size() == 2) {
                name = TokenOfValue(*a->get(0), TokenKind::text, why);
                number = TokenOfValue(*a->get(1), TokenKind::integer, why);
            }
            // A number that cannot be parsed counts as 1 and is refused along with the rest.
            // ["END", 0] is accepted; ["END", 1] is not, as numbers from 1 up belong to plots.
            if (!name || !number || ParseInt(*number).value_or(1) >= 1) {
                Error(LineOf(*end), "end_record", "must be [NAME, NUMBER] with a number below 1");
            } else {
                out_.run.endRecord = {*name, *number};
                out_.origins.push_back({path_, LineOf(*end), "the end record"});
            }
        }
    }

private:
    std::string path_;
    std::string dir_;
    // Fetches the contents of library, tree and normals files; the reader opens none of them
    // itself.
    const ScenarioFileLoader& load_;
    Scenario& out_;
    // Keyed by resolved path and shared by the plots of the scenario, so a library that several
    // plots name is loaded once and its messages are reported once, at the first plot that names
    // it.
    std::map<std::string, SpeciesLibrary> libraries_;

    // Messages with the scenario line they concern, put in the order of the lines at the end.
    std::vector<std::pair<int, std::string>> errors_, warnings_;

    void Say(std::vector<std::pair<int, std::string>>& to, const char* kind, int line, const std::string& key,
             const std::string& text)
    {
        std::string m = std::string(kind) + " in scenario " + path_;
        if (line > 0) m += ", line " + std::to_string(line);
        if (!key.empty()) m += ", key " + key;
        to.push_back({line, m + ": " + text});
    }
    void Error(int line, const std::string& key, const std::string& text) { Say(errors_, "Error", line, key, text); }
    // A message of another file (library, tree or normals file) read for scenario line `line`.
    void Add(bool error, int line, const std::string& text) { (error ? errors_ : warnings_).push_back({line, text}); }

public:
    // Moves the held messages into the Scenario. Nothing reported through Error or Add is visible
    // to the caller before this has run.
    void Finish()
    {
        for (auto* list : {&errors_, &warnings_}) {
            // The sort has to be stable so that several messages for one line stay in the order
            // they were found, for example the faults of a library, which share the line that
            // names the file.
            std::stable_sort(list->begin(), list->end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [line, text] : *list) (list == &errors_ ? out_.errors : out_.warnings).push_back(std::move(text));
        }
    }

private:

    // An empty prefix marks the top level of the scenario, whose keys are shown without a leading
    // dot.
    static std::string Join(const std::string& prefix, const std::string& key)
    {
        return prefix.empty() ? key : prefix + "." + key;
    }

    // Reports unknown keys and nothing else; missing keys and wrong values are left to the code
    // that reads them. The reported line is that of the key, not of its value.
    void CheckKeys(const toml::table& t, const std::string& prefix, const Keys& allowed)
    {
        for (auto&& [k, v] : t) {
            const std::string key(k.str());
            bool known = false;
            for (const std::string& a : allowed) known = known || a == key;
            if (known) continue;
            std::string text = "unknown key";
            const std::vector<std::string> near = NearestNames(key, allowed, 3);
            // With no name close enough to suggest, the message lists the allowed keys in full
            // instead.
            text += near.empty() ? "; the keys here are " + List(allowed) : DidYouMean(near);
            Error(static_cast<int>(k.source().begin.line), Join(prefix, key), text);
        }
    }

    static std::string List(const Keys& keys)
    {
        std::string s;
        for (size_t i = 0; i < keys.size(); ++i) s += (i ? ", " : "") + keys[i];
        return s;
    }

    // With the scenario at runs/a.toml, "trees.csv" becomes runs/trees.csv, while an absolute
    // path, or a name in a scenario given without a folder, is returned unchanged. An empty name
    // also stays empty rather than turning into the folder.
    std::string Resolve(const std::string& file) const
    {
        if (file.empty() || std::filesystem::path(file).is_absolute() || dir_.empty()) return file;
        return (std::filesystem::path(dir_) / file).string();
    }

    // A null result means absent or of the wrong type, and what had to be reported has been
    // reported, so callers just skip the table. `required` decides whether absence is an error; a
    // value that is not a table is an error in both cases. `line` is used for absence alone.
    const toml::table* Table(const toml::table& t, const std::string& prefix, const char* key, bool required, int line)
    {
        const toml::node* n = t.get(key);
        if (!n) {
            if (required) Error(line, Join(prefix, key), "missing: the plot needs a [" + Join(prefix, key) + "] table");
            return nullptr;
        }
        if (!n->as_table()) {
            Error(LineOf(*n), Join(prefix, key), "must be a table");
            return nullptr;
        }
        return n->as_table();
    }

    // The token of t[key]; `fallback` when it is missing and has one (required otherwise).
    std::string Value(const toml::table& t, const std::string& prefix, const char* key, TokenKind kind, int line,
                      const std::optional<std::string>& fallback = std::nullopt)
    {
        // The fallback covers a missing key and not a faulty one: a bad value is reported even
        // where a default exists. After an error "0" is returned so that the record can still be
        // filled and later keys checked. Callers that test the result further must reckon with
        // this "0".
        const toml::node* n = t.get(key);
        if (!n) {
            if (fallback) return *fallback;
            Error(line, Join(prefix, key), "missing");
            return "0";
        }
        std::string why;
        const std::optional<std::string> token = TokenOfValue(*n, kind, why);
        if (!token) {
            Error(LineOf(*n), Join(prefix, key), why);
            return "0";
        }
        return *token;
    }

    // Options are checked here for their TOML type and little more; a value goes on as text to the
    // option named in kOptionKeys.
    void ReadOptions(const toml::table& top)
    {
        for (const char* table : {"climate", "management", "ensemble", "outputs"}) {
            const toml::node* n = top.get(table);
            if (!n) continue;
            // An array of tables is taken for management alone. For the other three it falls
            // through to the test below and is refused, as it is not a table.
            if (std::string(table) == "management" && n->is_array_of_tables()) {
                // [[management]] tables: the scenario's own management rules, which the run reads
                // from the scenario itself, as from a management file.
                out_.options.push_back({"--management", {path_}, true});
                continue;
            }
            const toml::table* t = n->as_table();
            if (!t) {
                Error(LineOf(*n), table, "must be a table");
                continue;
            }
            Keys allowed;
            for (const OptionKey& o : kOptionKeys) {
                if (std::string(o.table) == table) allowed.push_back(o.key);
            }
            CheckKeys(*t, table, allowed);
            for (const OptionKey& o : kOptionKeys) {
                if (std::string(o.table) != table) continue;
                const toml::node* v = t->get(o.key);
                if (!v) continue;
                const std::string key = Join(table, o.key);
                // The last member marks the options that `quarn check` takes too, which are those
                // of the climate and management tables.
                ScenarioOption opt{o.option, {}, std::string(table) == "climate" || std::string(table) == "management"};
                std::string why;
                if (o.value == OptionValue::flag) {
                    if (!v->as_boolean()) {
                        Error(LineOf(*v), key, "must be true or false");
                        continue;
                    }
                    // A flag set to false gives no option at all, the same as leaving it out.
                    // "progress" is the exception: false gives --no-progress, so leaving it out
                    // and setting it to false differ.
                    if (!v->as_boolean()->get()) {
                        if (std::string(o.key) == "progress") out_.options.push_back({"--no-progress", {}, false});
                        continue;
                    }
                } else if (o.value == OptionValue::names) {
                    // The names are passed as one comma-separated value, so ["stand", "trees"]
                    // becomes "stand,trees". A plain string is taken as it stands and may itself
                    // hold such a list.
                    std::string joined;
                    bool ok = true;
                    if (const toml::array* a = v->as_array()) {
                        for (const toml::node& e : *a) {
                            const auto s = TokenOfValue(e, TokenKind::text, why);
                            // One bad element spoils the list, but the loop goes on, so `ok` must
                            // combine with its earlier value rather than replace it.
                            ok = ok && s;
                            if (s) joined += (joined.empty() ? "" : ",") + *s;
                        }
                    } else if (const auto s = TokenOfValue(*v, TokenKind::text, why)) {
                        joined = *s;
                    } else {
                        ok = false;
                    }
                    if (!ok) {
                        Error(LineOf(*v), key, "must be a list of table names, e.g. [\"stand\", \"trees\"]");
                        continue;
                    }
                    opt.values.push_back(joined);
                } else {
                    const TokenKind kind = o.value == OptionValue::integer ? TokenKind::integer
                                           : o.value == OptionValue::real  ? TokenKind::real
                                                                           : TokenKind::text;
                    std::optional<std::string> s;
                    // A string is accepted here whatever kind the key has, so seed = "123" and
                    // seed = 123 both pass. Text that is not a number is not noticed at this
                    // point.
                    if (v->as_string()) {
                        // As written: a file name may hold blanks, and the option checks a number
                        // (a seed may be beyond TOML's integers).
                        s = v->as_string()->get();
                    } else {
                        s = TokenOfValue(*v, kind, why);
                    }
                    if (!s) {
                        Error(LineOf(*v), key, why);
                        continue;
                    }
                    // Paths are made relative to the scenario's folder here, so the run need not
                    // know where the scenario lies. Other values must not go through Resolve, or a
                    // word such as a language code would become a path.
                    opt.values.push_back(o.value == OptionValue::path ? Resolve(*s) : *s);
                }
                out_.options.push_back(std::move(opt));
            }
        }
    }

    // Builds the tokens of one plot and, in step with them, the origins of its lines of run text.
    // The two must agree: a line of run text without an origin would shift later messages, also
    // those of the plots after it, to the wrong place. `index` counts from 1 and is used in
    // message keys.
    void ReadPlot(const toml::table& p, int index)
    {
        const std::string prefix = "plot[" + std::to_string(index) + "]";
        const int line = LineOf(p);
        CheckKeys(p, prefix, kPlotKeys);
        RecordTokens r;
        const std::string name = Value(p, prefix, "name", TokenKind::text, line);
        // The name node can be used without a null test: for a missing name Value returns "0",
        // which is too short to get here.
        if (name.size() > 26) Error(LineOf(*p.get("name")), prefix + ".name", "must be at most 26 characters long");
        const std::string number = Value(p, prefix, "number", TokenKind::integer, line);
        // The test for the key keeps a missing number, already reported by Value, from being
        // reported again because of the "0" it returned.
        if (p.get("number") && ParseInt(number).value_or(1) < 1) {
            Error(LineOf(*p.get("number")), prefix + ".number", "must be 1 or more (a number below 1 ends a run)");
        }
        const std::string what = "plot '" + name + "' (number " + number + ")";
        // The id put at the head of the record's lines is the plot number unless the scenario
        // gives another. With number = 3 and no id, the lines carry 3, except for groups that
        // line_ids sets apart.
        const std::string id = Value(p, prefix, "id", TokenKind::integer, line, number);
        std::map<std::string, std::string> ids;
        if (const toml::table* li = Table(p, prefix, "line_ids", false, line)) {
            CheckKeys(*li, prefix + ".line_ids", kLineIdKeys);
            for (const std::string& k : kLineIdKeys) {
                if (li->get(k)) ids[k] = Value(*li, prefix + ".line_ids", k.c_str(), TokenKind::integer, line);
            }
        }
        // Takes the group's own id if line_ids gave one, else the plot's id.
        const auto idOf = [&](const char* group) { return ids.count(group) ? ids[group] : id; };

        // Collected apart from the Scenario and appended at the end of this method. The sequence
        // must be that of the run text: header, control, location, light, soil, climate, species,
        // trees, note.
        std::vector<TextOrigin> origins;
        // When the key is missing the origin falls back on the line of the plot.
        const auto origin = [&](const toml::node* n, const std::string& part) {
            origins.push_back({path_, n ? LineOf(*n) : line, what + ", " + part});
        };
        r.header = {name, number, idOf("header"), Value(p, prefix, "area_m2", TokenKind::real, line),
                    Value(p, prefix, "header_unused", TokenKind::integer, line, std::string("0"))};
        origin(&p, "the header line");

        const toml::table* trees = Table(p, prefix, "trees", false, line);
        const toml::node* noteNode = p.get("note");
        // The default follows the presence of a trees table, so giving trees is enough to have
        // them read. An explicit initial_mode still wins, and a conflict with the table is
        // reported further down.
        const std::string initmode =
            Value(p, prefix, "initial_mode", TokenKind::integer, line, std::string(trees ? "1" : "0"));
        const std::string notemode =
            Value(p, prefix, "note_mode", TokenKind::integer, line, std::string(noteNode ? "1" : "0"));
        r.control = {idOf("control"),
                     Value(p, prefix, "transect", TokenKind::integer, line, std::string("0")),
                     initmode,
                     Value(p, prefix, "years", TokenKind::integer, line),
                     Value(p, prefix, "output_interval", TokenKind::integer, line),
                     Value(p, prefix, "log_interval", TokenKind::integer, line),
                     notemode};
        origin(p.get("years"), "the years and intervals");

        const std::string lp = prefix + ".location";
        if (const toml::table* loc = Table(p, prefix, "location", true, line)) {
            CheckKeys(*loc, lp, kLocationKeys);
            r.location = {idOf("location"), Value(*loc, lp, "latitude_deg", TokenKind::real, LineOf(*loc)),
                          Value(*loc, lp, "longitude_deg", TokenKind::real, LineOf(*loc)),
                          Value(*loc, lp, "elevation_m", TokenKind::real, LineOf(*loc))};
        }
        // Pushed whether or not the table was there, so that the number of origins does not depend
        // on it.
        origin(p.get("location"), "its location");
        const std::string sp = prefix + ".site";
        const toml::table* site = Table(p, prefix, "site", true, line);
        if (site) {
            CheckKeys(*site, sp, kSiteKeys);
            const int sl = LineOf(*site);
            r.light = {idOf("light"), Value(*site, sp, "solar_angle_rad", TokenKind::real, sl),
                       Value(*site, sp, "direct_light_fraction", TokenKind::real, sl),
                       Value(*site, sp, "diffuse_light_fraction", TokenKind::real, sl),
                       Value(*site, sp, "shadow_height_m", TokenKind::real, sl)};
            r.soil = {idOf("soil"), Value(*site, sp, "field_capacity_cm", TokenKind::real, sl),
                      Value(*site, sp, "wilting_point_cm", TokenKind::real, sl),
                      Value(*site, sp, "soil_fertility_t_ha_yr", TokenKind::real, sl)};
        }
        // One site table feeds two lines of run text, the light line and the soil line, hence two
        // origins with the same node.
        origin(site, "its site (light values)");
        origin(site, "its site (soil values)");

        r.climate[0] = idOf("climate");
        ReadNormals(p, prefix, line, r);
        // The climate tokens take up five lines of run text, and each of them needs an origin even
        // though one table gave them all.
        for (int k = 0; k < 5; ++k) origin(p.get("climate"), "its climate normals");

        std::vector<TextOrigin> speciesOrigins;
        // Must run before ReadTrees, which looks up the species of each tree in r.species.
        ReadSpecies(p, prefix, line, id, idOf("species_end"), what, r, speciesOrigins);
        origins.insert(origins.end(), speciesOrigins.begin(), speciesOrigins.end());

        // Any mode other than 0 counts as starting from trees. With initial_mode = 1 and no trees
        // table, ReadTrees still runs and leaves a closing line alone.
        r.treesRead = ParseInt(initmode).value_or(0) != 0;
        if (trees && !r.treesRead) {
            Error(LineOf(*p.get("trees")), prefix + ".trees", "initial_mode = 0 starts from bare ground: leave out "
                                                              "the trees or give initial_mode = 1");
        }
        if (r.treesRead) ReadTrees(trees, prefix, line, id, idOf("trees_end"), what, r, origins);
        // A note depends on both modes: without initial trees it is not read even when note_mode
        // is 1. The test that follows reports a note that would otherwise be dropped without a
        // word.
        r.noteRead = r.treesRead && ParseInt(notemode).value_or(0) != 0;
        if (noteNode && !r.noteRead) {
            Error(LineOf(*noteNode), prefix + ".note",
                  "a note is read only for a plot with initial trees and a note_mode other than 0");
        }
        if (r.noteRead) {
            const std::string note = Value(p, prefix, "note", TokenKind::text, line);
            // The node exists whenever this is true, since a missing note comes back from Value as
            // the one-character "0".
            if (note.size() > 39) Error(LineOf(*noteNode), prefix + ".note", "must be at most 39 characters long");
            r.note = {idOf("note"), note};
            origin(noteNode, "its note");
        }
        out_.run.records.push_back(std::move(r));
        // Appended in the same step as the record, so that records and origins grow in the same
        // plot order.
        out_.origins.insert(out_.origins.end(), origins.begin(), origins.end());
    }

    // Fills r.climate from index 1 on; index 0 is the line id set by the caller. The numbers come
    // either from the columns of a CSV file or from four lists of 12, and both ways use the same
    // layout: one series after another, with 12 months in each.
    void ReadNormals(const toml::table& p, const std::string& prefix, int line, RecordTokens& r)
    {
        const std::string cp = prefix + ".climate";
        const toml::table* c = Table(p, prefix, "climate", true, line);
        if (!c) return;
        CheckKeys(*c, cp, kNormalsKeys);
        // The order of these names is the order of the series in the tokens. Both ways of reading
        // index by it, so changing it would swap series without an error.
        const char* columns[] = {"temperature_mean_c", "temperature_sd_c", "precipitation_mean_cm",
                                 "precipitation_sd_cm"};
        if (const toml::node* f = c->get("file")) {
            for (const char* col : columns) {
                if (c->get(col)) Error(LineOf(*c->get(col)), Join(cp, col), "give the normals in the file or here, not both");
            }
            const std::string file = Value(*c, cp, "file", TokenKind::text, LineOf(*c));
            std::string reason;
            const std::optional<std::string> text = load_(Resolve(file), reason);
            if (!text) {
                Error(LineOf(*f), cp + ".file", "cannot read " + Resolve(file) + ": " + reason);
                return;
            }
            const Csv csv = ReadCsv(*text);
            // Faults inside the file are shown under the file's name, but filed under the scenario
            // line that names it, so they sort among the scenario's own messages. A fault ends the
            // reading of this file.
            const auto fail = [&](const std::string& why) {
                Add(true, LineOf(*f), "Error in climate normals " + Resolve(file) + ": " + why);
            };
            if (!csv.problem.empty()) return fail(csv.problem);
            // Position of each series in the header, -1 until found. Columns may come in any
            // order, and columns with other names are ignored here, unlike in a tree file.
            std::vector<int> at(4, -1);
            int monthAt = -1;
            for (size_t i = 0; i < csv.header.size(); ++i) {
                if (csv.header[i] == "month") monthAt = static_cast<int>(i);
                for (int k = 0; k < 4; ++k) {
                    if (csv.header[i] == columns[k]) at[k] = static_cast<int>(i);
                }
            }
            for (int k = 0; k < 4; ++k) {
                if (at[k] < 0) return fail("line " + std::to_string(csv.headerLine) + ": no column " + columns[k]);
            }
            if (csv.rows.size() != 12) return fail("must hold 12 rows, January to December, found " + std::to_string(csv.rows.size()));
            for (int m = 0; m < 12; ++m) {
                const CsvRow& row = csv.rows[m];
                // The month column is optional, but when present it has to confirm the order of
                // the rows. A cell that is no whole number counts as 0 and so matches none of the
                // months 1 to 12.
                if (monthAt >= 0 && ParseInt(row.cells[monthAt]).value_or(0) != m + 1) {
                    return fail("line " + std::to_string(row.line) + ": month must be " + std::to_string(m + 1) +
                                " (the rows run January to December), found '" + row.cells[monthAt] + "'");
                }
                for (int k = 0; k < 4; ++k) {
                    const std::string& cell = row.cells[at[k]];
                    if (!ParseReal(cell)) {
                        return fail("line " + std::to_string(row.line) + ", column " + columns[k] +
                                    ": must be a decimal number, found '" + cell + "'");
                    }
                    // The cell goes in as written, without being turned into a number and back.
                    // For example, January (m = 0) of precipitation_mean_cm (k = 2) lands at 1 +
                    // 24 + 0 = 25, and December of the last series at 1 + 36 + 11 = 48.
                    r.climate[1 + 12 * k + m] = cell;
                }
            }
            return;
        }
        for (int k = 0; k < 4; ++k) {
            const toml::node* n = c->get(columns[k]);
            const toml::array* a = n ? n->as_array() : nullptr;
            // A list of the wrong length is reported as a whole and its months are skipped; the
            // remaining series are still checked.
            if (!a || a->size() != 12) {
                Error(n ? LineOf(*n) : LineOf(*c), Join(cp, columns[k]),
                      n ? "must be a list of 12 numbers, January to December" : "missing (or give file = \"normals.csv\")");
                continue;
            }
            for (int m = 0; m < 12; ++m) {
                std::string why;
                const auto t = TokenOfValue(*a->get(m), TokenKind::real, why);
                // A bad month is reported with its place in the list counted from 1, and the loop
                // goes on, so that several bad months in a list are found in one run.
                if (!t) Error(LineOf(*a->get(m)), Join(cp, columns[k]) + "[" + std::to_string(m + 1) + "]", why);
                r.climate[1 + 12 * k + m] = t.value_or("0");
            }
        }
    }

    // Sets the parameters, line_id and SpecNum of `sp` from table `t`; `line`: its line id.
    void Overrides(const toml::table& t, const std::string& key, LibrarySpecies& sp, std::string& lineId,
                   std::string& specNum)
    {
        // Serves override tables and list entries alike. Keys that are absent leave the species as
        // it was: in an override that is the library's value, while for a list entry the caller
        // reports the missing parameters itself.
        for (auto&& [k, v] : t) {
            const std::string name(k.str());
            if (name == "species") continue;
            // These two are tokens of the record line and not parameters of the species, so they
            // go to the caller's strings and not into `sp`.
            if (name == "line_id" || name == "SpecNum") {
                std::string why;
                const auto tok = TokenOfValue(v, TokenKind::integer, why);
                if (!tok) Error(LineOf(v), Join(key, name), why);
                (name == "line_id" ? lineId : specNum) = tok.value_or("0");
                continue;
            }
            const int p = SpeciesParameterIndex(name);
            if (p < 0) continue;  // reported by CheckKeys
            const ParameterType type = kSpeciesParameters[p].type;
            const TokenKind kind = type == ParameterType::integer ? TokenKind::integer
                                   : type == ParameterType::real  ? TokenKind::real
                                                                  : TokenKind::text;
            std::string why;
            const auto tok = TokenOfValue(v, kind, why);
            if (!tok) {
                Error(LineOf(v), Join(key, name), why);
                continue;
            }
            // A value can be of the right TOML type and still be refused for this parameter; the
            // returned text is then the reason, and an empty text means it was taken.
            if (const std::string bad = SetLibraryCell(sp, p, *tok); !bad.empty()) Error(LineOf(v), Join(key, name), bad);
        }
    }

    // Built from kSpeciesParameters, so a parameter added there is accepted in scenarios too. The
    // name is left out for overrides because there the species is the key of the table itself.
    Keys SpeciesEntryKeys(bool withName) const
    {
        Keys keys;
        if (withName) keys.push_back("species");
        for (const SpeciesParameter& p : kSpeciesParameters) keys.push_back(p.name);
        keys.push_back("line_id");
        keys.push_back("SpecNum");
        return keys;
    }

    // Checks the species as a whole once its values are set, which can yield warnings as well as
    // errors. The column, when there is one, is added to the key so that the message points at a
    // parameter.
    void Checked(const LibrarySpecies& sp, const std::string& key, int line)
    {
        for (const LibraryMessage& m : CheckLibrarySpecies(sp)) {
            Add(m.error, line,
                std::string(m.error ? "Error" : "Warning") + " in scenario " + path_ + ", line " + std::to_string(line) +
                    ", key " + key + (m.column.empty() ? "" : "." + m.column) + ": " + m.text);
        }
    }

    std::string UnknownSpecies(const std::string& name)
    {
        return "'" + ShownSpeciesName(name) + "' is not a species of the catalogue" + DidYouMean(NearestSpeciesNames(name));
    }

    // Gathers the species in four parallel vectors (species, line ids, SpecNums and scenario
    // lines) and then writes them out as record lines. A library and a list fill the same vectors,
    // so the last part is shared. An early return leaves the record without species; in those
    // cases an error has been reported.
    void ReadSpecies(const toml::table& p, const std::string& prefix, int line, const std::string& id,
                     const std::string& endId, const std::string& what, RecordTokens& r, std::vector<TextOrigin>& origins)
    {
        const std::string key = prefix + ".species";
        const toml::table* s = Table(p, prefix, "species", true, line);
        if (!s) return;
        CheckKeys(*s, key, kSpeciesKeys);
        std::vector<LibrarySpecies> species;
        std::vector<std::string> lineIds, specNums;
        std::vector<int> lines;
        const toml::node* lib = s->get("library");
        const toml::node* list = s->get("list");
        if (lib && list) Error(LineOf(*list), key + ".list", "give the species as a library or as a list, not both");
        if (!lib && !list) Error(LineOf(*s), key, "needs library = \"FILE.csv\" or a [[" + key + ".list]] of species");
        // When both are given, the error has been reported and the list is the one that is read
        // on.
        if (lib && !list) {
            const std::string file = Resolve(Value(*s, key, "library", TokenKind::text, LineOf(*s)));
            if (!libraries_.count(file)) {
                std::string reason;
                const std::optional<std::string> text = load_(file, reason);
                if (!text) {
                    Error(LineOf(*lib), key + ".library", "cannot read " + file + ": " + reason);
                    // Leaves an error entry in the cache, so the plot stops at HasErrors below and
                    // a later plot with the same file neither loads it again nor repeats the
                    // message.
                    libraries_[file].messages.push_back({true, 0, "", "unreadable"});
                } else {
                    libraries_[file] = ReadSpeciesLibrary(*text);
                    for (const LibraryMessage& m : libraries_[file].messages) {
                        Add(m.error, LineOf(*lib), LibraryMessageLine(file, m));
                    }
                }
            }
            const SpeciesLibrary& library = libraries_[file];
            if (library.HasErrors()) return;
            // This is a copy, and has to be: the overrides below change the species of this plot,
            // while the cached library goes on to serve other plots unchanged.
            species = library.species;
            for (const LibrarySpecies& one : species) {
                lineIds.push_back(id);
                // Defaults for the two tokens that a library species does not supply as record
                // text; an override may replace them.
                specNums.push_back(std::to_string(one.number));
                lines.push_back(LineOf(*lib));
            }
            std::vector<std::string> changed;
            if (const toml::node* o = s->get("override")) {
                const toml::table* ot = o->as_table();
                if (!ot) Error(LineOf(*o), key + ".override", "must be a table of species, e.g. [" + key +
                                                                  ".override.\"sugar maple\"]");
                for (auto&& [k, v] : ot ? *ot : toml::table{}) {
                    const std::string name(k.str());
                    const std::string okey = key + ".override." + TomlKey(name);
                    const int kl = static_cast<int>(k.source().begin.line);
                    const int number = LibrarySpeciesNumber(name);
                    if (number == 0) {
                        Error(kl, okey, UnknownSpecies(name));
                        continue;
                    }
                    // Species are found by position: number n sits at index n - 1. A name can be
                    // in the catalogue and still lie beyond the end of a shorter library, and this
                    // test keeps the index below within the vector.
                    if (number > static_cast<int>(species.size())) {
                        Error(kl, okey, "the library " + file + " holds no species " + std::to_string(number) + " ('" +
                                            ShownSpeciesName(name) + "')");
                        continue;
                    }
                    if (!v.as_table()) {
                        Error(kl, okey, "must be a table of parameters, e.g. GrowthRate = 120");
                        continue;
                    }
                    CheckKeys(*v.as_table(), okey, SpeciesEntryKeys(false));
                    LibrarySpecies& one = species[number - 1];
                    Overrides(*v.as_table(), okey, one, lineIds[number - 1], specNums[number - 1]);
                    // From now on a message of the run about this species points to the override
                    // rather than to the line that names the library.
                    lines[number - 1] = kl;
                    changed.push_back(ShownSpeciesName(name));
                    Checked(one, okey, kl);
                }
            }
            // For a library of 10 species with 2 overridden, the line says that 8 of its 10
            // species are as they stand in the file and then names the 2.
            std::string use = what + ": " + std::to_string(species.size() - changed.size()) + " of its " +
                              std::to_string(species.size()) + " species as they stand in " + file;
            for (size_t k = 0; k < changed.size(); ++k) use += (k ? ", " : "; changed here: ") + changed[k];
            out_.libraryUse.push_back(use);
        }
        if (list) {
            const toml::array* a = list->as_array();
            // The empty list needs its own branch because is_array_of_tables is false for an array
            // without elements.
            if (a && a->empty()) {
                // list = []: a record without species (its closing line alone).
            } else if (!a || !a->is_array_of_tables()) {
                Error(LineOf(*list), key + ".list", "must be an array of tables: write each species as [[" + key + ".list]]");
                return;
            }
            for (size_t k = 0; a && k < a->size(); ++k) {
                const toml::table& e = *a->get(k)->as_table();
                const std::string ekey = key + ".list[" + std::to_string(k + 1) + "]";
                CheckKeys(e, ekey, SpeciesEntryKeys(true));
                LibrarySpecies one;
                // The place in the list fixes the species number. The second entry must therefore
                // be species 2 of the catalogue, and a list cannot skip or reorder species.
                one.number = static_cast<int>(k + 1);
                const std::string name = Value(e, ekey, "species", TokenKind::text, LineOf(e));
                const int number = LibrarySpeciesNumber(name);
                // Both tests ask for the key first, since a missing name has been reported by
                // Value and the "0" it returned would bring up a second, misleading message.
                if (e.get("species") && number == 0) {
                    Error(LineOf(*e.get("species")), ekey + ".species", UnknownSpecies(name));
                } else if (e.get("species") && number != one.number) {
                    Error(LineOf(*e.get("species")), ekey + ".species",
                          "the list follows the catalogue: entry " + std::to_string(k + 1) + " must be " +
                              LibrarySpeciesName(one.number, 1) + ", found '" + ShownSpeciesName(name) + "'");
                }
                one.name = name;
                std::string lineId = id, specNum = std::to_string(one.number);
                // A list entry has no library values behind it, so each parameter must be given;
                // the missing ones are reported one by one.
                for (int q = 0; q < kSpeciesParameterCount; ++q) {
                    if (!e.get(kSpeciesParameters[q].name)) Error(LineOf(e), Join(ekey, kSpeciesParameters[q].name), "missing");
                }
                Overrides(e, ekey, one, lineId, specNum);
                Checked(one, ekey, LineOf(e));
                species.push_back(one);
                lineIds.push_back(lineId);
                specNums.push_back(specNum);
                lines.push_back(LineOf(e));
            }
        }
        for (size_t k = 0; k < species.size(); ++k) {
            // A species line is its line id, its SpecNum and then the parameters in the order of
            // kSpeciesParameters. With 18 tokens there is room for 16 parameters, and ReadTrees
            // relies on the last token, index 17, being the SpecCode.
            std::array<std::string, 18> l;
            l[0] = lineIds[k];
            l[1] = specNums[k];
            for (int q = 0; q < kSpeciesParameterCount; ++q) l[2 + q] = species[k].tokens[q];
            r.species.push_back(l);
            origins.push_back({path_, lines[k], what + ", species " + LibrarySpeciesName(species[k].number, 1)});
        }
        // The usual closing line. The -999 in the second place marks the end of the species; an
        // end_line in the scenario can replace these tokens, and ReadScenario checks afterwards
        // that the mark is still there.
        r.speciesEnd = {endId, "-999", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "END"};
        if (const toml::node* e = s->get("end_line")) ReadEndLine(*e, key + ".end_line", r.speciesEnd);
        origins.push_back({path_, LineOf(*s), what + ", the end of its species"});
    }

    // N comes from the array passed in, so one body serves the 18 tokens of a species line and the
    // 4 of a tree line. A list of another length leaves the default line in place.
    template <size_t N>
    void ReadEndLine(const toml::node& n, const std::string& key, std::array<std::string, N>& into)
    {
        const toml::array* a = n.as_array();
        if (!a || a->size() != N) {
            Error(LineOf(n), key, "must be a list of the " + std::to_string(N) + " tokens of the closing line");
            return;
        }
        for (size_t i = 0; i < N; ++i) {
            std::string why;
            // The first token is a line id and is tried as a whole number, the others as decimal
            // numbers. Whatever is not a number is taken as a word, so that "END" can stand among
            // them. The numeric form wins when both succeed.
            const auto t = TokenOfValue(*a->get(i), i == 0 ? TokenKind::integer : TokenKind::real, why);
            const auto s = TokenOfValue(*a->get(i), TokenKind::text, why);
            if (!t && !s) {
                Error(LineOf(n), key + "[" + std::to_string(i + 1) + "]", "must be a number or a word");
                continue;
            }
            into[i] = t ? *t : *s;
        }
    }

    // Needs r.species to be filled, since the species of a tree is written as the SpecCode of one
    // of them. Appends straight to the plot's origins, one per tree and one for the closing line.
    void ReadTrees(const toml::table* trees, const std::string& prefix, int line, const std::string& id,
                   const std::string& endId, const std::string& what, RecordTokens& r, std::vector<TextOrigin>& origins)
    {
        const std::string key = prefix + ".trees";
        // The negative dbh in the last place is what closes the list of trees, which is why a
        // tree's own dbh must be 0 or more.
        r.treesEnd = {endId, "0", "END", "-1"};
        if (!trees) {
            origins.push_back({path_, line, what + ", the end of its trees"});
            return;
        }
        CheckKeys(*trees, key, kTreesKeys);
        // Turns what the user wrote into a SpecCode. An exact match with a code of this plot is
        // tried first, then a species name, whose catalogue number picks the species at index
        // number - 1. If both fail, `problem` is set and the text is returned as it was, so
        // callers must test `problem`.
        const auto code = [&](const std::string& cell, std::string& problem) -> std::string {
            for (const auto& s : r.species) {
                if (s[17] == cell) return cell;
            }
            const int number = LibrarySpeciesNumber(cell);
            if (number >= 1 && number <= static_cast<int>(r.species.size())) return r.species[number - 1][17];
            std::string codes;
            // At most six codes are shown, followed by "..." when the plot has more.
            for (size_t k = 0; k < r.species.size() && k < 6; ++k) codes += (k ? ", " : "") + r.species[k][17];
            if (codes.empty()) codes = "it has none";
            problem = "'" + ShownSpeciesName(cell) + "' is neither the SpecCode of a species of the plot (" + codes +
                      (r.species.size() > 6 ? ", ..." : "") + ") nor one of their names" +
                      DidYouMean(NearestSpeciesNames(cell));
            return cell;
        };
        const auto dbhOk = [](const std::string& d) { return ParseReal(d) && *ParseReal(d) >= 0; };
        const toml::node* f = trees->get("file");
        const toml::node* rows = trees->get("rows");
        if (f && rows) Error(LineOf(*rows), key + ".rows", "give the trees in the file or here, not both");
        if (f) {
            const std::string file = Resolve(Value(*trees, key, "file", TokenKind::text, LineOf(*trees)));
            std::string reason;
            const std::optional<std::string> text = load_(file, reason);
            if (!text) {
                Error(LineOf(*f), key + ".file", "cannot read " + file + ": " + reason);
            } else {
                const Csv csv = ReadCsv(*text);
                const auto fail = [&](const std::string& why) { Add(true, LineOf(*f), "Error in tree file " + file + ": " + why); };
                int at[4] = {-1, -1, -1, -1};
                const char* names[4] = {"line_id", "id", "species", "dbh"};
                for (size_t i = 0; i < csv.header.size(); ++i) {
                    bool known = false;
                    for (int k = 0; k < 4; ++k) {
                        if (csv.header[i] == names[k]) at[k] = static_cast<int>(i), known = true;
                    }
                    // An unknown column is an error here, so that a misspelled one, such as a
                    // line_id that would otherwise be left out quietly, does not go unnoticed. In
                    // a malformed file the test is skipped, and the file's own problem is reported
                    // just below.
                    if (!known && csv.problem.empty()) {
                        fail("line " + std::to_string(csv.headerLine) + ": unknown column '" + csv.header[i] + "'" +
                             DidYouMean(NearestNames(csv.header[i], {"line_id", "id", "species", "dbh"}, 2)));
                        return;
                    }
                }
                if (!csv.problem.empty()) return fail(csv.problem);
                // Starts at 1 because line_id, at index 0, is the one column that may be missing.
                for (int k = 1; k < 4; ++k) {
                    if (at[k] < 0) return fail("line " + std::to_string(csv.headerLine) + ": no column " + names[k]);
                }
                for (const CsvRow& row : csv.rows) {
                    // Without a line_id column the trees carry the plot's id.
                    std::array<std::string, 4> t{at[0] >= 0 ? row.cells[at[0]] : id, row.cells[at[1]], "", row.cells[at[3]]};
                    std::string problem;
                    t[2] = code(row.cells[at[2]], problem);
                    const std::string where = "line " + std::to_string(row.line) + ", column ";
                    // Later tests overwrite the text of earlier ones, so a row yields one message:
                    // a bad dbh hides a bad id, which hides a bad line_id or species. The first
                    // faulty row ends the reading of the file.
                    if (at[0] >= 0 && !ParseInt(t[0])) problem = "line_id must be a whole number, found '" + t[0] + "'";
                    if (!ParseInt(t[1])) problem = "id must be a whole number, found '" + t[1] + "'";
                    if (!dbhOk(t[3])) problem = "dbh must be a diameter of 0 or more in cm, found '" + t[3] + "'";
                    if (!problem.empty()) {
                        fail("line " + std::to_string(row.line) + ": " + problem);
                        return;
                    }
                    r.trees.push_back(t);
                    // Names the tree file and its row instead of the scenario, so a later
                    // complaint about this tree leads to the CSV line.
                    origins.push_back({file, row.line, what + ", tree " + t[1]});
                }
            }
        }
        // Inline rows have no place for a line id and take the plot's. A valid row looks like [1,
        // "sugar maple", 12.5]. Unlike with a file, a bad row does not end the reading, and the
        // rows after it are checked too.
        if (rows) {
            const toml::array* a = rows->as_array();
            if (!a) Error(LineOf(*rows), key + ".rows", "must be a list of [id, species, dbh] rows");
            for (size_t k = 0; a && k < a->size(); ++k) {
                const toml::array* row = a->get(k)->as_array();
                const std::string rkey = key + ".rows[" + std::to_string(k + 1) + "]";
                const int rl = LineOf(*a->get(k));
                std::string why;
                std::optional<std::string> tid, sp, d;
                if (row && row->size() == 3) {
                    tid = TokenOfValue(*row->get(0), TokenKind::integer, why);
                    sp = TokenOfValue(*row->get(1), TokenKind::text, why);
                    d = TokenOfValue(*row->get(2), TokenKind::real, why);
                }
                if (!tid || !sp || !d || !dbhOk(*d)) {
                    Error(rl, rkey, "must be [id, \"species\", dbh] with a whole-number id and a dbh of 0 or more in cm");
                    continue;
                }
                std::string problem;
                const std::string c = code(*sp, problem);
                if (!problem.empty()) Error(rl, rkey, problem);
                r.trees.push_back({id, *tid, c, *d});
                origins.push_back({path_, rl, what + ", tree " + *tid});
            }
        }
        if (const toml::node* e = trees->get("end_line")) ReadEndLine(*e, key + ".end_line", r.treesEnd);
        // Tests the closing line after a possible end_line has replaced it. Without the negative
        // dbh nothing would mark where the trees end.
        if (!ParseReal(r.treesEnd[3]) || *ParseReal(r.treesEnd[3]) >= 0) {
            Error(LineOf(*trees), key + ".end_line", "the closing tree line needs a negative dbh, found '" + r.treesEnd[3] + "'");
        }
        origins.push_back({path_, LineOf(*trees), what + ", the end of its trees"});
    }
};

}  // namespace

// Syntax comes first: text that is not TOML gives one error with line and column, and nothing else
// is read. Otherwise the Reader goes through the tables and the closing species lines are checked
// last. The result is returned in both cases; the caller has to look at `errors` before running
// it.
Scenario ReadScenario(const std::string& text, const std::string& path, const ScenarioFileLoader& load)
{
    Scenario out;
    // An empty entry fills slot 0, so that line n of the run text is origins[n] without
    // subtracting 1.
    out.origins.push_back({});  // line 0
    toml::table top;
    try {
        top = toml::parse(text, path);
    } catch (const toml::parse_error& e) {
        out.errors.push_back("Error in scenario " + path + ", line " + std::to_string(e.source().begin.line) +
                             ", column " + std::to_string(e.source().begin.column) + ": " + std::string(e.description()));
        return out;
    }
    Reader reader(path, load, out);
    reader.Read(top);
    reader.Finish();
    // Run only on a scenario without errors, since a plot whose species could not be read may have
    // no closing line filled in, and the message would only add to the real one.
    if (out.errors.empty()) {
        // Every species line ends in a closing line of species -999 and the right tokens count.
        for (const RecordTokens& r : out.run.records) {
            if (ParseInt(r.speciesEnd[1]).value_or(0) != -999) {
                out.errors.push_back("Error in scenario " + path + ", plot '" + r.header[0] +
                                     "': the closing species line must carry -999 as its second token");
            }
        }
    }
    return out;
}

// The ending is compared as written, so ".TOML" does not count and the text decides. After a
// byte-order mark, blank lines and comments are passed over, and the first line left settles the
// answer alone. A text without such a line is not taken for a scenario.
bool LooksLikeScenario(const std::string& path, const std::string& text)
{
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".toml") == 0) return true;
    size_t start = 0;
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) start = 3;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        // A table header or a key = value line reads as TOML on its own; a run file's header
        // line does not.
        try {
            (void)toml::parse(line);
            return true;
        } catch (const toml::parse_error&) {
            return false;
        }
    }
    return false;
}

std::string ScenarioRunMessage(const Scenario& s, const std::string& path, const std::string& message)
{
    // Must match the wording of the run's reader exactly; if that text changes, messages pass
    // through here untouched and name lines of a run file the user has not written.
    const std::string mark = "Error in run file, line ";
    const size_t at = message.find(mark);
    if (at == std::string::npos) return message;
    size_t end = at + mark.size();
    int line = 0;
    while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) {
        line = line * 10 + (message[end++] - '0');
    }
    // No digits after the mark leave `line` at 0. That, or a line beyond the known origins,
    // returns the message unchanged rather than pointing at a wrong place.
    if (line <= 0 || static_cast<size_t>(line) >= s.origins.size()) return message;
    const TextOrigin& o = s.origins[line];
    // The word "scenario" is put before the scenario's own name alone; a tree read from a CSV file
    // is shown under that file's name.
    std::string where = "Error in " + std::string(o.file == path ? "scenario " : "") + o.file;
    if (o.line > 0) where += ", line " + std::to_string(o.line);
    where += " (" + o.what + ")";
    // Text before the mark and after the number is kept, so whatever the reader put around the
    // position survives.
    return message.substr(0, at) + where + message.substr(end);
}
