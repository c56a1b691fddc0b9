// The built-in catalogue of 37 species: slot k names catalogue species k in French and in
// English (slot 0 "xxx" names none). The French names carry single ISO 8859-1 bytes for the
// accented letters and are written and compared byte for byte.
#pragma once

inline constexpr int kCatalogueSpecies = 37;

extern const char* const SpeciesNamesFr[kCatalogueSpecies + 1];
extern const char* const SpeciesNamesEn[kCatalogueSpecies + 1];

#include <string>

// Name of species s in the report language (lang 1: English, otherwise French). Slot 0 is
// "xxx"; a species number beyond the catalogue (a record may hold up to 49) is named by its
// abbreviation `code`.
const char* SpeciesNameFor(int lang, int s, const std::string& code);
