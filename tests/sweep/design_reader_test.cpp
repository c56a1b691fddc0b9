// The design reader: the names a column may take, one table of bad designs with the message,
// line and column each gets, and the problem file and sample matrix as a design's input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "taxon_library/taxon_parameters.h"
#include "sweep/design.h"
#include "sweep/sweep_parameters.h"

namespace {

// Joins the messages in their console form, one to a line, for the output of a failed check; a
// design without messages gives an empty string.
std::string Messages(const Design& d)
{
    std::string all;
    for (const DesignMessage& m : d.messages) all += DesignMessageLine(d.file, m) + "\n";
    return all;
}

}  // namespace

TEST(DesignReader, ResolvesSpeciesSiteAndClimateColumns)
{
    // English and French names (the French in UTF-8 and ISO 8859-1), comments, blanks, CR LF.
    const std::string text =
        "\xEF\xBB\xBF# two parameter sets\r\n"
        "row, Sugar_maple.GrowthRate,Erable_rouge.DegdMax,Bouleau_blanc.LightClass,site.FieldCap,"
        "climate.warming,climate.trend_from_year,Erable_\xE0_\xE9pis.Seeds\r\n"
        "\r\n"
        "low,150,3000,4,20,0,1,0.5\r\n"
        "high, 190 ,3500,5,30.5,3.0,50,1e-1\r\n";
    const Design d = ReadDesignCsv("d.csv", text);
    ASSERT_FALSE(d.HasErrors()) << Messages(d);
    // Stricter than the check before it: warnings are excluded too, so the values above must also
    // lie within the plausible ranges.
    EXPECT_TRUE(d.messages.empty()) << Messages(d);
    // The header has eight cells, but `row` names the rows and is not a column of the design.
    ASSERT_EQ(d.columns.size(), 7u);
    // What each column must resolve to, in header order: the species by catalogue number, so that
    // Bouleau_blanc is 2 as White_birch would be, and the parameter by its index within its own
    // target's list. The two climate columns thus have indices 0 and 2.
    const struct {
        DesignTarget target;
        int species;
        int parameter;
    } want[] = {{DesignTarget::species, 8, kGrowthRate}, {DesignTarget::species, 7, kDegdMax},
                {DesignTarget::species, 2, kLightClass}, {DesignTarget::site, 0, SiteParameterIndex("FieldCap")},
                {DesignTarget::climate, 0, 0},           {DesignTarget::climate, 0, 2},
                {DesignTarget::species, 5, kSeeds}};
    for (size_t c = 0; c < 7; ++c) {
        SCOPED_TRACE(d.columns[c].name);
        EXPECT_EQ(d.columns[c].target, want[c].target);
        // The species number is compared only where the column has a species; the 0 of the other
        // entries is a filler.
        if (want[c].target == DesignTarget::species) {
            EXPECT_EQ(d.columns[c].species, want[c].species);
        }
        EXPECT_EQ(d.columns[c].parameter, want[c].parameter);
    }
    EXPECT_EQ(d.rowNames, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(d.rowLines, (std::vector<int>{4, 5}));
    // The cell ` 190 ` loses its blanks but otherwise stays as text; the numbers are held
    // separately in `values`, where 1e-1 becomes 0.1.
    EXPECT_EQ(d.tokens[1][0], "190");
    EXPECT_EQ(d.values[1], (std::vector<double>{190, 3500, 5, 30.5, 3, 50, 0.1}));

    // Without a row column the rows are numbered.
    const Design plain = ReadDesignCsv("p.csv", "site.SoilFert\n2\n3\n");
    EXPECT_FALSE(plain.HasErrors()) << Messages(plain);
    // Numbering starts at 1 with the first data row, not with the line of the file, which would be
    // 2 here.
    EXPECT_EQ(plain.rowNames, (std::vector<std::string>{"1", "2"}));
}

TEST(DesignReader, RefusesBadDesignsNamingLineAndColumn)
{
    const struct {
        const char* text;
        bool error;  // false: a warning only
        int line;
        const char* column;
        const char* says;
    } cases[] = {
        {"sugar_maple.GrowthRate\n150\n", true, 1, "sugar_maple.GrowthRate",
         "unknown species 'sugar_maple' in column 'sugar_maple.GrowthRate'; did you mean Sugar_maple.GrowthRate?"},
        {"ERS.GrowthRate\n150\n", true, 1, "ERS.GrowthRate", "did you mean Sugar_maple.GrowthRate?"},
        {"Sugar_maple.Growthrate\n150\n", true, 1, "Sugar_maple.Growthrate",
         "unknown species parameter 'Growthrate' in column 'Sugar_maple.Growthrate'; did you mean "
         "Sugar_maple.GrowthRate?"},
        {"site.FieldCapp\n20\n", true, 1, "site.FieldCapp", "did you mean site.FieldCap?"},
        {"sit.FieldCap\n20\n", true, 1, "sit.FieldCap", "did you mean site.FieldCap?"},
        {"climate.warmin\n2\n", true, 1, "climate.warmin", "did you mean climate.warming?"},
        {"FieldCap\n20\n", true, 1, "FieldCap",
         "must be named Species.Parameter, site.Parameter or climate.Parameter; did you mean site.FieldCap?"},
        {"GrowthRate\n150\n", true, 1, "GrowthRate", "a species parameter is named after its species, as in Sugar_maple.GrowthRate"},
        {"Sugar_maple.SpecCode\nERS\n", true, 1, "Sugar_maple.SpecCode", "not a number a design can vary"},
        {"Sugar_maple.GrowthRate,Erable_\xC3\xA0_sucre.GrowthRate\n100,120\n", true, 1,
         "Erable_\xC3\xA0_sucre.GrowthRate", "names the same parameter as the column Sugar_maple.GrowthRate"},
        {"site.FieldCap,site.FieldCap\n1,2\n", true, 1, "site.FieldCap", "names the same parameter"},
        {"row,row,site.FieldCap\n", true, 1, "row", "names the column row twice"},
        {"site.FieldCap\n", true, 0, "", "the design holds no row"},
        {"# nothing\n\n", true, 0, "", "must begin with a header line"},
        {"row\na\n", true, 0, "", "the design names no parameter"},
        {"site.FieldCap,site.SoilFert\n20,2\n20\n", true, 3, "",
         "must have a cell for each of the 2 columns of the header, found 1 cells"},
        {"row,site.FieldCap\na,20\na,21\n", true, 3, "row", "the row name a is given twice, on line 2 and on this line"},
        {"row,site.FieldCap\n,20\n", true, 2, "row", "must not be empty"},
        {"site.FieldCap\n\"20\n", true, 2, "", "a quoted cell must be closed"},
        // Values the model cannot run (errors) and outside the plausible range (warnings).
        {"Sugar_maple.GrowthRate\n150\n600\n", true, 3, "Sugar_maple.GrowthRate",
         "Sugar_maple: GrowthRate must be a number from 0 to 500, found '600'"},
        {"Sugar_maple.GrowthRate\n300\n", false, 2, "Sugar_maple.GrowthRate",
         "Sugar_maple: GrowthRate 300 cm/year is outside the plausible range 80 to 220 cm/year"},
        {"Sugar_maple.GrowthRate\nfast\n", true, 2, "Sugar_maple.GrowthRate",
         "GrowthRate must be a decimal number, found 'fast'"},
        {"Sugar_maple.LightClass\n2.5\n", true, 2, "Sugar_maple.LightClass", "LightClass must be a whole number"},
        {"Sugar_maple.DegdMin,Sugar_maple.DegdMax\n2000,1500\n", true, 2, "Sugar_maple.DegdMax",
         "at least 1 above DegdMin"},
        {"Sugar_maple.Seeds\n-1\n", true, 2, "Sugar_maple.Seeds", "only species 1 may be negative"},
        {"site.FieldCap\n2000\n", true, 2, "site.FieldCap", "FieldCap must be a depth of water from 0 to 1000 cm"},
        {"site.Latitude\n50.5\n", true, 2, "site.Latitude", "up to but excluding 50.5 degrees"},
        {"site.outint\n0\n", true, 2, "site.outint", "outint must be a whole number of 1 or more"},
        {"climate.trend_from_year\n0\n", true, 2, "climate.trend_from_year", "from 1 to 1000000000"},
        {"climate.warming\nnan\n", true, 2, "climate.warming", "warming must be a decimal number, found 'nan'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Design d = ReadDesignCsv("bad.csv", c.text);
        // Also covers the entry with GrowthRate 300: it lies within the limit of 500 but above the
        // plausible 220, so the design must give a message and still count as free of errors.
        EXPECT_EQ(d.HasErrors(), c.error) << Messages(d);
        bool found = false;
        for (const DesignMessage& m : d.messages) {
            // A design may give several messages, so those without the expected words are passed
            // over. Severity, line and column are checked on the matching ones.
            if (m.text.find(c.says) == std::string::npos) continue;
            found = true;
            EXPECT_EQ(m.error, c.error);
            EXPECT_EQ(m.line, c.line);
            EXPECT_EQ(m.column, c.column);
        }
        // Without this flag a design whose message had changed its wording would pass, as none of
        // the checks in the loop would run.
        EXPECT_TRUE(found) << Messages(d);
    }
    // Every finding is given, not only the first.
    const Design many = ReadDesignCsv("many.csv", "Sugar_maple.GrowthRate,site.FieldCap\n600,20\n150,-1\n");
    ASSERT_EQ(many.messages.size(), 2u) << Messages(many);
    // The full console line, so its order is fixed here: severity, file, line, column, then the
    // text.
    EXPECT_EQ(DesignMessageLine("many.csv", many.messages[1]),
              "Error in design many.csv, line 3, column site.FieldCap: FieldCap must be a depth of water from 0 to "
              "1000 cm, found '-1'");
}

// The problem file gives names and bounds, and the matrix gives bare numbers whose columns take
// their meaning from the order of those names. Both halves are tested together because
// DesignFromMatrix needs the bounds read first.
TEST(DesignReader, ReadsProblemFilesInEveryFormAndTheirSampleMatrix)
{
    // One problem in three notations: plain lines split by blanks, commas or tabs, JSON, and a
    // Python dictionary with single quotes and trailing commas. The extra field group1 and the
    // null groups must be accepted without a message.
    const std::string forms[] = {
        "# name lower upper\nSugar_maple.GrowthRate 100 200\nsite.FieldCap,10,30\nSugar_maple.LightClass\t1\t5 group1\n",
        "{\"num_vars\": 3, \"names\": [\"Sugar_maple.GrowthRate\", \"site.FieldCap\", \"Sugar_maple.LightClass\"],\n"
        " \"bounds\": [[100, 200], [10.0, 30], [1, 5]], \"groups\": null}\n",
        "{'num_vars': 3,\n 'names': ['Sugar_maple.GrowthRate', 'site.FieldCap', 'Sugar_maple.LightClass'],\n"
        " 'bounds': [[100.0, 200.0], [10.0, 30.0], [1.0, 5.0],],}\n",
    };
    for (const std::string& text : forms) {
        SCOPED_TRACE(text);
        const DesignBounds b = ReadProblemFile("problem", text);
        // The streamed text is evaluated only when the assertion fails, and then messages[0]
        // exists.
        ASSERT_TRUE(b.messages.empty()) << b.messages[0].text;
        // The order of the names must be kept as given, since the columns of a matrix are matched
        // to it by position.
        EXPECT_EQ(b.names, (std::vector<std::string>{"Sugar_maple.GrowthRate", "site.FieldCap", "Sugar_maple.LightClass"}));
        EXPECT_EQ(b.lower, (std::vector<double>{100, 10, 1}));
        EXPECT_EQ(b.upper, (std::vector<double>{200, 30, 5}));
    }

    const struct {
        const char* text;
        int line;
        const char* says;
    } bad[] = {
        {"a 1\n", 1, "must give its name, lower and upper bound, found 2 field(s)"},
        {"a 1 x\n", 1, "must be a decimal number, found 'x'"},
        {"a 2 1\n", 1, "the lower bound of a must be below its upper bound, found 2 and 1"},
        {"# none\n", 0, "the problem names no factor"},
        {"{\"num_vars\": 2, \"names\": [\"a\"], \"bounds\": [[0, 1]]}", 1, "num_vars must be the number of names, 1"},
        {"{\"names\": [\"a\", \"b\"], \"bounds\": [[0, 1]]}", 1, "the problem gives 2 names but 1 bounds"},
        {"{\"names\": [\"a\"],\n \"bounds\": [[0, 1, 2]]}", 2, "must be a list of two numbers"},
        {"{\"bounds\": [[0, 1]]}", 1, "must hold 'names'"},
        {"{\"names\": [\"a\"], \"bounds\": [[0, 1]]", 1, "the file ends inside the object"},
        {"{\"names\": [\"a\"] \"bounds\": []}", 1, "expected ',' or '}'"},
        {"{\"names\": [\"a],\n \"bounds\": []}", 1, "must be closed on its line"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        const DesignBounds b = ReadProblemFile("problem", c.text);
        // The checks below look at the first message alone, so the expected one has to come first,
        // and the list must not be empty.
        ASSERT_FALSE(b.messages.empty());
        EXPECT_NE(b.messages[0].text.find(c.says), std::string::npos) << b.messages[0].text;
        EXPECT_EQ(b.messages[0].line, c.line);
    }

    // The matrix as numpy writes it; the whole numbers of an integer parameter in any form.
    const DesignBounds b = ReadProblemFile("problem", forms[0]);
    // The columns are GrowthRate, FieldCap and LightClass, in the order of the problem. The
    // exponent form of 3 must pass for the whole-number LightClass, and blanks and tabs may be
    // mixed as separators.
    const Design d = DesignFromMatrix(b, "samples.txt",
                                      "1.500000000000000000e+02 2.000000000000000000e+01 3.000000000000000000e+00\n"
                                      "# a comment\n\n"
                                      "  175.5\t25 5\n");
    ASSERT_FALSE(d.HasErrors()) << Messages(d);
    EXPECT_EQ(d.rowLines, (std::vector<int>{1, 4}));
    EXPECT_EQ(d.values[0], (std::vector<double>{150, 20, 3}));
    EXPECT_EQ(d.values[1], (std::vector<double>{175.5, 25, 5}));
    // One fault on each line: two numbers for three factors, a LightClass of 2.5, which is not
    // whole, and a FieldCap of 2000, above its limit of 1000. Three messages show that a bad line
    // does not end the reading.
    const Design badMatrix = DesignFromMatrix(b, "samples.txt", "150 20\n150 20 2.5\n150 2000 3\n");
    ASSERT_EQ(badMatrix.messages.size(), 3u) << Messages(badMatrix);
    EXPECT_EQ(badMatrix.messages[0].line, 1);
    EXPECT_NE(badMatrix.messages[0].text.find("a number for each of the 3 factors"), std::string::npos);
    // The matrix has no header, so the column named in a message comes from the problem's names.
    EXPECT_EQ(badMatrix.messages[1].column, "Sugar_maple.LightClass");
    EXPECT_EQ(badMatrix.messages[2].column, "site.FieldCap");
    EXPECT_EQ(badMatrix.messages[2].line, 3);
}
