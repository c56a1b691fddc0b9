// Reading a management file with toml++: the [[management]] tables in order, each key checked
// against the keys its place allows, each value against its rule, each species name against
// the English and French names of the catalogue, each condition against the stand variables.
#include "management/management_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string_view>

#include <toml++/toml.h>

#include "management/name_lookup.h"
#include "state/catalogue.h"
#include "state/input_error.h"

namespace {

// Turns the text of a TOML management file into a ManagementPlan, or throws a RunFailure naming
// the file and line. ReadManagementText parses the document and hands each table to one Reader,
// which settles the rule's name first, then its timing, plots and form, then the trees it applies
// to, and last the form's own table. Reading stops at the first fault, because Fail throws.
// Unknown words go through NearestWords for a suggestion. Three of the word lists double as enum
// tables: a word's position is cast to the enum value, so their order is part of the logic.
const std::vector<std::string> kRuleKeys = {"name",        "when",       "species",  "dbh_cm",     "order",
                                            "remove",      "target_dbh_cm", "clearcut", "selection", "shelterwood",
                                            "seed_trees",  "plant",      "plots"};
// Each form must also stand in kRuleKeys, or KnownKeys refuses it before ReadRule counts the
// forms.
const std::vector<std::string> kFormKeys = {"remove",    "target_dbh_cm", "clearcut", "selection",
                                            "shelterwood", "seed_trees",  "plant"};
const std::vector<std::string> kWhenKeys = {"years", "every", "from", "condition", "min_interval"};
// ReadRemove casts a word's position here to CutAmount, so the words and the enumerators must keep
// the same order. CutAmount::all has no entry because it is written as the string "all" instead of
// a table.
const std::vector<std::string> kRemoveKeys = {"basal_area_share", "stems_share", "residual_basal_area_m2_per_ha",
                                              "residual_stems_per_ha", "species_basal_area_percent"};
// The position is cast to CutOrder in ReadTrees; reordering the words would silently change how
// trees are picked.
const std::vector<std::string> kOrders = {"from_below", "from_above", "proportional", "random", "as_listed"};
// The position is cast to StandVariable in Condition, which also addresses share_of_basal_area as
// entry 4 when it builds its suggestions.
const std::vector<std::string> kVariables = {"basal_area_m2_per_ha", "stems_per_ha",       "quadratic_mean_dbh_cm",
                                             "top_height_m",         "share_of_basal_area", "years_since_cut"};

// An ISO 8859-1 catalogue name in UTF-8, for messages.
std::string Utf8FromLatin1(const char* name)
{
    // Latin-1 codes equal the Unicode code points, so a byte from 0x80 up becomes exactly two
    // UTF-8 bytes: the top two bits go into the lead byte, the low six into the next. For é, 0xE9
    // gives 0xC3 0xA9.
    std::string out;
    for (const char* p = name; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            out.push_back(*p);
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Levenshtein distance that ignores ASCII case, kept in a single row of the table. It counts
// bytes, not letters, so an accented letter in UTF-8 against its plain form costs 2.
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, as it becomes the diagonal
            // neighbour of the next column.
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

std::string Quoted(const std::string& s) { return "'" + ShownToken(s) + "'"; }

// Joins words for a sentence: three words give "a, b or c", one word stands alone and an empty
// list gives an empty string.
std::string Alternatives(const std::vector<std::string>& words)
{
    std::string out;
    for (size_t k = 0; k < words.size(); ++k) {
        out += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
    }
    return out;
}

// Both languages go into one list, converted to UTF-8 so that they compare byte for byte with
// names from the TOML text. Species numbers start at 1. A name spelt alike in both languages
// appears twice here; NearestWords drops the repeat.
std::vector<std::string> CatalogueNames()
{
    std::vector<std::string> names;
    for (int sp = 1; sp <= kCatalogueSpecies; ++sp) {
        names.push_back(SpeciesNamesEn[sp]);
        names.push_back(Utf8FromLatin1(SpeciesNamesFr[sp]));
    }
    return names;
}

// The reading of one file: the position of the fault and its key travel with every message.
class Reader {
public:
    explicit Reader(std::string name) : fileName(std::move(name)) {}

    // Does not return, which lets callers dereference a pointer or optional right after the check
    // that calls it, and lets Species end without a return. The rule's name is left out while none
    // is known, and an empty key drops the word "key", for faults that concern the rule as a
    // whole.
    [[noreturn]] void Fail(const toml::source_region& at, const std::string& key, const std::string& sentence) const
    {
        std::string where = "\n Error in management file " + fileName + ": line " + std::to_string(at.begin.line);
        if (!rule.empty()) where += ": rule " + Quoted(rule);
        throw RunFailure{where + ": " + (key.empty() ? "" : "key " + key + " ") + sentence};
    }

    // What a value is, as a message shows it.
    static std::string Shown(const toml::node& n)
    {
        // The tests run through the other TOML kinds, so what reaches the last line can only be a
        // date, a time or a date-time.
        if (const auto* s = n.as_string()) return Quoted(s->get());
        if (const auto* i = n.as_integer()) return std::to_string(i->get());
        if (const auto* f = n.as_floating_point()) return FormatText("%g", f->get());
        if (const auto* b = n.as_boolean()) return b->get() ? "true" : "false";
        if (n.is_array()) return "an array";
        if (n.is_table()) return "a table";
        return "a date or time";
    }

    // The prefix, such as "when.", goes before the key in the message and, without its dot, names
    // the table. An empty prefix means the rule itself unless `of` says otherwise. toml++ keeps
    // table keys sorted, so with several unknown keys the first in that order is reported, not the
    // first in the file.
    void KnownKeys(const toml::table& t, const std::string& prefix, const std::vector<std::string>& allowed,
                   const char* of = nullptr) const
    {
        for (auto&& [k, v] : t) {
            const std::string key(k.str());
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            const std::vector<std::string> near = NearestWords(key, allowed);
            Fail(k.source(), prefix + key,
                 "is not a key of " + (of ? std::string(of) : prefix.empty() ? std::string("a rule") : prefix.substr(0, prefix.size() - 1)) +
                     (near.empty() ? "; the keys are " + Alternatives(allowed) : "; did you mean " + Alternatives(near) + "?"));
        }
    }

    // Takes TOML integers as well as floats, with both limits included. TOML allows inf and nan as
    // values, hence the finite test: nan would pass both range comparisons.
    double Number(const toml::node& n, const std::string& key, double low, double high, const char* rule_) const
    {
        const std::optional<double> v = n.is_number() ? n.value<double>() : std::nullopt;
        if (!v || !std::isfinite(*v) || *v < low || *v > high) {
            Fail(n.source(), key, std::string("must be ") + rule_ + ", found " + Shown(n));
        }
        return *v;
    }

    int Integer(const toml::node& n, const std::string& key, int low, const char* rule_) const
    {
        // A float such as 5.0 is refused, since only a TOML integer is accepted. The upper limit
        // also keeps the 64-bit value within an int for the cast below.
        const auto* i = n.as_integer();
        if (i == nullptr || i->get() < low || i->get() > 1000000) {
            Fail(n.source(), key, std::string("must be ") + rule_ + ", found " + Shown(n));
        }
        return static_cast<int>(i->get());
    }

    // Gives the catalogue number, where 0 from the lookup means no match. The node serves only to
    // place the message; the name comes separately because it can be a table key or part of a
    // condition.
    int Species(const toml::node& n, const std::string& key, const std::string& name) const
    {
        const int sp = SpeciesOfEitherName(name);
        if (sp != 0) return sp;
        const std::vector<std::string> near = NearestWords(name, CatalogueNames());
        Fail(n.source(), key,
             "names the species " + Quoted(name) + ", which is neither an English nor a French name of the catalogue" +
                 (near.empty() ? std::string() : "; did you mean " + Alternatives(near) + "?"));
    }

    const toml::table& Table(const toml::node& n, const std::string& key) const
    {
        // The reference points into the parsed document and is good only as long as that document
        // lives.
        if (!n.is_table()) Fail(n.source(), key, "must be a table { ... }, found " + Shown(n));
        return *n.as_table();
    }

    void ReadWhen(const toml::node& n, ManagementRule& r) const
    {
        const toml::table& t = Table(n, "when");
        KnownKeys(t, "when.", kWhenKeys);
        const bool years = t.contains("years"), every = t.contains("every"), condition = t.contains("condition");
        // Management tests years, every and condition in that order and uses the first one set, so
        // a second one would be ignored if it were let through.
        if (int(years) + int(every) + int(condition) != 1) {
            Fail(n.source(), "when", "must give exactly one of years, every (with from) or condition");
        }
        if (t.contains("from") && !every) Fail(t.get("from")->source(), "when.from", "goes with every");
        if (t.contains("min_interval") && !condition) {
            Fail(t.get("min_interval")->source(), "when.min_interval", "goes with condition");
        }
        if (years) {
            const toml::node& y = *t.get("years");
            const toml::array* list = y.as_array();
            if (list == nullptr || list->empty()) Fail(y.source(), "when.years", "must be a list of years, found " + Shown(y));
            for (const toml::node& e : *list) r.when.years.push_back(Integer(e, "when.years", 0, "a year from 0"));
            // A sorted copy brings equal years side by side for the check, while the rule keeps
            // the years as written.
            std::vector<int> sorted = r.when.years;
            std::sort(sorted.begin(), sorted.end());
            if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
                Fail(y.source(), "when.years", "lists a year twice");
            }
        }
        if (every) {
            r.when.every = Integer(*t.get("every"), "when.every", 1, "a whole number of years from 1");
            // Without from, the first due year is the interval itself: every = 5 is due in years
            // 5, 10, 15. With from = 0 it would be due in year 0 as well.
            r.when.from = t.contains("from") ? Integer(*t.get("from"), "when.from", 0, "a year from 0") : r.when.every;
        }
        if (condition) {
            const toml::node& c = *t.get("condition");
            const std::optional<std::string> text = c.value<std::string>();
            // This check must precede the use of *text, which is empty for a value that is not a
            // string.
            if (!c.is_string()) Fail(c.source(), "when.condition", "must be a string such as \"basal_area_m2_per_ha > 28\", found " + Shown(c));
            r.when.condition = Condition(c, *text);
            if (t.contains("min_interval")) {
                r.when.minInterval = Integer(*t.get("min_interval"), "when.min_interval", 0, "a whole number of years from 0");
            }
        }
    }

    // Scans variable, comparison and number by hand. "stems_per_ha >= 400" splits into
    // "stems_per_ha", ">=" and "400"; blanks between the parts are optional. A blank ends the
    // variable, so a species name after share_of_basal_area. cannot contain one. An equals sign
    // does not end it: "stems_per_ha=400" is taken whole as a variable and refused as unknown.
    RuleCondition Condition(const toml::node& n, const std::string& text) const
    {
        const std::string key = "when.condition";
        size_t i = 0;
        const auto blanks = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        };
        blanks();
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '<' && text[i] != '>') ++i;
        const std::string variable = text.substr(start, i - start);
        blanks();
        RuleCondition c;
        std::string op;
        while (i < text.size() && (text[i] == '<' || text[i] == '>' || text[i] == '=')) op.push_back(text[i++]);
        blanks();
        const std::string number = text.substr(i);
        const std::string shape = " in " + Quoted(text) + ": write a variable, > >= < or <=, and a number";
        if (variable.empty()) Fail(n.source(), key, "has no variable" + shape);

        const std::string sharePrefix = "share_of_basal_area.";
        // The species is part of the variable's name, so this form is split off before the plain
        // lookup. StandFigure uses the number to pick that species' basal area.
        if (variable.compare(0, sharePrefix.size(), sharePrefix) == 0) {
            c.variable = StandVariable::share_of_basal_area;
            c.species = Species(n, key, variable.substr(sharePrefix.size()));
        } else {
            const auto at = std::find(kVariables.begin(), kVariables.end(), variable);
            // The bare word is in kVariables only to hold its enum position. It is refused because
            // a share needs a species, and the suggestions show the full form instead.
            if (at == kVariables.end() || *at == "share_of_basal_area") {
                std::vector<std::string> names = kVariables;
                names[4] = "share_of_basal_area.Species_name";
                const std::vector<std::string> near = NearestWords(variable, names);
                Fail(n.source(), key,
                     "tests the unknown variable " + Quoted(variable) +
                         (near.empty() ? "; the variables are " + Alternatives(names) : "; did you mean " + Alternatives(near) + "?"));
            }
            c.variable = static_cast<StandVariable>(at - kVariables.begin());
        }
        if (op == ">") {
            c.comparison = Comparison::greater;
        } else if (op == ">=") {
            c.comparison = Comparison::greater_equal;
        } else if (op == "<") {
            c.comparison = Comparison::less;
        } else if (op == "<=") {
            c.comparison = Comparison::less_equal;
        } else {
            // An absent comparison ends here too, with op empty, as do "=", "==" and "=>".
            Fail(n.source(), key, "has the comparison " + Quoted(op) + shape);
        }
        char* end = nullptr;
        // strtod stops at the first character it cannot use, so "28 m2" leaves "m2" behind and
        // fails the length test below, while trailing blanks are skipped.
        const double v = std::strtod(number.c_str(), &end);
        size_t rest = static_cast<size_t>(end - number.c_str());
        while (rest < number.size() && (number[rest] == ' ' || number[rest] == '\t')) ++rest;
        // An empty number needs its own test, since nothing read out of nothing also matches in
        // length. The finite test turns away "inf" and "nan", which strtod accepts. The last test
        // catches white space other than blanks and tabs, such as a line feed, which strtod would
        // skip by itself.
        if (number.empty() || rest != number.size() || !std::isfinite(v) || std::isspace(static_cast<unsigned char>(number[0]))) {
            Fail(n.source(), key, "has the threshold " + Quoted(number) + shape);
        }
        c.threshold = v;
        return c;
    }

