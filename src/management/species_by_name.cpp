// Species lookup by name in the catalogue of the report language.
#include "management/species_by_name.h"

#include "state/species_catalogue.h"

int SpeciesByName(const std::string& name, int lang)
{
    if (lang != 1 && lang != 2) return 0;
    const char* const* names = lang == 1 ? SpeciesNamesEn : SpeciesNamesFr;
    for (int sp = 1; sp <= kCatalogueSpecies; ++sp) {
        if (name == names[sp]) return sp;
    }
    return 0;
}
