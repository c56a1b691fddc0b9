// Species names in a library: which names find a species, and the names offered for one that
// finds none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxon_library/taxon_names.h"

TEST(SpeciesNames, FindsCatalogueNamesInEitherLanguageAndEncoding)
{
    // Number 0 stands for no species found. Both forms of the French accent find 8: the single ISO
    // 8859-1 byte e0 and the UTF-8 pair c3 a0. 38 and 49 are found by number, but 37, which has
    // the name American_elm, is not, nor is 038 with its leading zero.
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"Sugar_maple", 8},     {"Erable_\xe0_sucre", 8}, {"Erable_\xc3\xa0_sucre", 8}, {"Sorbier_d'Amerique", 13},
        {"American_elm", 37},   {"38", 38},               {"49", 49},                   {"50", 0},
        {"37", 0},              {"038", 0},               {"sugar_maple", 0},           {"Sugar maple", 0},
        {"xxx", 0},             {"", 0},                  {"ERS", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LibrarySpeciesNumber(c.name), c.number);
    }
    EXPECT_EQ(LibrarySpeciesName(8, 1), "Sugar_maple");
    EXPECT_EQ(LibrarySpeciesName(8, 2), "Erable_\xc3\xa0_sucre");
    // Species 40 has its number for a name, in place of catalogue text.
    EXPECT_EQ(LibrarySpeciesName(40, 2), "40");
    EXPECT_EQ(ShownSpeciesName("Erable_\xe0_sucre"), "Erable_\xc3\xa0_sucre");
    // The control byte comes out as four visible characters: a backslash, x, 0 and 1.
    EXPECT_EQ(ShownSpeciesName("Ab\x01"), "Ab\\x01");
}

TEST(SpeciesNames, OffersTheNearestNames)
{
    // The vectors are compared whole, so the order and the count of the offers both matter:
    // White_osh is one letter from White_ash and two from White_oak. ERS finds no species by
    // itself but is still offered Sugar_maple.
    const struct {
        const char* name;
        std::vector<std::string> offered;
    } cases[] = {
        {"sugar_maple", {"Sugar_maple"}},
        {"SUGAR-MAPLE", {"Sugar_maple"}},
        {"Sugar maple", {"Sugar_maple"}},
        {"Sugr_mapel", {"Sugar_maple"}},
        {"red_mapel", {"Red_maple"}},
        {"erable a sucre", {"Erable_\xc3\xa0_sucre"}},
        {"Erable_a_epis", {"Erable_\xc3\xa0_\xc3\xa9pis"}},
        {"white ash", {"White_ash"}},
        {"White_osh", {"White_ash", "White_oak"}},
        {"ERS", {"Sugar_maple"}},
        {"Quercus", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NearestSpeciesNames(c.name), c.offered);
    }
    EXPECT_EQ(DidYouMean({"A", "B", "C"}), "; did you mean A, B or C?");
    EXPECT_EQ(DidYouMean({"A"}), "; did you mean A?");
}