    void ReadTrees(const toml::table& t, ManagementRule& r) const
    {
        if (const toml::node* s = t.get("species")) {
            if (const std::optional<std::string> all = s->value<std::string>()) {
                // "all" leaves the list empty, as does a missing key; Takes reads an empty list as
                // no limit on species.
                if (*all != "all") r.species.push_back(Species(*s, "species", *all));
            } else if (const toml::array* list = s->as_array(); list != nullptr && !list->empty()) {
                for (const toml::node& e : *list) {
                    if (!e.is_string()) Fail(e.source(), "species", "must list species names, found " + Shown(e));
                    const int sp = Species(e, "species", e.as_string()->get());
                    // Compared by catalogue number, so the English and the French name of one
                    // species count as a repeat.
                    if (std::find(r.species.begin(), r.species.end(), sp) != r.species.end()) {
                        Fail(e.source(), "species", "names " + Quoted(e.as_string()->get()) + " twice");
                    }
                    r.species.push_back(sp);
                }
            } else {
                Fail(s->source(), "species", "must be \"all\" or a list of species names, found " + Shown(*s));
            }
        }
        if (const toml::node* w = t.get("dbh_cm")) {
            const toml::array* list = w->as_array();
            if (list == nullptr || list->size() != 2) {
                Fail(w->source(), "dbh_cm", "must be a window [lower, upper] in cm, found " + Shown(*w));
            }
            const double lo = Number(*list->get(0), "dbh_cm", 0, 1e6, "a diameter from 0 cm");
            const double hi = Number(*list->get(1), "dbh_cm", 0, 1e6, "a diameter from 0 cm");
            // Equal ends are allowed, because both belong to the window: [20, 20] takes trees of
            // exactly 20 cm.
            if (lo > hi) Fail(w->source(), "dbh_cm", "is an empty window: its lower end " + FormatText("%g", lo) + " is above its upper end " + FormatText("%g", hi));
            r.window = std::make_pair(lo, hi);
        }
        if (const toml::node* o = t.get("order")) {
            const std::optional<std::string> word = o->value<std::string>();
            const auto at = word ? std::find(kOrders.begin(), kOrders.end(), *word) : kOrders.end();
            if (at == kOrders.end()) {
                const std::vector<std::string> near = word ? NearestWords(*word, kOrders) : std::vector<std::string>{};
                Fail(o->source(), "order", "must be " + Alternatives(kOrders) + ", found " + Shown(*o) +
                                               (near.empty() ? "" : "; did you mean " + Alternatives(near) + "?"));
            }
            r.order = static_cast<CutOrder>(at - kOrders.begin());
        }
    }

