// Names of the catalogue species, by catalogue number. Accented French letters are written as
// ISO 8859-1 byte escapes so that no editor or file encoding can change them.
#include "state/catalogue.h"

const char* const SpeciesNamesFr[kCatalogueSpecies + 1] = {
    "xxx",
    "Bouleau_jaune",            // 1 BOJ
    "Bouleau_blanc",            // 2 BOP
    "Epinette_blanche",         // 3 EPB
    "Epinette_rouge",           // 4 EPR
    "Erable_\xe0_\xe9pis",      // 5 ERE
    "Erable_de_pennsylvanie",   // 6 ERP
    "Erable_rouge",             // 7 ERR
    "Erable_\xe0_sucre",        // 8 ERS
    "Frene_noir",               // 9 FRN
    "Hetre_a_grandes_feuilles", // 10 HEG
    "Pruche_du_Canada",         // 11 PRU
    "Sapin_baumier",            // 12 SAB
    "Sorbier_d'Amerique",       // 13 SOA
    "Thuja_occidental",         // 14 THO
    "Pin_blanc",                // 15 PIB
    "Cerisier_de_pennsylvanie", // 16 PRP
    "Peuplier_faux-tremble",    // 17 PET
    "Peuplier_a_grandes_dents", // 18 PEG
    "Noisetier_\xe0_long_bec",  // 19 COC
    "Viorne_feuilles_aulne",    // 20 VIL
    "Epinette_noire",           // 21 EPN
    "Meleze_laricin",           // 22 MEL
    "Frene_blanc",              // 23 FRA
    "Chene_rouge",              // 24 CHR
    "Bouleau_gris",             // 25 BOG
    "Cerisier_tardif",          // 26 CET
    "Ostrier_virginie",         // 27 OSV
    "Erable_argente",           // 28 ERA
    "Pin_gris",                 // 29 PIG
    "Pin_rouge",                // 30 PIR
    "Peuplir_baumier",          // 31 PEB
    "Chene_blanc",              // 32 CHB
    "Chene_\xe0_gros_fruits",   // 33 CHG
    "Chene_noir",               // 34 CHN
    "Chene_des_marais",         // 35 CHP
    "Tilleul_am\xe9ricain",     // 36 TIL
    "Orme_d'Amerique",          // 37 ORA
};

const char* const SpeciesNamesEn[kCatalogueSpecies + 1] = {
    "xxx",
    "Yellow_birch",        // 1
    "White_birch",         // 2
    "White_spruce",        // 3
    "Red_spruce",          // 4
    "Mountain_maple",      // 5
    "Striped_maple",       // 6
    "Red_maple",           // 7
    "Sugar_maple",         // 8
    "Black_ash",           // 9
    "Beech",               // 10
    "Eastern_hemlock",     // 11
    "Balsam_fir",          // 12
    "American_ash",        // 13
    "Northern_whitecedar", // 14
    "White_pine",          // 15
    "Pin_cherry",          // 16
    "Trembling_aspen",     // 17
    "Bigtooth_aspen",      // 18
    "Beaked_hazel",        // 19
    "Hobble_bush",         // 20
    "Black_spruce",        // 21
    "Larch",               // 22
    "White_ash",           // 23
    "Red_oak",             // 24
    "Grey_birch",          // 25
    "Black_cherry",        // 26
    "Ironwood",            // 27
    "Silver_maple",        // 28
    "Jack_pine",           // 29
    "Red_pine",            // 30
    "Balsam_poplar",       // 31
    "White_oak",           // 32
    "Bur_oak",             // 33
    "Black_oak",           // 34
    "Pin_oak",             // 35
    "American_basswood",   // 36
    "American_elm",        // 37
};

const char* SpeciesNameFor(int lang, int s, const std::string& code)
{
    if (s < 0 || s > kCatalogueSpecies) return code.c_str();
    return lang == 1 ? SpeciesNamesEn[s] : SpeciesNamesFr[s];
}
