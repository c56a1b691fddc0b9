// Species lookup by name in the catalogue of the report language.
#include "management/name_lookup.h"

#include "state/catalogue.h"

// Numbering from 1 leaves 0 free to mean that nothing matched, which SpeciesByNameOrUtf8 relies
// on.
int SpeciesByName(const std::string& name, int lang)
{
    if (lang != 1 && lang != 2) return 0;
    const char* const* names = lang == 1 ? SpeciesNamesEn : SpeciesNamesFr;
    for (int sp = 1; sp <= kCatalogueSpecies; ++sp) {
        if (name == names[sp]) return sp;
    }
    return 0;
}

std::string Latin1FromUtf8(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x80) {
            out.push_back(name[i]);
            continue;
        }
        // Lead bytes C2 and C3 with one continuation byte encode U+0080..U+00FF.
        const unsigned char next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
        // At the end of the name `next` is 0, which fails the continuation test. Returning `name`
        // drops what was converted so far, so a result is never half converted.
        if ((c != 0xC2 && c != 0xC3) || (next & 0xC0) != 0x80) return name;
        // The low two bits of the lead byte become the top two of the result: C3 A9 gives 0xC0 |
        // 0x29 = 0xE9.
        out.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        ++i;
    }
    return out;
}

// The bytes as given are tried first, so conversion cannot change a name that already matches. An
// unchanged form means a second search would fail too.
int SpeciesByNameOrUtf8(const std::string& name, int lang)
{
    const int sp = SpeciesByName(name, lang);
    if (sp != 0) return sp;
    const std::string latin1 = Latin1FromUtf8(name);
    return latin1 == name ? 0 : SpeciesByName(latin1, lang);
}

const char* UsualSpeciesCode(int s)
{
    static const char* const kCodes[kCatalogueSpecies + 1] = {
        "",    "BOJ", "BOP", "EPB", "EPR", "ERE", "ERP", "ERR", "ERS", "FRN", "HEG", "PRU", "SAB",
        "SOA", "THO", "PIB", "PRP", "PET", "PEG", "COC", "VIL", "EPN", "MEL", "FRA", "CHR", "BOG",
        "CET", "OSV", "ERA", "PIG", "PIR", "PEB", "CHB", "CHG", "CHN", "CHP", "TIL", "ORA"};
    return s >= 1 && s <= kCatalogueSpecies ? kCodes[s] : "";
}