    // Needs r.species already filled, so ReadTrees has to run first.
    void ReadRemove(const toml::node& n, ManagementRule& r) const
    {
        if (const std::optional<std::string> word = n.value<std::string>()) {
            if (*word != "all") Fail(n.source(), "remove", "must be \"all\" or a table, found " + Shown(n));
            r.amount = CutAmount::all;
            return;
        }
        const toml::table& t = Table(n, "remove");
        KnownKeys(t, "remove.", kRemoveKeys);
        // The unknown keys are gone by now, so the single key left is certain to be found in
        // kRemoveKeys below.
        if (t.size() != 1) Fail(n.source(), "remove", "must give exactly one of " + Alternatives(kRemoveKeys));
        const auto first = t.begin();
        const std::string word(first->first.str());
        const toml::node& v = first->second;
        const std::string key = "remove." + word;
        const auto at = std::find(kRemoveKeys.begin(), kRemoveKeys.end(), word);
        r.amount = static_cast<CutAmount>(at - kRemoveKeys.begin());
        if (r.amount == CutAmount::species_basal_area_percent) {
            // InterventionShare cuts the percentage to a whole number, so only integers are taken
            // here. Values above 100 pass; the target then exceeds the species' basal area and the
            // window's trees are all taken.
            r.amountValue = Integer(v, key, 0, "a whole percent from 0");
            // InterventionShare takes the front of the species list, which must therefore hold an
            // entry.
            if (r.species.size() != 1) Fail(v.source(), key, "takes one species: give species = \"Name\"");
        } else {
            // Shares are fractions, not percentages: a stems_share of 0.25 on 10 candidates takes
            // floor(2.5 + 0.5) = 3 stems. The residual amounts are per hectare and say what stays,
            // not what goes.
            r.amountValue = r.amount == CutAmount::basal_area_share || r.amount == CutAmount::stems_share
                                ? Number(v, key, 0, 1, "a share from 0 to 1")
                                : Number(v, key, 0, 1e6, "a number from 0");
        }
    }

