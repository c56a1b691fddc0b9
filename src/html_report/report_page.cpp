// Writes the report page: plain HTML and CSS, the three chart libraries gzip-compressed in
// base64, the charts' Vega-Lite views and the data sets they share as one JSON object, and a
// small script that inflates the libraries, draws every chart as SVG and lists on the page every
// error the libraries or the browser raise (the tests read that list from the page).
#include "html_report/report_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>

#include "html_report/report_assets.h"

namespace {

// Works character by character, so the & of an entity it adds is not escaped again: `a<b&c`
// becomes `a&lt;b&amp;c`. The single quote is left alone, hence attributes filled with this text
// must stand in double quotes.
std::string Html(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// JSON that can stand inside a <script> element: no <, > or & outside an escape.
std::string ScriptJson(const nlohmann::json& value)
{
    // Compact output with non-ASCII text left as UTF-8. The replace handler writes U+FFFD for
    // invalid UTF-8 where the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string safe;
    for (char c : text) {
        switch (c) {
        case '<': safe += "\\u003c"; break;
        case '>': safe += "\\u003e"; break;
        case '&': safe += "\\u0026"; break;
        default: safe += c;
        }
    }
    return safe;
}

// The class names and ids have to match what WriteReportPage and WriteTable write. The :empty rule
// hides the message lists until the collector adds an item, which works only while the lists are
// written without even a space inside.
constexpr const char* kStyle = R"(<style>
body { font-family: system-ui, sans-serif; margin: 24px; color: #222; background: #fff; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; border-bottom: 1px solid #ccc; padding-bottom: 4px; margin-top: 2em; }
table.facts td { padding: 1px 12px 1px 0; vertical-align: top; }
table.facts td:first-child { color: #666; white-space: nowrap; }
.charts { display: flex; flex-wrap: wrap; gap: 24px 32px; }
.chart { min-width: 300px; }
#report-errors:empty, #report-warnings:empty { display: none; }
#report-errors { color: #a00; }
#report-warnings { color: #850; }
.note { color: #555; font-style: italic; }
h3 { font-size: 1em; margin: 1.5em 0 0.4em; }
table.data { border-collapse: collapse; font-size: 0.9em; }
table.data th, table.data td { border-bottom: 1px solid #ddd; padding: 2px 10px; text-align: left; }
table.data td.n { text-align: right; }
</style>
)";

// Registered before the libraries load, so that their failures are listed as well.
constexpr const char* kCollector = R"(<script>
(function () {
  function note(list, text) {
    var item = document.createElement('li');
    item.textContent = text;
    document.getElementById(list).appendChild(item);
  }
  window.quarnError = function (text) { note('report-errors', text); };
  window.addEventListener('error', function (e) { note('report-errors', 'error: ' + e.message); });
  window.addEventListener('unhandledrejection', function (e) { note('report-errors', 'unhandled: ' + e.reason); });
  var error = console.error, warn = console.warn;
  console.error = function () { note('report-errors', 'console: ' + Array.prototype.join.call(arguments, ' ')); error.apply(console, arguments); };
  console.warn = function () { note('report-warnings', 'console: ' + Array.prototype.join.call(arguments, ' ')); warn.apply(console, arguments); };
})();
</script>
)";

// Each chart takes its own rows of the data sets it names (the libraries mark the rows they
// draw), and the numbers and the menu of actions in the page's language.
constexpr const char* kRender = R"(<script>
(function () {
  var page = JSON.parse(document.getElementById('report-views').textContent);
  var views = page.views;
  var status = document.getElementById('report-status');
  var ids = Object.keys(views);
  var options = { mode: 'vega-lite', renderer: 'svg',
                  actions: { export: true, source: false, compiled: false, editor: false } };
  if (page.locale) options.formatLocale = page.locale;
  if (page.actions) options.i18n = page.actions;
  // The libraries, inflated and run in the order of the page, before any chart.
  var libraries = Array.prototype.slice.call(document.querySelectorAll('script.report-library'));
  libraries.reduce(function (done, element) {
    return done.then(function () {
      var text = atob(element.textContent);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(stream).text().then(function (code) {
        var script = document.createElement('script');
        script.textContent = code;
        document.head.appendChild(script);
      });
    });
  }, Promise.resolve()).then(drawCharts, function (e) {
    window.quarnError('the chart libraries could not be read: ' + e);
    status.setAttribute('data-state', 'done');
  });
  function drawCharts() {
  Promise.all(ids.map(function (id) {
    var spec = views[id];
    (page.uses[id] || []).forEach(function (name) {
      spec.datasets = spec.datasets || {};
      var set = page.datasets[name];
      spec.datasets[name] = set.rows.map(function (values) {
        var row = {};
        set.fields.forEach(function (field, k) { row[field] = values[k]; });
        return row;
      });
    });
    return vegaEmbed('#' + id, spec, options).then(function () { return true; }, function (e) {
      window.quarnError('chart ' + id + ': ' + e);
      return false;
    });
  })).then(function (drawn) {
    var good = drawn.filter(function (d) { return d; }).length;
    status.setAttribute('data-drawn', String(good));
    status.setAttribute('data-height', String(document.documentElement.scrollHeight));
    status.setAttribute('data-state', 'done');
    status.textContent = '';
  });
  }
})();
</script>
)";

// Standard base64 with padding, which the page's script undoes with atob. Every three bytes give
// four digits; the reserve rounds up, so 4 bytes take (4 + 2) / 3 * 4 = 8 characters.
std::string Base64(std::string_view bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        // Packs up to three bytes into 24 bits, with zeros for those beyond the end. The cast to
        // unsigned char keeps bytes from 0x80 up from being sign-extended over their neighbours.
        std::uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // A group of n bytes needs n + 1 digits and the rest is padding. The single byte "M" (77)
        // gives v = 0x4D0000, digits 19 and 16, then two signs: `TQ==`.
        for (size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// A value with 4 significant digits: finer than a chart, its axes or its tooltips show.
double Rounded(double x)
{
    // Zero needs no rounding, and infinities and NaN are passed through unchanged. Otherwise the
    // value goes through text and back: 1234.56 becomes 1235 and 0.0123456 becomes 0.01235.
    if (x == 0 || !std::isfinite(x)) return x;
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", x);
    return std::strtod(text, nullptr);
}

// Changes the value in place, through arrays and objects at any depth. Integers are not touched,
// so a large year or count keeps all its digits.
void RoundNumbers(nlohmann::json& value)
{
    if (value.is_number_float()) {
        value = Rounded(value.get<double>());
    } else if (value.is_structured()) {
        for (nlohmann::json& item : value) RoundNumbers(item);
    }
}

// Rows as the page stores them: the names of their fields once, then each row's values in
// that order (null where a row lacks the field); the page's script makes the rows again.
nlohmann::json Columns(const nlohmann::json& rows)
{
    // Fields are listed in the order in which they first appear, and rows need not share the same
    // ones. The rows {a:1} and {a:2, b:3} give the fields [a, b] and the values [1, null] and [2,
    // 3].
    nlohmann::json fields = nlohmann::json::array();
    for (const nlohmann::json& row : rows) {
        if (!row.is_object()) continue;
        for (const auto& [name, value] : row.items()) {
            if (std::find(fields.begin(), fields.end(), name) == fields.end()) fields.push_back(name);
        }
    }
    nlohmann::json values = nlohmann::json::array();
    for (const nlohmann::json& row : rows) {
        nlohmann::json v = nlohmann::json::array();
        for (const nlohmann::json& f : fields) {
            const std::string& name = f.get_ref<const std::string&>();
            v.push_back(row.is_object() && row.contains(name) ? row[name] : nlohmann::json());
        }
        // A row that is not an object still gets its place, filled with nulls, so the number of
        // rows does not change.
        values.push_back(std::move(v));
    }
    return {{"fields", std::move(fields)}, {"rows", std::move(values)}};
}

// The data sets of the page, each stored once and named; a chart names those it draws.
struct SharedData {
    nlohmann::json sets = nlohmann::json::object();
    std::map<std::string, std::string> names;  // a data set's JSON text, its name
};

// Moves the inline data of a view, and of the layers below it, into `shared`, leaves a name in its
// place and records that name in `uses`. The view is changed in place, and `uses` must already be
// an array. Only layers are descended into; data in another kind of composition stays inline.
void ShareData(nlohmann::json& spec, SharedData& shared, nlohmann::json& uses)
{
    if (!spec.is_object()) return;
    if (spec.contains("data") && spec["data"].is_object() && spec["data"].contains("values")) {
        nlohmann::json values = std::move(spec["data"]["values"]);
        // Rounding comes before the text is made, so two sets that differ only beyond the fourth
        // digit become one.
        RoundNumbers(values);
        const std::string text = values.dump();
        // The text of the rows is the key. Known text gives back the earlier name and the new one
        // is dropped; new text gets the next number, so the first set is d1 and the second d2.
        auto [it, added] = shared.names.emplace(text, "d" + std::to_string(shared.names.size() + 1));
        if (added) shared.sets[it->second] = Columns(values);
        spec["data"] = {{"name", it->second}};
        // Several layers may draw the same set, but the script should build its rows once per
        // chart.
        if (std::find(uses.begin(), uses.end(), it->second) == uses.end()) uses.push_back(it->second);
    }
    // A layer may bring its own data, as the intervention lines and the zero line of the scenario
    // charts do.
    if (spec.contains("layer")) {
        for (nlohmann::json& layer : spec["layer"]) ShareData(layer, shared, uses);
    }
}

void WriteTable(std::ostream& out, const ReportTable& t)
{
    out << "<h3>" << Html(t.title) << "</h3>\n<table class=\"data\" id=\"" << Html(t.id) << "\">\n<tr>";
    for (const std::string& h : t.head) out << "<th>" << Html(h) << "</th>";
    out << "</tr>\n";
    for (const auto& row : t.rows) {
        out << "<tr>";
        // numbersFrom counts from 1 and k from 0, hence k + 1: with numbersFrom 6, the cells at k
        // = 5 and beyond are set right. With 0 no cell is.
        for (size_t k = 0; k < row.size(); ++k)
            out << (t.numbersFrom > 0 && k + 1 >= t.numbersFrom ? "<td class=\"n\">" : "<td>") << Html(row[k]) << "</td>";
        out << "</tr>\n";
    }
    out << "</table>\n";
    if (!t.note.empty()) out << "<p class=\"note\">" << Html(t.note) << "</p>\n";
}

}  // namespace

// Returns a view into the caller's text, which must outlive it. `code\n//#
// sourceMappingURL=x.map\n` becomes `code\n`, the newline before the pointer being kept.
std::string_view InlineScript(std::string_view script)
{
    const size_t mark = script.rfind("\n//# sourceMappingURL=");
    if (mark == std::string_view::npos) return script;
    const std::string_view rest = script.substr(mark + 1);
    const size_t end = rest.find('\n');
    // The pointer is cut only when it is the last line, with or without a final newline. If more
    // text follows the mark, it may be part of the code, and the script is returned whole.
    return end == std::string_view::npos || end + 1 == rest.size() ? script.substr(0, mark + 1) : script;
}

void WriteReportPage(std::ostream& out, const ReportPage& page)
{
    const char* fr = page.french ? "fr" : "en";
    // The order of the page matters from here on: the two message lists stand before the
    // collector, which looks them up by id at the first error, and the collector stands before the
    // libraries and the drawing script.
    out << kReportFirstLine << '\n'
        << "<html lang=\"" << fr << "\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"generator\" content=\"quarn report\">\n"
        << "<title>" << Html(page.title) << "</title>\n"
        << kStyle << "</head>\n<body>\n"
        << "<h1>" << Html(page.title) << "</h1>\n"
        << "<ul id=\"report-errors\"></ul>\n<ul id=\"report-warnings\"></ul>\n"
        << kCollector;
    // The expected number of charts goes into data-charts; the script later sets data-drawn to the
    // number that succeeded and data-state to "done", so a reader of the page can compare them.
    size_t total = 0;
    for (const ReportSection& s : page.sections) total += s.charts.size();
    out << "<p id=\"report-status\" data-state=\"drawing\" data-charts=\"" << total << "\">"
        << (page.french ? "Dessin des graphiques…" : "Drawing the charts…") << "</p>\n";

    out << "<table class=\"facts\">\n";
    for (const auto& [label, value] : page.facts) {
        out << "<tr><td>" << Html(label) << "</td><td>" << Html(value) << "</td></tr>\n";
    }
    out << "</table>\n";
    for (const ReportTable& t : page.tables) WriteTable(out, t);

    nlohmann::json views = nlohmann::json::object();
    nlohmann::json uses = nlohmann::json::object();
    SharedData shared;
    for (const ReportSection& s : page.sections) {
        const ReportRecord& r = s.rec;
        out << "<section>\n<h2>" << (page.french ? "Enregistrement " : "Record ") << r.record;
        if (r.areaM2 > 0) {  // not without the plot table
            out << (page.french ? " : " : ": ") << Html(r.plotName) << " ("
                << (page.french ? "placette " : "plot ") << r.plotNumber << ", " << r.areaM2 << " m², "
                << r.years << (page.french ? " ans" : " years");
            // A single replicate is not mentioned. ScenarioPage relies on this when it sets the
            // number to 1.
            if (r.replicates > 1)
                out << ", " << r.replicates << (page.french ? " répétitions" : " replicates");
            out << ")";
        }
        out << "</h2>\n";
        if (!r.note.empty()) out << "<p class=\"note\">" << Html(r.note) << "</p>\n";
        if (s.charts.empty()) {
            out << "<p>"
                << (page.french ? "Aucune donnée pour cet enregistrement." : "No data for this record.")
                << "</p>\n";
        }
        out << "<div class=\"charts\">\n";
        for (const ReportChart& c : s.charts) {
            out << "<div class=\"chart\" id=\"" << Html(c.id) << "\" data-record=\"" << r.record
                << "\" data-chart=\"" << Html(c.kind) << "\"></div>\n";
            // The page is const, so ShareData works on a copy of the view. Views and uses are
            // keyed by the chart's id, which the script also uses to find the element; a repeated
            // id would overwrite the earlier chart's view.
            views[c.id] = c.view;
            uses[c.id] = nlohmann::json::array();
            ShareData(views[c.id], shared, uses[c.id]);
        }
        out << "</div>\n";
        for (const ReportTable& t : s.tables) WriteTable(out, t);
        out << "</section>\n";
    }
    // Built only after all sections, because `shared` keeps growing with every chart. The script
    // reads these keys by name.
    nlohmann::json data = {{"views", std::move(views)}, {"uses", std::move(uses)}, {"datasets", std::move(shared.sets)}};
    // Without these keys the script sets no locale and no menu texts, and the libraries' English
    // defaults apply. The no-break space keeps a number such as 12 000 on one line.
    if (page.french) {
        data["locale"] = {{"decimal", ","}, {"thousands", "\u00a0"}, {"grouping", {3}}, {"currency", {"", "\u00a0€"}}};
        data["actions"] = {{"SVG_ACTION", "Enregistrer en SVG"},
                           {"PNG_ACTION", "Enregistrer en PNG"},
                           {"CLICK_TO_VIEW_ACTIONS", "Cliquer pour voir les actions"},
                           {"FULLSCREEN_ACTION", "Plein écran"},
                           {"EXIT_FULLSCREEN_ACTION", "Fermer"}};
    }
    // Has to come before the drawing script, which parses this element as soon as it runs.
    out << "<script type=\"application/json\" id=\"report-views\">" << ScriptJson(data) << "</script>\n";
    // The script runs the libraries in this order, one after another; vega-embed comes last
    // because it uses the other two.
    const std::pair<const char*, std::string_view> libraries[] = {
        {"vega", VegaScriptGzip()}, {"vega-lite", VegaLiteScriptGzip()}, {"vega-embed", VegaEmbedScriptGzip()}};
    for (const auto& [name, gzip] : libraries) {
        // The type text/plain keeps the browser from executing the content, and the class is what
        // the script selects by. Base64 contains no `<`, so the content cannot close the element.
        out << "<script type=\"text/plain\" class=\"report-library\" id=\"report-library-" << name << "\">"
            << Base64(gzip) << "</script>\n";
    }
    out << kRender << "</body>\n</html>\n";
}
