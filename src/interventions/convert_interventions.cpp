// Conversion of intervention records to rules: mode 0 takes from below, mode 1 from above,
// mode 2 within its window in the order it gives, any other mode or order in list order; the
// share is the record's percent of the species' whole basal area, taken as the record takes it.
#include "interventions/convert_interventions.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "interventions/intervention_file.h"
#include "management/management_file.h"
#include "management/name_lookup.h"
#include "state/input_error.h"

namespace {

// A TOML basic string.
std::string TomlString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += FormatText("\\u%04X", u);
        } else if (u >= 0x80) {
            out += FormatText("\\u%04X", u);  // an ISO 8859-1 byte as its letter
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A single-precision diameter written so that reading it back gives the same float.
std::string Diameter(float d) { return FormatText("%.9g", static_cast<double>(d)); }

}  // namespace

std::string ManagementFromInterventions(const std::string& name, const std::string& text, int lang)
{
    std::string copy = text;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        copy.empty() ? std::fopen("/dev/null", "r") : fmemopen(copy.data(), copy.size(), "r"), &std::fclose);
    if (!file) throw RunFailure{"\n Problem to open the file " + name + " \n"};
    std::string out = "# Management rules converted from the intervention file " + ShownToken(name) + ".\n";
    InterventionFile in(file.get(), name, true);
    int count = 0;
    while (std::optional<ThinHeader> head = in.NextHeader()) {
        int k = 0;
        while (std::optional<ThinRecord> rec = in.NextRecord(*head)) {
            ++k;
            const int sp = SpeciesByNameOrUtf8(rec->name, lang);
            const std::string where = ShownToken(head->label) + ", plot " + std::to_string(head->plot) + ", year " +
                                      std::to_string(head->year) + ", record " + std::to_string(k);
            if (sp == 0 || rec->percent <= 0 || head->year < 0 || head->plot < 1) {
                out += "\n# " + where + " (" + ShownToken(rec->name) + ") removes nothing in these runs\n";
                continue;
            }
            ++count;
            const bool window = rec->mode == 2;
            const char* order = rec->mode == 0 ? "from_below"
                                : rec->mode == 1 ? "from_above"
                                : window && rec->order == 0 ? "from_below"
                                : window && rec->order == 1 ? "from_above"
                                                            : "as_listed";
            out += "\n[[management]]\n";
            out += "name = " + TomlString(where) + "\n";
            out += "when = { years = [" + std::to_string(head->year) + "] }\n";
            out += "plots = [" + std::to_string(head->plot) + "]\n";
            out += "species = " + TomlString(SpeciesDisplayName(sp)) + "\n";
            if (window) out += "dbh_cm = [" + Diameter(rec->lower) + ", " + Diameter(rec->upper) + "]\n";
            out += std::string("order = \"") + order + "\"\n";
            out += "remove = { species_basal_area_percent = " + std::to_string(rec->percent) + " }\n";
        }
    }
    if (count == 0) out += "\n# No record removes anything.\n";
    return out;
}