    ManagementRule ReadRule(const toml::table& t, size_t position)
    {
        ManagementRule r;
        r.line = static_cast<int>(t.source().begin.line);
        // Cleared so that a fault in this rule's name is not reported under the previous rule.
        rule.clear();
        if (const toml::node* n = t.get("name")) {
            if (!n->is_string() || n->as_string()->get().empty()) Fail(n->source(), "name", "must be a non-empty string, found " + Shown(*n));
            r.name = n->as_string()->get();
        } else {
            // Numbered from 1 by place in the file. Such a name takes part in the duplicate check
            // too, so it can clash with a rule explicitly called "rule 2".
            r.name = "rule " + std::to_string(position + 1);
        }
        // Set before the remaining checks so that their messages carry the name.
        rule = r.name;
        KnownKeys(t, "", kRuleKeys);
        const toml::node* when = t.get("when");
        if (when == nullptr) Fail(t.source(), "", "has no key when: say when it applies (years, every or condition)");
        ReadWhen(*when, r);
        if (const toml::node* p = t.get("plots")) {
            const toml::array* list = p->as_array();
            if (list == nullptr || list->empty()) Fail(p->source(), "plots", "must be a list of plot numbers, found " + Shown(*p));
            // Without this key the list stays empty, and Management then applies the rule on every
            // plot.
            for (const toml::node& e : *list) r.plots.push_back(Integer(e, "plots", 1, "a plot number from 1"));
        }

        std::vector<std::string> forms;
        for (const std::string& f : kFormKeys) {
            if (t.contains(f)) forms.push_back(f);
        }
        if (forms.size() != 1) {
            // With three or more forms given, only the first two in the order of kFormKeys are
            // named.
            Fail(t.source(), "", forms.empty() ? "says not what to do: give one of " + Alternatives(kFormKeys)
                                               : "gives both " + forms[0] + " and " + forms[1] + "; give one per rule");
        }
        const std::string form = forms[0];
        const toml::node& f = *t.get(form);
        // Anything not matched falls through to plant, so a form added to kFormKeys needs its own
        // arm here.
        r.form = form == "remove"          ? RuleForm::cut
                 : form == "target_dbh_cm" ? RuleForm::target_dbh
                 : form == "clearcut"      ? RuleForm::clearcut
                 : form == "selection"     ? RuleForm::selection
                 : form == "shelterwood"   ? RuleForm::shelterwood
                 : form == "seed_trees"    ? RuleForm::seed_trees
                                           : RuleForm::plant;
        // Target diameters name their species; planting places its own stems.
        if (r.form == RuleForm::target_dbh || r.form == RuleForm::plant) {
            // Management skips Takes for these two forms, so a species list or window beside them
            // would have no effect. The plant table has its own species and dbh_cm, which are read
            // further down.
            for (const char* k : {"species", "dbh_cm", "order"}) {
                if (const toml::node* n = t.get(k)) Fail(n->source(), k, "does not go with " + form);
            }
        }
        // Has to come before the switch: remove checks the species list and selection counts its
        // classes from the window's lower end.
        ReadTrees(t, r);

        switch (r.form) {
        case RuleForm::cut: ReadRemove(f, r); break;
        case RuleForm::target_dbh: {
            const toml::table& tt = Table(f, form);
            if (tt.empty()) Fail(f.source(), form, "names no species");
            for (auto&& [k, v] : tt) {
                const std::string key = form + "." + std::string(k.str());
                const int sp = Species(v, key, std::string(k.str()));
                // TOML itself refuses a repeated key, but the two names of one species are
                // different keys. Management lists a tree once for each entry that matches it, so
                // a repeat would count its basal area twice.
                for (const auto& [other, limit] : r.targetDbh) {
                    if (other == sp) Fail(k.source(), key, "names a species given already");
                }
                r.targetDbh.emplace_back(sp, Number(v, key, 0, 1e6, "a diameter from 0 cm"));
            }
            break;
        }
        case RuleForm::clearcut: {
            const toml::table& tt = Table(f, form);
            KnownKeys(tt, "clearcut.", {"keep_below_dbh_cm"});
            const toml::node* k = tt.get("keep_below_dbh_cm");
            // The default of 0 keeps nothing back: all candidates reach that diameter.
            r.keepBelowDbh = k ? Number(*k, "clearcut.keep_below_dbh_cm", 0, 1e6, "a diameter from 0 cm") : 0;
            break;
        }
        case RuleForm::selection: {
            const toml::table& tt = Table(f, form);
            KnownKeys(tt, "selection.", {"q", "residual_basal_area_m2_per_ha", "max_dbh_cm", "class_width_cm"});
            for (const char* k : {"q", "residual_basal_area_m2_per_ha", "max_dbh_cm"}) {
                if (!tt.contains(k)) Fail(f.source(), form, std::string("has no ") + k);
            }
            // SelectionTargets gives each class q times the stems of the next larger one, so with
            // q = 2 three classes stand as 4, 2, 1. A q of 1 makes them equal.
            r.q = Number(*tt.get("q"), "selection.q", 1, 10, "a q-factor from 1 to 10");
            r.residualBasalArea =
                Number(*tt.get("residual_basal_area_m2_per_ha"), "selection.residual_basal_area_m2_per_ha", 0, 1e6, "a number from 0");
            r.maxDbh = Number(*tt.get("max_dbh_cm"), "selection.max_dbh_cm", 0, 1e6, "a diameter from 0 cm");
            if (const toml::node* w = tt.get("class_width_cm")) {
                r.classWidth = Number(*w, "selection.class_width_cm", 0.1, 1e6, "a width from 0.1 cm");
            }
            const double lo = r.window ? r.window->first : 0;
            // Together with the least class width of 0.1 this ensures at least one class and no
            // division by zero. A maximum of 60 with a lower end of 10 and a width of 5 gives 10
            // classes.
            if (r.maxDbh <= lo) Fail(tt.get("max_dbh_cm")->source(), "selection.max_dbh_cm", "must be above the lower end of dbh_cm");
            if ((r.maxDbh - lo) / r.classWidth > 1000) Fail(f.source(), form, "has more than 1000 diameter classes");
            break;
        }
        case RuleForm::shelterwood: {
            const toml::table& tt = Table(f, form);
            KnownKeys(tt, "shelterwood.", {"shares", "interval_years"});
            const toml::node* s = tt.get("shares");
            const toml::array* list = s ? s->as_array() : nullptr;
            if (list == nullptr || list->empty()) Fail(s ? s->source() : f.source(), "shelterwood.shares", "must be a list of shares");
            // Each share is applied to the basal area of the candidates standing at its stage, not
            // at the start: 0.5 then 0.5 leaves about a quarter if nothing grows in between.
            for (const toml::node& e : *list) r.shelterShares.push_back(Number(e, "shelterwood.shares", 0, 1, "a share from 0 to 1"));
            const toml::node* iv = tt.get("interval_years");
            if (iv == nullptr) Fail(f.source(), form, "has no interval_years");
            r.shelterInterval = Integer(*iv, "shelterwood.interval_years", 1, "a whole number of years from 1");
            // The stages of one shelterwood take a window of years; another start inside it would overlap.
            const int span = r.shelterInterval * static_cast<int>(r.shelterShares.size() - 1);
            int gap = 0;
            if (r.when.every > 0) gap = r.when.every;
            if (r.when.condition) gap = r.when.minInterval;
            std::vector<int> ys = r.when.years;
            std::sort(ys.begin(), ys.end());
            // Finds the shortest distance between listed years, with 0 standing for none found
            // yet; that works because repeated years were refused in ReadWhen. Years 40, 10, 30
            // sort to 10, 30, 40 and give 20, then 10.
            for (size_t k = 1; k < ys.size(); ++k) gap = gap == 0 || ys[k] - ys[k - 1] < gap ? ys[k] - ys[k - 1] : gap;
            // A gap equal to the span is refused as well. While a stage is pending, Management
            // looks only at the interval and not at when, so a start in the year of the last stage
            // would be lost. A single year has no second start, and a single share has no span.
            if (span > 0 && (r.when.condition || r.when.every > 0 || ys.size() > 1) && gap <= span) {
                Fail(when->source(), "when",
                     "starts the shelterwood again within the " + std::to_string(span) +
                         " years its stages take: the windows overlap (give starts more than " + std::to_string(span) +
                         " years apart)");
            }
            break;
        }
        case RuleForm::seed_trees: {
            const toml::table& tt = Table(f, form);
            KnownKeys(tt, "seed_trees.", {"stems_per_ha"});
            const toml::node* s = tt.get("stems_per_ha");
            if (s == nullptr) Fail(f.source(), form, "has no stems_per_ha");
            // The number holds for each species by itself and is rounded to whole trees on the
            // plot: 20 per hectare on 1000 m2 keeps the 2 largest stems of each.
            r.seedTreesPerHa = Number(*s, "seed_trees.stems_per_ha", 0, 1e6, "a number from 0");
            break;
        }
        case RuleForm::plant: {
            const toml::table& tt = Table(f, form);
            KnownKeys(tt, "plant.", {"species", "stems_per_ha", "dbh_cm"});
            for (const char* k : {"species", "stems_per_ha", "dbh_cm"}) {
                if (!tt.contains(k)) Fail(f.source(), form, std::string("has no ") + k);
            }
            const toml::node& s = *tt.get("species");
            if (!s.is_string()) Fail(s.source(), "plant.species", "must be a species name, found " + Shown(s));
            r.plantSpecies = Species(s, "plant.species", s.as_string()->get());
            r.plantPerHa = Number(*tt.get("stems_per_ha"), "plant.stems_per_ha", 0, 1e6, "a number from 0");
            r.plantDbh = Number(*tt.get("dbh_cm"), "plant.dbh_cm", 0.01, 1000, "a diameter from 0.01 cm");
            break;
        }
        }
        return r;
    }

