// The species library's reader and checks: the forms a library may take, one table of bad
// libraries with the message each gets, the warnings of the plausible ranges, and the limits
// compared with the run file's reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/small_record.h"
#include "taxon_library/taxon_library.h"
#include "taxon_library/taxon_names.h"

namespace {

// The species of tests/data/small_plot.run as a library, with White_spruce's DegdMax raised from
// 2000 to 2200 so that every value lies within its plausible range.
const std::string kHeader =
    "species,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,NutriClass,CrownForm,"
    "Seeds,RegenScale,SeedZoneInf,StressMortProb,SpecCode\n";
// In catalogue order, species 1 to 3, with the cells in the order of kHeader. Each row ends in a
// line feed, which the helpers and tests below rely on when they cut off the last character.
const std::string kRows[3] = {
    "Yellow_birch,300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,BOJ\n",
    "White_birch,140,76,3000,1.0,180,1000,2300,5,4,1,3,0.5,0.025,80,0.25,BOP\n",
    "White_spruce,200,60,2500,0.5,130,600,2200,2,3,3,4,0,0.025,100,0.3,EPB\n",
};
// Built from the two constants above, so it must stay below them: globals of one file are
// initialised in the order of their definition.
const std::string kLibrary = kHeader + kRows[0] + kRows[1] + kRows[2];

// The small library with cell `column` (0: species, p + 1: parameter p) of row `row` (0..2) set to `cell`.
std::string WithCell(int row, int column, const std::string& cell)
{
    std::vector<std::string> cells;
    // Drops the line feed, which would otherwise become part of the SpecCode cell.
    std::string r = kRows[row].substr(0, kRows[row].size() - 1);
    // Splits at each comma without regard to quotes, which is enough because kRows holds none.
    for (size_t at = 0;;) {
        const size_t comma = r.find(',', at);
        // For the last cell `comma` is npos; the length is then far too large and substr cuts it
        // at the end of the row.
        cells.push_back(r.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // The cell goes in as it is, so a caller who wants quotes must pass them, as in "\"B P\"". A
    // column beyond 16 throws.
    cells.at(static_cast<size_t>(column)) = cell;
    std::string rebuilt;
    for (const std::string& c : cells) rebuilt += (rebuilt.empty() ? "" : ",") + c;
    std::string text = kHeader;
    for (int k = 0; k < 3; ++k) text += k == row ? rebuilt + "\n" : kRows[k];
    return text;
}

// Row `row` of the small library under another species name.
std::string Renamed(int row, const std::string& name) { return name + kRows[row].substr(kRows[row].find(',')); }

// Copies the tokens into a vector, so they can be compared with a vector written out in a test.
std::vector<std::string> Tokens(const LibrarySpecies& sp) { return {sp.tokens.begin(), sp.tokens.end()}; }

// Output for failed checks: one console line per message, warnings included, under the fixed file
// name lib.csv.
std::string AllMessages(const SpeciesLibrary& lib)
{
    std::string text;
    for (const LibraryMessage& m : lib.messages) text += LibraryMessageLine("lib.csv", m) + "\n";
    return text;
}

}  // namespace

// The plain library is read and checked in detail first; the other forms then need only be
// compared with it, token by token.
TEST(SpeciesLibrary, ReadsEveryFormOfTheSameLibraryAlike)
{
    const SpeciesLibrary plain = ReadSpeciesLibrary(kLibrary);
    ASSERT_TRUE(plain.messages.empty()) << AllMessages(plain);
    ASSERT_EQ(plain.species.size(), 3u);
    EXPECT_EQ(plain.species[1].number, 2);
    EXPECT_EQ(plain.species[1].line, 3);
    // Tokens keep the spelling of the file, so HtShape stays 1.0 and is not shortened to 1; the
    // numbers are in `values`.
    EXPECT_EQ(Tokens(plain.species[1]),
              (std::vector<std::string>{"140", "76", "3000", "1.0", "180", "1000", "2300", "5", "4", "1", "3", "0.5",
                                        "0.025", "80", "0.25", "BOP"}));
    EXPECT_EQ(plain.species[1].values[kSeedZoneInf], 80);
    EXPECT_EQ(plain.species[1].values[kLightClass], 5);
    EXPECT_EQ(plain.species[2].values[kHtShape], 0.5);

    // Columns in another order, rows in another order, blanks, quotes, comments.
    const std::string reordered =
        "# a comment\n"
        "  # an indented comment\n"
        "\n"
        "SpecCode,AgeMax,DbhMax,HtMax,HtShape,GrowthRate,DegdMin,DegdMax,LightClass,DroughtTol,NutriClass,CrownForm,"
        "Seeds,RegenScale,SeedZoneInf,StressMortProb,species\n"
        "EPB,200,60,2500,0.5,130,600,2200,2,3,3,4,0,0.025,100,0.3,White_spruce\n"
        " BOJ , 300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,\"Yellow_birch\"\n"
        "\"BOP\",140,76,3000,1.0,180,1000,2300,5,4,1,3,0.5,0.025,80,0.25, White_birch\t\n";
    // Each form must give the same three species. The first cuts the line feed off a line and puts
    // CR LF in its place, but keeps the last row as it is, so both line ends occur in one file.
    const struct {
        const char* form;
        std::string text;
    } forms[] = {
        {"byte-order mark and CR LF", "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) + "\r\n" +
                                          kRows[0].substr(0, kRows[0].size() - 1) + "\r\n" +
                                          kRows[1].substr(0, kRows[1].size() - 1) + "\r\n" + kRows[2]},
        {"no line end at the end", kLibrary.substr(0, kLibrary.size() - 1)},
        {"French names in ISO 8859-1", WithCell(0, 0, "Bouleau_jaune")},
        {"reordered, blanks, quotes, comments", reordered},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const SpeciesLibrary lib = ReadSpeciesLibrary(f.text);
        EXPECT_TRUE(lib.messages.empty()) << AllMessages(lib);
        ASSERT_EQ(lib.species.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            // The species come back in catalogue order whatever the order of the rows:
            // White_spruce is the first row of the reordered text and must still be species 3.
            EXPECT_EQ(lib.species[k].number, k + 1);
            EXPECT_EQ(Tokens(lib.species[k]), Tokens(plain.species[k]));
        }
    }

    // A French name is found in either encoding, and by its English name.
    const std::string accented = kHeader + "Bouleau_jaune,300,60,2500,1.0,170,1100,2500,3,3,2,1,1.0,0.025,100,0.3,BOJ\n";
    // A library of one species is complete, since catalogue species 1 alone leaves no gap.
    SpeciesLibrary lib = ReadSpeciesLibrary(accented);
    // Find returns a pointer to the entry inside the library, not to a copy, so the addresses can
    // be compared.
    EXPECT_EQ(lib.Find("Yellow_birch"), &lib.species[0]);
    EXPECT_EQ(lib.Find("Bouleau_jaune"), &lib.species[0]);
    // White_birch is in the catalogue but not in this library, and Find gives null for it.
    EXPECT_EQ(lib.Find("White_birch"), nullptr);
}

TEST(SpeciesLibrary, WritesWhatItReads)
{
    // Column 16 is SpecCode. The raw cell stands for the code E,"B, which has exactly the 4
    // characters allowed and holds both characters that force quoting.
    const SpeciesLibrary lib = ReadSpeciesLibrary(WithCell(2, 16, "\"E,\"\"B\""));
    ASSERT_TRUE(lib.messages.empty()) << AllMessages(lib);
    const std::string english = WriteSpeciesLibrary(lib.species, 1, "first line\nsecond line");
    // The two comment lines take 13 and 14 characters with their line feeds, so character 28 is
    // the first letter of the header. Each line of the note must get its own #.
    EXPECT_EQ(english.substr(0, 28), "# first line\n# second line\ns");
    EXPECT_NE(english.find("White_spruce,200,60,2500,0.5,130,600,2200,2,3,3,4,0,0.025,100,0.3,\"E,\"\"B\"\n"),
              std::string::npos)
        << english;
    // The languages differ in the species names written, English for 1 and French for 2; reading
    // either back must give the same tokens.
    for (const int lang : {1, 2}) {
        SCOPED_TRACE(lang);
        const SpeciesLibrary again = ReadSpeciesLibrary(WriteSpeciesLibrary(lib.species, lang, ""));
        EXPECT_TRUE(again.messages.empty()) << AllMessages(again);
        ASSERT_EQ(again.species.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Tokens(again.species[k]), Tokens(lib.species[k]));
    }
    // The leading line feed makes sure that the name opens a row, not merely that it occurs
    // somewhere.
    EXPECT_NE(WriteSpeciesLibrary(lib.species, 2, "").find("\nBouleau_blanc,"), std::string::npos);
}

TEST(SpeciesLibrary, NamesLineColumnAndTokenOfEachError)
{
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* column;
        const char* message;
    };
    // The header without its line feed, so that a further column can be added at its end.
    const std::string header2 = kHeader.substr(0, kHeader.size() - 1);
    const Case cases[] = {
        {"unknown column", "# c\n" + kHeader.substr(0, 8) + "AgeMx" + kHeader.substr(14) + kRows[0], 2, "",
         "the header names an unknown column 'AgeMx'; did you mean AgeMax?"},
        {"column twice", header2 + ",AgeMax\n", 1, "AgeMax", "the header names the column AgeMax twice"},
        {"missing columns", "species,AgeMax\n", 1, "", "the header lacks the column(s) DbhMax, HtMax, HtShape"},
        {"no header", "# only a comment\n\n", 0, "", "the file must begin with a header line"},
        {"too few cells", kHeader + "Yellow_birch,300\n", 2, "",
         "the row must have a cell for each of the 17 columns of the header, found 2 cells"},
        {"unclosed quote", kHeader + "\"Yellow_birch,300\n", 2, "", "a quoted cell must be closed on its own line"},
        {"text after a quote", kHeader + "\"Yellow\"_birch,300\n", 2, "",
         "a quoted cell must be followed by a comma or the end of the line"},
        {"unknown species", WithCell(1, 0, "sugar_maple"), 3, "species",
         "species must be a name of the species catalogue, found 'sugar_maple'; did you mean Sugar_maple?"},
        {"species code for a name", WithCell(1, 0, "ERS"), 3, "species", "did you mean Sugar_maple?"},
        {"far from every name", WithCell(1, 0, "Quercus"), 3, "species",
         "species must be a name of the species catalogue, found 'Quercus'\n"},
        {"species twice", WithCell(1, 0, "Bouleau_jaune"), 3, "species",
         "species Bouleau_jaune is given twice, on line 2 and on this line"},
        {"gap", kHeader + kRows[0] + kRows[2], 0, "species",
         "the species must be catalogue species 1 to 3 without a gap (the species lines of a record follow the "
         "catalogue), missing 2 (White_birch)"},
        {"gaps by runs", kHeader + kRows[0] + Renamed(1, "Red_spruce") + Renamed(2, "40"),
         0, "species",
         "missing 2 (White_birch), 3 (White_spruce), 5 (Mountain_maple) to 39\n"},
        {"beyond the catalogue: a number", WithCell(2, 0, "50"), 4, "species", "found '50'"},
        {"not a number", WithCell(1, 2, "7O"), 3, "DbhMax", "DbhMax must be a decimal number, found '7O'"},
        {"an integer as a real", WithCell(1, 8, "3.0"), 3, "LightClass", "LightClass must be a whole number, found '3.0'"},
        {"empty cell", WithCell(1, 1, ""), 3, "AgeMax", "AgeMax must be a decimal number, found ''"},
        {"outside the limits", WithCell(1, 2, "2"), 3, "DbhMax",
         "White_birch: DbhMax must be a diameter from 3 to 1000 cm, found '2'"},
        {"code too long", WithCell(1, 16, "BOPXX"), 3, "SpecCode",
         "SpecCode must be a code of 1 to 4 characters without blanks, found 'BOPXX'"},
        {"code with a blank", WithCell(1, 16, "\"B P\""), 3, "SpecCode", "found 'B P'"},
        {"degree-days reversed", WithCell(1, 7, "1000"), 3, "DegdMax",
         "DegdMax must be a number of degree-days at least 1 above DegdMin and at most 100000, found '1000'"},
        {"height curve below 0", WithCell(1, 4, "2.5"), 3, "HtShape",
         "White_birch: the height curve must stay above 0 m up to DbhMax, found a height of -12.945 m at 76 cm"},
        {"negative Seeds beyond species 1", WithCell(1, 12, "-1"), 3, "Seeds",
         "Seeds must be a number from 0 to 1000000 (only species 1 may be negative), found '-1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpeciesLibrary lib = ReadSpeciesLibrary(c.text);
        // Must stop the test on failure, since front() of an empty list is undefined.
        ASSERT_TRUE(lib.HasErrors()) << AllMessages(lib);
        const LibraryMessage& m = lib.messages.front();
        EXPECT_TRUE(m.error);
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.column, c.column);
        // The line feed added here lets an expected text that ends in one match only at the end of
        // the message. This is how the entry for Quercus proves that no suggestion follows when no
        // name is near.
        EXPECT_NE((m.text + "\n").find(c.message), std::string::npos) << m.text;
    }
    // The console line names the file, the line and the column.
    const SpeciesLibrary lib = ReadSpeciesLibrary(WithCell(1, 2, "2"));
    EXPECT_EQ(LibraryMessageLine("lib.csv", lib.messages.at(0)),
              "Error in species library lib.csv, line 3, column DbhMax: White_birch: DbhMax must be a diameter from 3 "
              "to 1000 cm, found '2'");
}

TEST(SpeciesLibrary, WarnsOfValuesOutsideThePlausibleRange)
{
    // Negative Seeds on species 1 is the all-available switch, no warning; every example value
    // lies within its range (the range of the small library: Seeds 0 to 1, BOP's SeedZoneInf 80).
    EXPECT_TRUE(ReadSpeciesLibrary(WithCell(0, 12, "-1")).messages.empty());

    // 300 cm is within the limits of 3 to 1000 but beyond the plausible 120, so the library stays
    // usable and only a warning is given.
    const SpeciesLibrary lib = ReadSpeciesLibrary(WithCell(1, 2, "300"));
    EXPECT_FALSE(lib.HasErrors());
    ASSERT_EQ(lib.messages.size(), 1u) << AllMessages(lib);
    EXPECT_EQ(LibraryMessageLine("lib.csv", lib.messages[0]),
              "Warning in species library lib.csv, line 3, column DbhMax: White_birch: DbhMax 300 cm is outside the "
              "plausible range 4 to 120 cm (the values of the 37 species of examples/southern_quebec.run)");

    // Column 15 is StressMortProb. Even a value above 1 is only warned of here, although the
    // message calls it a probability.
    const SpeciesLibrary prob = ReadSpeciesLibrary(WithCell(2, 15, "1.5"));
    ASSERT_EQ(prob.messages.size(), 1u) << AllMessages(prob);
    EXPECT_FALSE(prob.messages[0].error);
    EXPECT_NE(prob.messages[0].text.find("White_spruce: StressMortProb 1.5 1/year is outside the plausible range 0 to "
                                         "1 1/year (a probability"),
              std::string::npos)
        << prob.messages[0].text;
}

// Puts one value at a time into two inputs, a line of the run file's record and a cell of the
// library, and expects the same verdict from both readers. A limit changed in one reader alone
// fails here.
TEST(SpeciesLibrary, RefusesWhatTheRunFileReaderRefuses)
{
    // Parameter, value, refused: on species 2 (White_birch, BOP: DegdMin 1000, DbhMax 76,
    // HtMax 3000) of the small record, the run file's reader in a bare-ground copy and the
    // library must agree.
    struct Case {
        // Index of the parameter, counted from AgeMax as 0; it gives the position in both inputs
        // as well as the name.
        int p;
        const char* value;
        bool refused;
    };
    // Values are taken close to both sides of a limit where there is one: DbhMax 2.99 is refused
    // and 3 accepted. DegdMin and DegdMax limit each other, so with DegdMax at 2300 a DegdMin of
    // 2299 passes and 2300 does not. LightClass 2.0 is refused for its form, as a whole number
    // must be written without a point.
    const Case cases[] = {
        {kAgeMax, "0", true},          {kAgeMax, "0.001", false},      {kDbhMax, "2.99", true},
        {kDbhMax, "3", false},         {kDbhMax, "1000", false},       {kDbhMax, "1000.1", true},
        {kHtMax, "137", true},         {kHtMax, "137.5", false},       {kHtMax, "20000", false},
        {kHtMax, "20001", true},       {kHtShape, "-0.1", true},       {kHtShape, "0", false},
        {kHtShape, "2", false},        {kHtShape, "2.5", true},        {kGrowthRate, "-1", true},
        {kGrowthRate, "500", false},   {kGrowthRate, "501", true},     {kDegdMin, "-1", true},
        {kDegdMin, "0", false},        {kDegdMin, "2299", false},      {kDegdMin, "2300", true},
        {kDegdMax, "1000", true},      {kDegdMax, "1001", false},      {kDegdMax, "100000", false},
        {kDegdMax, "100001", true},    {kLightClass, "0", true},       {kLightClass, "1", false},
        {kLightClass, "5", false},     {kLightClass, "6", true},       {kLightClass, "2.0", true},
        {kDroughtTol, "0", true},      {kDroughtTol, "1", false},      {kDroughtTol, "1000", false},
        {kNutriClass, "0", true},      {kNutriClass, "3", false},      {kNutriClass, "4", true},
        {kCrownForm, "0", true},       {kCrownForm, "4", false},       {kCrownForm, "5", true},
        {kSeeds, "-0.5", true},        {kSeeds, "1000000", false},     {kSeeds, "1000001", true},
        {kRegenScale, "-0.1", true},   {kRegenScale, "0", false},      {kRegenScale, "1e9", false},
        {kSeedZoneInf, "-1", true},    {kSeedZoneInf, "1000000", false}, {kSeedZoneInf, "1000001", true},
        {kStressMortProb, "-5", false}, {kStressMortProb, "7", false}, {kStressMortProb, "nan", true},
        {kSpecCode, "ABCD", false},    {kSpecCode, "ABCDE", true},
    };
    // Bare ground (initmode 0): the reader stops after the species, whatever the tree lines hold.
    const std::string bare = ReplaceToken(SmallRecord(), 2, 3, "0");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kSpeciesParameters[c.p].name) + " " + c.value);
        ReadOutcome run = ReadRecords(ReplaceToken(bare, 12, c.p + 3, c.value));
        EXPECT_EQ(run.inputError && run.line == 12, c.refused) << run.sentence;
        const SpeciesLibrary lib = ReadSpeciesLibrary(WithCell(1, c.p + 1, c.value));
        // Warnings do not count: StressMortProb 7 is implausible but accepted by both readers.
        EXPECT_EQ(lib.HasErrors(), c.refused) << AllMessages(lib);
        // DegdMin too close to DegdMax is reported at DegdMax, as the run file does.
        if (c.refused && c.p != kDegdMin && !lib.messages.empty()) {
            EXPECT_EQ(lib.messages[0].column, kSpeciesParameters[c.p].name);
        }
    }
}
