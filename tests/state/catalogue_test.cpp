// The built-in species names: the accented French names byte for byte, the names the tests of
// other steps rely on, and the names of species beyond the catalogue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "state/catalogue.h"

TEST(SpeciesCatalogue, NamesAreStoredByteForByte)
{
    struct Case { int spec; const char* fr; const char* en; };
    const Case cases[] = {
        {0, "xxx", "xxx"},
        {1, "Bouleau_jaune", "Yellow_birch"},
        {5, "Erable_\xe0_\xe9pis", "Mountain_maple"},
        {8, "Erable_\xe0_sucre", "Sugar_maple"},
        {10, "Hetre_a_grandes_feuilles", "Beech"},
        {13, "Sorbier_d'Amerique", "American_ash"},
        {19, "Noisetier_\xe0_long_bec", "Beaked_hazel"},
        {31, "Peuplir_baumier", "Balsam_poplar"},
        {33, "Chene_\xe0_gros_fruits", "Bur_oak"},
        {36, "Tilleul_am\xe9ricain", "American_basswood"},
        {37, "Orme_d'Amerique", "American_elm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        EXPECT_STREQ(SpeciesNamesFr[c.spec], c.fr);
        EXPECT_STREQ(SpeciesNamesEn[c.spec], c.en);
        EXPECT_STREQ(SpeciesNameFor(1, c.spec, "CODE"), c.en);
        EXPECT_STREQ(SpeciesNameFor(2, c.spec, "CODE"), c.fr);
    }
    EXPECT_EQ(std::strlen(SpeciesNamesFr[5]), 13u);  // one byte per accented letter
    for (int s = 0; s <= kCatalogueSpecies; ++s) {
        EXPECT_LE(std::strlen(SpeciesNamesFr[s]), 25u) << s;
        EXPECT_LE(std::strlen(SpeciesNamesEn[s]), 25u) << s;
    }
}

TEST(SpeciesCatalogue, SpeciesBeyondTheCatalogueAreNamedByTheirCode)
{
    const std::string code = "S38";
    for (int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        EXPECT_STREQ(SpeciesNameFor(lang, 38, code), "S38");
        EXPECT_STREQ(SpeciesNameFor(lang, 49, "ZZZZ"), "ZZZZ");
    }
}