    std::string fileName;
    std::string rule;  ///< the rule being read, for messages
};

}  // namespace

// Gives up to three choices that share the smallest distance, in the order of the list, or none if
// all lie beyond the limit. Callers take an empty result as the sign to list the valid words or to
// suggest nothing.
std::vector<std::string> NearestWords(const std::string& word, const std::vector<std::string>& choices)
{
    size_t best = std::string::npos;
    std::vector<std::string> near;
    // Longer words may differ more: up to 8 characters allow 2 edits, 12 allow 4.
    const size_t limit = std::max<size_t>(2, word.size() / 3);
    for (const std::string& c : choices) {
        // A word that begins a choice (a shortened variable name) is as near as one slip.
        const bool begins = word.size() >= 4 && c.size() > word.size() && EditDistance(word, c.substr(0, word.size())) == 0;
        // "top_height" is two edits from "top_height_m" but counts as one here, and "stem" reaches
        // "stems_per_ha", which plain distance would put far outside the limit.
        const size_t d = begins ? 1 : EditDistance(word, c);
        if (d > limit) continue;
        // A closer choice discards those collected so far; equal ones are added below.
        if (d < best) {
            best = d;
            near.clear();
        }
        if (d == best && near.size() < 3 && std::find(near.begin(), near.end(), c) == near.end()) near.push_back(c);
    }
    return near;
}

