// Species names of a library: lookup in the catalogue and suggestions for a name it lacks.
#include "taxon_library/taxon_names.h"

#include <algorithm>
#include <cstddef>

#include "driver/token_reader.h"
#include "management/name_lookup.h"
#include "state/catalogue.h"
#include "state/input_error.h"
#include "state/model_state.h"

namespace {

// The UTF-8 form of an ISO 8859-1 name.
std::string Utf8FromLatin1(const char* name)
{
    std::string out;
    for (const char* c = name; *c != '\0'; ++c) {
        // Taken as unsigned, because where char is signed the bytes from 0x80 up would be negative
        // and pass the ASCII test below.
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b < 0x80) {
            out.push_back(*c);
        } else {
            // Two bytes share the eight bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// The form names are compared in: ISO 8859-1 bytes, ASCII letters in lower case, and '_', ' '
// and '-' all as '_'.
std::string Folded(const std::string& name)
{
    // Converted to one byte per character first, so that a wrong accent costs EditDistance one
    // edit and not two.
    std::string out = Latin1FromUtf8(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == ' ' || c == '-') c = '_';
    }
    return out;
}

// Counts the insertions, deletions and substitutions that turn a into b, keeping a single row of
// the table: after pass i, row[j] is the distance from the first i bytes of a to the first j bytes
// of b. "oak" and "oaks" are 1 apart, and an empty a gives b.size().
size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is saved before row[j] is overwritten, since the next column needs it
            // as its diagonal.
            const size_t above = row[j];
            const size_t change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, change});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

int LibrarySpeciesNumber(const std::string& name)
{
    for (const int lang : {1, 2}) {
        if (const int sp = SpeciesByNameOrUtf8(name, lang); sp != 0) return sp;
    }
    const auto n = ParseInt(name);
    // The comparison with to_string admits one spelling only: "40" passes, "040" does not. A
    // number within the catalogue gives 0, as those species go by name.
    if (n && *n > kCatalogueSpecies && *n <= kMaxSpecies && name == std::to_string(*n)) return *n;
    return 0;
}

std::string LibrarySpeciesName(int number, int lang)
{
    // This also keeps 0 and negative numbers from indexing the name tables.
    if (number < 1 || number > kCatalogueSpecies) return std::to_string(number);
    return lang == 2 ? Utf8FromLatin1(SpeciesNamesFr[number]) : std::string(SpeciesNamesEn[number]);
}

std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& candidates,
                                      size_t most)
{
    const std::string w = Folded(word);
    // A word of 5 characters allows 2 edits, one of 12 allows 4.
    const size_t reach = std::max<size_t>(2, w.size() / 3);
    std::vector<std::pair<size_t, size_t>> near;  // distance, position among the candidates
    for (size_t k = 0; k < candidates.size(); ++k) {
        const size_t d = EditDistance(w, Folded(candidates[k]));
        if (d <= reach) near.emplace_back(d, k);
    }
    // Pairs order by distance, then by position, so equally near candidates keep the order they
    // were given in.
    std::stable_sort(near.begin(), near.end());
    std::vector<std::string> names;
    for (const auto& [d, k] : near) {
        // A name that differs only in letter case or separators is the one meant.
        if (names.size() == most || (near.front().first == 0 && d > 0)) break;
        if (std::find(names.begin(), names.end(), candidates[k]) == names.end()) names.push_back(candidates[k]);
    }
    return names;
}

std::vector<std::string> NearestSpeciesNames(const std::string& name, size_t most)
{
    std::vector<std::string> candidates;
    for (int sp = 1; sp <= kCatalogueSpecies; ++sp) {
        // An exact code ends the search with that one name, whatever candidates were gathered
        // before it.
        if (name == UsualSpeciesCode(sp)) return {SpeciesNamesEn[sp]};
        candidates.push_back(SpeciesNamesEn[sp]);
        candidates.push_back(Utf8FromLatin1(SpeciesNamesFr[sp]));
    }
    return NearestNames(name, candidates, most);
}

std::string DidYouMean(const std::vector<std::string>& names)
{
    if (names.empty()) return "";
    std::string text = "; did you mean ";
    for (size_t k = 0; k < names.size(); ++k) {
        // With three names, the second follows ", " and the last follows " or ".
        if (k > 0) text += k + 1 == names.size() ? " or " : ", ";
        text += names[k];
    }
    return text + "?";
}

std::string ShownSpeciesName(const std::string& name)
{
    // English is tried first, so a name spelt alike in both languages is shown in its English
    // form.
    if (const int sp = SpeciesByNameOrUtf8(name, 1); sp != 0) return SpeciesNamesEn[sp];
    if (const int sp = SpeciesByNameOrUtf8(name, 2); sp != 0) return Utf8FromLatin1(SpeciesNamesFr[sp]);
    return ShownToken(name);
}