int SpeciesOfEitherName(const std::string& name)
{
    // English is tried first, so it wins if a name means one species in English and another in
    // French.
    const int en = SpeciesByNameOrUtf8(name, 1);
    return en != 0 ? en : SpeciesByNameOrUtf8(name, 2);
}

// The range test keeps 0 and numbers past the catalogue from indexing the table.
std::string SpeciesDisplayName(int sp) { return sp >= 1 && sp <= kCatalogueSpecies ? SpeciesNamesEn[sp] : "?"; }

ManagementPlan ReadManagementText(const std::string& fileName, const std::string& text)
{
    Reader reader(fileName);
    toml::table doc;
    try {
        doc = toml::parse(text, fileName);
    } catch (const toml::parse_error& e) {
        // Syntax errors from toml++ are turned into the RunFailure that Fail throws for faults of
        // content, so a caller has one type to catch. No rule or key is known at this point.
        throw RunFailure{"\n Error in management file " + fileName + ": line " + std::to_string(e.source().begin.line) +
                         ": " + std::string(e.description())};
    }
    ManagementPlan plan;
    plan.fileName = fileName;
    // Comes before the lookup below so that a misspelt table name such as "managment" is reported
    // instead of passing as a file without rules.
    reader.KnownKeys(doc, "", {"management"}, "the file");
    const toml::node* all = doc.get("management");
    // A file without rules is valid: the plan stays empty and Management returns early.
    if (all == nullptr) return plan;
    const toml::array* list = all->as_array();
    if (list == nullptr) reader.Fail(all->source(), "management", "must be [[management]] tables, found " + Reader::Shown(*all));
    std::set<std::string> names;
    for (size_t k = 0; k < list->size(); ++k) {
        const toml::node& n = *list->get(k);
        if (!n.is_table()) reader.Fail(n.source(), "management", "must be [[management]] tables, found " + Reader::Shown(n));
        ManagementRule r = reader.ReadRule(*n.as_table(), k);
        // The names are compared after defaults are filled in. The reader still holds this rule's
        // name, so the message shows which one is repeated.
        if (!names.insert(r.name).second) reader.Fail(n.source(), "name", "is the name of an earlier rule; give each rule its own");
        // The order of the file is kept, since Management applies the rules in that order and
        // files their yearly state under their index.
        plan.rules.push_back(std::move(r));
    }
    return plan;
}
