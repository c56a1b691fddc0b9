// The run-file reader: the echoes of a small record, the values derived while reading, the
// seed shares, the end of a run, and the rejection of every malformed or out-of-range token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/small_record.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The mode and site lines of the small record, the same in Echo.txt and Print.txt.
const std::string kSiteBlock =
    "\n "
    "\n Aire d'observation: Small_stand"
    "\n     Plot number 7"
    "     Plot ID 305"
    "\n "
    "\n      Latitude   45.2"
    "        Longitude  -71.9"
    "        Elevation   240.0"
    " m"
    "\n      Solar angle    0.79"
    " rad"
    "        Direct Diffuse (prop)   0.60  0.40"
    "\n      Soil fertility (kg/plot size/year)   100.00"
    "        FieldCap, WiltPoint (cm)   25.00   8.00";

const std::string kTableHeader =
    "\nSpecies code age    dbh    ht       g          gdds       light drout nutri Crown form seeds StressMortProb  SeedZoneInf"
    "\n-------+----+----+------+-------+--------+---------------+-----+-----+-----+----------+-----+--------------+-------------+";

const std::string kEchoOfSmallRecord =
    "\n     QUARN is in independent-plot mode"
    "\n          Plot area:    450.0"
    " sq. m" +
    kSiteBlock +
    "\n "
    "\n      Number of plots or cells     1"
    "\n      Output samples are  0.045"
    "-ha aggregates"
    "\n "
    "\n"
    "\n      Number locally available 2"
    "\n"
    "\n         Spec" +
    kTableHeader +
    "\n  BOJ   1   300   60.0  2500.0   170.0   1100.0  2500.0   3     3     2        1      6.67        0.300        100"
    "\n  BOP   2   140   76.0  3000.0   180.0   1000.0  2300.0   5     4     1        3      2.67        0.250         80"
    "\n Simulation initiated with data from unit 9";

const std::string kPrintOfSmallRecord =
    "\n     QUARN is in independent-plot mode"
    "\n          Plot area:    450.0"
    " sq. m"
    "\n nmax 450,nmax" +
    kSiteBlock +
    "\n "
    "\n     Number of plots or cells     1"
    "\n     Output samples are  0.045"
    "-ha aggregates"
    "\n "
    "\n"
    "\n     Number locally available 2"
    "\n"
    "\n        Spec" +
    kTableHeader +
    "\n  BOJ     1   300   60.0  2500.0   170.0   1100.0  2500.0   3     3     2        1      6.67        0.300        100"
    "\n  BOP     2   140   76.0  3000.0   180.0   1000.0  2300.0   5     4     1        3      2.67        0.250         80"
    "\n Simulation initiated with data from unit 9";

}  // namespace

TEST(RunFileReader, EchoesTheSmallRecordExactly)
{
    ReadOutcome r = ReadRecords(SmallRecord());
    ASSERT_FALSE(r.inputError) << r.sentence;
    ASSERT_FALSE(r.runFailure) << r.failure;
    ModelState& st = r.st();
    // The reader's part of the reports; the year-0 canopy and stand table follow it.
    EXPECT_EQ(FileText(Reports(st).EchoFile).substr(0, kEchoOfSmallRecord.size()), kEchoOfSmallRecord);
    EXPECT_EQ(FileText(Reports(st).PrintFile).substr(0, kPrintOfSmallRecord.size()), kPrintOfSmallRecord);
    EXPECT_EQ(FileText(Reports(st).PlotListFile), "Small_stand          7 5 1\n");
    EXPECT_EQ(FileText(Reports(st).PlotNoteFile), "Small_stand 7 1 Small_test_stand\n");
    // Basal area of the five trees: 3.14159 (d/200)^2 summed is 0.4645493 m2 on 400 m2.
    EXPECT_EQ(r.console(), "\n executing          Small_stand          7\n Initial basal area:   11.6");

    EXPECT_EQ(st.stoprun, 0);
    EXPECT_EQ(st.nspec, 3);
    EXPECT_EQ(st.latidx, 15);
    EXPECT_EQ(st.nmax, 450);
    EXPECT_DOUBLE_EQ(st.PlotAreaHa, 0.04);
    EXPECT_DOUBLE_EQ(st.SoilFert, 100);
    EXPECT_NEAR(st.mxs, 10.5, 1e-5);
    EXPECT_EQ(st.lineid, 309);  // the note line's identifier was read last
    EXPECT_EQ(st.TempMean[1], -11.0);
    EXPECT_EQ(st.TempSD[12], 2.5);
    EXPECT_EQ(st.RainMean[1], 8.1);
    EXPECT_EQ(st.RainSD[12], 3.2);
    EXPECT_EQ(st.SpecCode[2], "BOP");
    EXPECT_EQ(st.LightClass[2], 5);
    EXPECT_EQ(st.DroughtTol[2], 4);
    EXPECT_EQ(st.NutriClass[2], 1);
    EXPECT_EQ(st.CrownForm[3], 4);
    EXPECT_EQ(st.RegenScale[1], 0.025);
    EXPECT_DOUBLE_EQ(st.SeedZone10[2], 8);
    EXPECT_EQ(st.ntrees, 5);
    EXPECT_EQ(st.nused, 5);
    EXPECT_EQ(st.TreeID[5], 15);
    EXPECT_EQ(st.TreeCode[4], "EPB");
    EXPECT_EQ(st.dbh[3], 17.7);
    EXPECT_EQ(st.SampleArea, 400);
    EXPECT_EQ(st.PlotNote, "Small_test_stand");
}

TEST(RunFileReader, DerivesTheLatitudeRowAndThePlotSize)
{
    struct LatCase { const char* token; int latidx; };
    const LatCase lats[] = {{"45.2", 15}, {"45.5", 16}, {"30.5", 1}, {"50.4", 20}};
    for (const LatCase& c : lats) {
        SCOPED_TRACE(c.token);
        ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), 3, 2, c.token));
        ASSERT_FALSE(r.inputError) << r.sentence;
        EXPECT_EQ(r.st().latidx, c.latidx);
    }

    // With tan(SolarAngle) = 1 (to 6 decimals) and ShadowHt 30: CellCount 4.5, AggArea 450.
    struct SizeCase { const char* itrans; const char* ShadowHt; int nmax; const char* modeLines; const char* sample; };
    const SizeCase sizes[] = {
        {"0", "30", 450, "\n     QUARN is in independent-plot mode\n          Plot area:    450.0 sq. m", " 0.045"},
        {"1", "30", 100,
         "\n QUARN is in interactive-transect mode\n Aggregate area    450.0 sq. m.  (4 cells)"
         "\n Vertical step size thru leaf profile: 10.5 m",
         " 0.010"},
        // AggArea 10000.5: the largest plot the tables hold.
        {"0", "985.05", 10000, "\n     QUARN is in independent-plot mode\n          Plot area:  10000.5 sq. m", " 1.000"},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.ShadowHt);
        ReadOutcome r = ReadRecords(ReplaceToken(ReplaceToken(SmallRecord(), 2, 2, c.itrans), 4, 5, c.ShadowHt));
        ASSERT_FALSE(r.inputError) << r.sentence;
        ModelState& st = r.st();
        EXPECT_EQ(st.stoprun, 0);
        EXPECT_EQ(st.nmax, c.nmax);
        const std::string echo = FileText(Reports(st).EchoFile);
        EXPECT_TRUE(StartsWith(echo, c.modeLines + std::string("\n "))) << echo;
        EXPECT_TRUE(Contains(echo, std::string("\n      Output samples are ") + c.sample + "-ha aggregates")) << echo;
        EXPECT_TRUE(StartsWith(FileText(Reports(st).PrintFile), c.modeLines));
    }
}

TEST(RunFileReader, StopsAPlotTooLargeForTheTablesAfterItsModeLines)
{
    struct Case { const char* ShadowHt; const char* nmaxLine; };
    const Case cases[] = {
        {"985.15", "\n nmax 10001,nmax"},      // AggArea 10001.5
        {"1985", "\n nmax 20000,nmax"},        // AggArea 20000.0
        {"1e9", "\n nmax 2147483647,nmax"},  // beyond the integers: the count saturates
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ShadowHt);
        ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), 4, 5, c.ShadowHt));
        ASSERT_FALSE(r.inputError) << r.sentence;
        ModelState& st = r.st();
        EXPECT_EQ(st.stoprun, 1);
        const std::string echo = FileText(Reports(st).EchoFile);
        const std::string print = FileText(Reports(st).PrintFile);
        const std::string stop = "\n QUARN is out-of-bounds. Redimension and restart";
        ASSERT_GE(echo.size(), stop.size());
        EXPECT_EQ(echo.substr(echo.size() - stop.size()), stop);
        EXPECT_TRUE(StartsWith(echo, "\n     QUARN is in independent-plot mode\n          Plot area:"));
        EXPECT_FALSE(Contains(print, "out-of-bounds"));
        EXPECT_EQ(print.substr(print.size() - std::string(c.nmaxLine).size()), c.nmaxLine);
        EXPECT_EQ(FileText(Reports(st).PlotListFile), "Small_stand          7 5 1\n");
        EXPECT_EQ(r.console(), "");
        EXPECT_EQ(st.ntrees, 0);
    }
}

// Counts derived from reals beyond 32 bits are shown as 2147483647: the transect's cell count
// at the lowest sun and the highest shadow, and the profile step of a sun just short of vertical.
TEST(RunFileReader, ShowsCountsBeyondTheIntegersAsTheLargestInteger)
{
    const std::string transect = ReplaceToken(SmallRecord(), 2, 2, "1");
    ReadOutcome low = ReadRecords(ReplaceToken(ReplaceToken(transect, 4, 2, "0.000001"), 4, 5, "1000000000"));
    ASSERT_FALSE(low.inputError) << low.sentence;
    EXPECT_TRUE(Contains(FileText(Reports(low.st()).EchoFile), "  (2147483647 cells)")) << FileText(Reports(low.st()).EchoFile);

    ReadOutcome high = ReadRecords(ReplaceToken(transect, 4, 2, "1.570796326794896"));
    ASSERT_FALSE(high.inputError) << high.sentence;
    EXPECT_TRUE(Contains(FileText(Reports(high.st()).LeafAreaFile), "(mxs= 2147483647\n"));
}

TEST(RunFileReader, RescalesSeedsOverTheSpeciesAvailable)
{
    // As read: Seeds 1, 0.5 and 0 share SeedSum 1.5; EPB (0) stays in the table, unechoed.
    {
        ReadOutcome r = ReadRecords(SmallRecord());
        ModelState& st = r.st();
        EXPECT_DOUBLE_EQ(st.Seeds[1], 10 * 1.0 / 1.5);
        EXPECT_DOUBLE_EQ(st.Seeds[2], 8 * 0.5 / 1.5);
        EXPECT_EQ(st.Seeds[3], 0);
        EXPECT_EQ(st.nspec, 3);
        EXPECT_EQ(st.SpecCode[3], "EPB");
        EXPECT_FALSE(Contains(FileText(Reports(st).EchoFile), "EPB"));
    }
    // A negative first value makes every species available with Seeds 1, the one of 0 too.
    {
        ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), 11, 14, "-1"));
        ASSERT_FALSE(r.inputError) << r.sentence;
        ModelState& st = r.st();
        EXPECT_DOUBLE_EQ(st.Seeds[1], 10 * 1.0 / 3);
        EXPECT_DOUBLE_EQ(st.Seeds[2], 8 * 1.0 / 3);
        EXPECT_DOUBLE_EQ(st.Seeds[3], 10 * 1.0 / 3);
        const std::string echo = FileText(Reports(st).EchoFile);
        EXPECT_TRUE(Contains(echo, "\n      Number locally available 3"));
        EXPECT_TRUE(Contains(echo, "\n  BOJ   1   300   60.0  2500.0   170.0   1100.0  2500.0   3     3     2        1"
                                   "      3.33        0.300        100"));
        EXPECT_TRUE(Contains(echo, "\n  BOP   2   140   76.0  3000.0   180.0   1000.0  2300.0   5     4     1        3"
                                   "      2.67        0.250         80"));
        EXPECT_TRUE(Contains(echo, "\n  EPB   3   200   60.0  2500.0   130.0    600.0  2000.0   2     3     3        4"
                                   "      3.33        0.300        100"));
    }
}

TEST(RunFileReader, BareGroundRecordResetsThePlotAndReadsNoTreeOrNoteLine)
{
    // The small record, then the same site from bare ground (initmode 0, notemode 1) with no tree
    // or note line: the end record follows its species list directly.
    const std::vector<std::string> small = Lines(SmallRecord());
    std::vector<std::string> bare(small.begin(), small.begin() + 14);
    const std::string bareText = ReplaceToken(ReplaceToken(Joined(bare), 1, 1, "Bare"), 2, 3, "0");
    const std::string text = Joined(std::vector<std::string>(small.begin(), small.begin() + 21)) + bareText + "END 0\n";

    ReadOutcome r = ReadRecords(text, 1);
    ASSERT_FALSE(r.inputError) << r.sentence;
    ModelState& st = r.st();
    ASSERT_EQ(st.ntrees, 5);
    // Leftovers of a simulated plot that the next record must not see.
    st.AvailLight[5] = 0.3;
    st.LayerHt[7] = 3;
    st.NutriFact[2] = 0.5;
    st.NatMortFact[3] = 0.1;
    st.StandBiomass = 12;
    st.StandLai = 2;
    st.idum = 5;
    st.iff = 1;
    r.clearConsole();
    const size_t echoBefore = FileText(Reports(st).EchoFile).size();

    r.next();
    EXPECT_EQ(st.stoprun, 0);
    EXPECT_EQ(st.plotname, "Bare");
    EXPECT_EQ(st.ntrees, 0);
    for (int i = 1; i <= kMaxTrees; ++i) {
        if (st.dbh[i] != 0 || st.TreeSpec[i] != 0 || st.TreeID[i] != 0 || st.CrownBase[i] != 0 ||
            st.CrownLength[i] != 0 || st.CrownWidth[i] != 0 || st.nogro[i] != 0 || st.NatMortFact[i] != 0) {
            ADD_FAILURE() << "tree slot " << i << " not reset";
            break;
        }
    }
    for (int k = 1; k <= kLayers; ++k) {
        EXPECT_EQ(st.AvailLight[k], 1.0) << k;
        EXPECT_EQ(st.LayerHt[k], 0) << k;
    }
    EXPECT_EQ(st.NutriFact[1], 1.0);
    EXPECT_EQ(st.NutriFact[2], 1.0);
    EXPECT_EQ(st.NutriFact[3], 1.0);
    EXPECT_EQ(st.StandBiomass, 0);
    EXPECT_EQ(st.StandLai, 0);
    EXPECT_EQ(st.idum, 21942);
    EXPECT_EQ(st.iff, 0);
    // One cell covering the whole plot, and no identifier issued yet.
    EXPECT_EQ(st.ncells, 1);
    EXPECT_EQ(st.cellarea, 400);
    EXPECT_EQ(st.cellsize, 20);
    EXPECT_EQ(st.nused, 0);
    EXPECT_EQ(st.SampleArea, 400);
    const std::string echo = FileText(Reports(st).EchoFile).substr(echoBefore);
    const std::string ending = "\n  BOP   2   140   76.0  3000.0   180.0   1000.0  2300.0   5     4     1        3"
                               "      2.67        0.250         80"
                               "\n"
                               "\n Simulation initiated from bare ground";
    EXPECT_EQ(echo.substr(echo.size() - ending.size()), ending);
    EXPECT_EQ(r.console(), "");  // no "executing" line without trees
    EXPECT_EQ(FileText(Reports(st).PlotNoteFile), "Small_stand 7 1 Small_test_stand\n");

    // The next token is the end record.
    r.next();
    EXPECT_EQ(st.stoprun, 1);
    EXPECT_EQ(r.console(), "\n end of function");
}

TEST(RunFileReader, EndsTheRunAtTheEndRecordOrAtTheEndOfTheFile)
{
    struct Case { const char* text; bool failure; const char* console; };
    const Case cases[] = {
        {"END 0", false, "\n end of function"},
        {"END -3\n", false, "\n end of function"},         // nothing else needs to follow
        {"  \n\t\n ", false, ""},                         // only white space: the run is over
        {"", false, ""},
        {"Small_stand", true, ""},                        // a name alone
        {"Small_stand 7 301 400 0\n302 0 1", true, ""},   // inside the control line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReadOutcome r = ReadRecords(c.text);
        EXPECT_FALSE(r.inputError) << r.sentence;
        EXPECT_EQ(r.runFailure, c.failure);
        if (c.failure) {
            EXPECT_EQ(r.failure, "\n Error in run file: it ends inside the record of plot Small_stand");
        } else {
            EXPECT_EQ(r.st().stoprun, 1);
        }
        EXPECT_EQ(r.console(), c.console);
    }

    // The small record without its note line and end record ends inside the record.
    const std::vector<std::string> lines = Lines(SmallRecord());
    ReadOutcome r = ReadRecords(Joined(std::vector<std::string>(lines.begin(), lines.begin() + 20)));
    EXPECT_TRUE(r.runFailure);
    EXPECT_EQ(r.failure, "\n Error in run file: it ends inside the record of plot Small_stand");
}

// Every checked value of the record, each case a one-token change of the small record: the
// error names the line of the token, and its sentence names the field and shows the token.
TEST(RunFileReader, RejectsEachMalformedOrOutOfRangeToken)
{
    struct Case { int line; int index; const char* token; const char* field; };
    const std::string name27(27, 'N');
    const std::string note40(40, 'n');
    const Case cases[] = {
        // header line
        {1, 1, name27.c_str(), "plotname"},
        {1, 2, "7.5", "plotnum"},
        {1, 2, "x7", "plotnum"},
        {1, 3, "3O1", "lineid"},
        {1, 4, "0", "PlotArea"},
        {1, 4, "-400", "PlotArea"},
        {1, 4, "nan", "PlotArea"},
        {1, 4, "inf", "PlotArea"},
        {1, 4, "0x10", "PlotArea"},
        {1, 4, "1e999", "PlotArea"},
        {1, 4, "400m2", "PlotArea"},
        {1, 4, "0.5", "PlotArea"},
        {1, 4, "1000001", "PlotArea"},
        {1, 5, "2147483648", "header"},
        // control line
        {2, 1, "302.", "lineid"},
        {2, 2, "0x1", "itrans"},
        {2, 3, "one", "initmode"},
        {2, 4, "2147483648", "nyears"},
        {2, 4, "-2147483649", "nyears"},
        {2, 5, "0", "outint"},
        {2, 5, "1.0", "outint"},
        {2, 6, "0", "logint"},
        {2, 7, "+", "notemode"},
        // location, light and soil lines
        {3, 2, "30.4", "Latitude"},  // row 0 of the day-length table
        {3, 2, "50.5", "Latitude"},  // row 21
        {3, 2, "nan", "Latitude"},
        {3, 3, "W71.9", "Longitude"},
        {3, 4, "240m", "Elevation"},
        {4, 2, "0", "SolarAngle"},
        {4, 2, "1.5707963267948966", "SolarAngle"},  // pi/2
        {4, 2, "-0.5", "SolarAngle"},
        {4, 2, "1e-320", "SolarAngle"},     // an aggregate area of inf
        {4, 2, "0.00000099", "SolarAngle"},
        {4, 3, "inf", "DirectProp"},
        {4, 4, "0,4", "DiffuseProp"},
        {4, 5, "-1", "ShadowHt"},
        {4, 5, "1e308", "ShadowHt"},  // a plot area of inf
        {4, 5, "1000000001", "ShadowHt"},
        {5, 2, "x", "FieldCap"},
        {5, 2, "-1", "FieldCap"},
        {5, 2, "1001", "FieldCap"},
        {5, 3, "8..", "WiltPoint"},
        {5, 3, "-0.5", "WiltPoint"},
        {5, 4, "1,5", "SoilFert"},
        {5, 4, "-1", "SoilFert"},
        {5, 4, "1e4", "SoilFert"},
        // climate group
        {6, 1, "-", "lineid"},
        {7, 1, "nan", "TempMean"},
        {7, 1, "1111", "TempMean"},  // a hot month overflows the evapotranspiration
        {7, 12, "-61", "TempMean"},
        {8, 12, "2.5.", "TempSD"},
        {8, 1, "-0.1", "TempSD"},
        {8, 3, "10.5", "TempSD"},
        {9, 1, "e1", "RainMean"},
        {9, 1, "-1", "RainMean"},
        {9, 12, "1e308", "RainMean"},
        {10, 12, "3.2x", "RainSD"},
        {10, 5, "1001", "RainSD"},
        {10, 6, "-3", "RainSD"},
        // first species line, then the second
        {11, 2, "2", "SpecNum"},
        {11, 2, "-998", "SpecNum"},
        {11, 3, "0", "AgeMax"},
        {11, 4, "0", "DbhMax"},
        {11, 4, "2.9", "DbhMax"},
        {11, 4, "1001", "DbhMax"},
        {11, 5, "137", "HtMax"},
        {11, 5, "20001", "HtMax"},
        {11, 6, "one", "HtShape"},
        {11, 6, "-0.1", "HtShape"},
        {11, 6, "11", "HtShape"},
        {11, 7, "-1", "GrowthRate"},
        {11, 7, "501", "GrowthRate"},
        {11, 7, "1e30", "GrowthRate"},
        {11, 8, "abc", "DegdMin"},
        {11, 8, "-1", "DegdMin"},
        {11, 8, "100001", "DegdMin"},
        {11, 9, "1100", "DegdMax"},  // equal to DegdMin
        {11, 9, "1100.5", "DegdMax"},
        {11, 9, "100001", "DegdMax"},
        {11, 10, "0", "LightClass"},
        {11, 10, "6", "LightClass"},
        {11, 10, "3.0", "LightClass"},
        {11, 11, "0", "DroughtTol"},
        {11, 12, "0", "NutriClass"},
        {11, 12, "4", "NutriClass"},
        {11, 13, "0", "CrownForm"},
        {11, 13, "5", "CrownForm"},
        {11, 15, "-0.1", "RegenScale"},
        {11, 14, "1e7", "Seeds"},
        {11, 16, "-1", "SeedZoneInf"},
        {11, 16, "1e7", "SeedZoneInf"},
        {11, 17, "0.3%", "StressMortProb"},
        {11, 18, "BOJAU", "SpecCode"},
        {12, 2, "3", "SpecNum"},
        {12, 14, "-1", "Seeds"},  // only the first line may be negative
        // the closing species line must be well formed, though its values are not checked
        {14, 3, "x", "AgeMax"},
        {14, 18, "ENDED", "SpecCode"},
        // tree lines and the closing tree line
        {15, 1, "308a", "lineid"},
        {15, 2, "11.5", "TreeID"},
        {15, 3, "BOJAU", "TreeCode"},
        {15, 3, "ERS", "TreeCode"},  // no species of the record has this code
        {15, 3, "boj", "TreeCode"},  // codes are compared case by case
        {15, 4, "0", "dbh"},
        {15, 4, "nan", "dbh"},
        {15, 4, "0.09", "dbh"},
        {19, 4, "37.3cm", "dbh"},
        {20, 3, "ENDED", "TreeCode"},
        {20, 4, "-1x", "dbh"},
        // note line
        {21, 1, "x", "lineid"},
        {21, 2, note40.c_str(), "PlotNote"},
    };
    const ReadOutcome valid = ReadRecords(SmallRecord());
    const std::string validEcho = FileText(Reports(*valid.plot->state).EchoFile);
    const std::string validPrint = FileText(Reports(*valid.plot->state).PrintFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.token + "'");
        ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), c.line, c.index, c.token));
        ASSERT_TRUE(r.inputError) << (r.runFailure ? r.failure : "accepted");
        EXPECT_EQ(r.line, c.line);
        EXPECT_TRUE(Contains(r.sentence, c.field)) << r.sentence;
        EXPECT_TRUE(Contains(r.sentence, std::string("'") + c.token + "'")) << r.sentence;
        // The reports hold what was written before the token, nothing else.
        EXPECT_TRUE(StartsWith(validEcho, FileText(Reports(r.st()).EchoFile)));
        EXPECT_TRUE(StartsWith(validPrint, FileText(Reports(r.st()).PrintFile)));
    }
}

TEST(RunFileReader, AcceptsTheBoundaryValues)
{
    struct Case { int line; int index; const char* token; };
    const std::string note39(39, 'n');
    const Case cases[] = {
        {1, 1, "Twenty_six_characters_name"},  // 26 characters
        {1, 2, "2147483647"},
        {2, 4, "-2147483648"},  // no year is run, but the record is read
        {4, 5, "0"},             // ShadowHt
        {12, 16, "0"},           // SeedZoneInf
        {12, 15, "0"},           // RegenScale
        {14, 10, "9"},           // the closing species line's values are not checked
        {15, 4, "0.1"},
        {16, 4, "120"},          // twice the DbhMax of BOJ, still 1.37 m tall: such a tree shrinks
        {16, 4, "121.7"},        // the largest BOJ above 0 m on its curve
        {4, 2, "0.000001"},      // SolarAngle
        {4, 5, "1000000000"},    // ShadowHt (the plot is then out of bounds)
        {11, 6, "2.05"},         // HtShape: BOJ's curve just above 0 m at DbhMax
        {1, 4, "1"},
        {1, 4, "1000000"},
        {5, 2, "0"},
        {5, 3, "1000"},          // a wilting point above field capacity is read as it is
        {5, 4, "1000"},
        {7, 1, "-60"},
        {7, 7, "60"},
        {8, 1, "10"},
        {8, 2, "0"},
        {9, 1, "1000"},
        {9, 2, "0"},
        {10, 1, "1000"},
        {11, 4, "1000"},
        {11, 5, "20000"},
        {11, 5, "137.001"},
        {11, 6, "0"},
        {11, 7, "500"},
        {11, 7, "0"},
        {11, 8, "0"},
        {11, 9, "1101"},  // DegdMin 1100 + 1
        {11, 9, "100000"},
        {11, 14, "1e6"},
        {11, 16, "1e6"},
        {21, 2, note39.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), c.line, c.index, c.token));
        EXPECT_FALSE(r.inputError) << r.line << ": " << r.sentence;
        EXPECT_FALSE(r.runFailure) << r.failure;
    }
    // A 4-character code, which the trees name as well.
    ReadOutcome r = ReadRecords(ReplaceToken(ReplaceToken(ReplaceToken(SmallRecord(), 11, 18, "BOJA"), 15, 3, "BOJA"), 16, 3, "BOJA"));
    EXPECT_FALSE(r.inputError) << r.sentence;
    EXPECT_EQ(r.st().TreeCode[1], "BOJA");
}

// Which error a line with two faults reports follows the reading order of its tokens.
TEST(RunFileReader, ReportsTheFirstFaultInReadingOrder)
{
    struct Change { int line; int index; const char* token; };
    struct Case { Change a; Change b; const char* field; int line; };
    const Case cases[] = {
        // SpecNum is checked at once, before the rest of its line is read.
        {{11, 2, "5"}, {11, 3, "x"}, "SpecNum", 11},
        // The range checks of a species line wait for its 18 tokens.
        {{11, 10, "9"}, {11, 18, "BOJAU"}, "SpecCode", 11},
        {{11, 3, "0"}, {11, 13, "9"}, "AgeMax", 11},
        // A tree line: its dbh first, then its code.
        {{15, 4, "0"}, {15, 3, "XYZ"}, "dbh", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ReadOutcome r = ReadRecords(
            ReplaceToken(ReplaceToken(SmallRecord(), c.a.line, c.a.index, c.a.token), c.b.line, c.b.index, c.b.token));
        ASSERT_TRUE(r.inputError);
        EXPECT_EQ(r.line, c.line);
        EXPECT_TRUE(StartsWith(r.sentence, c.field)) << r.sentence;
    }

    // A line split over two lines reports the line of its offending token.
    std::string split = SmallRecord();
    split.replace(split.find("307 1 300 60 2500 1.0 170"), 25, "307 1 300 60 2500 1.0 170\n");
    ReadOutcome r = ReadRecords(ReplaceToken(split, 12, 2, "0"));  // DegdMax 0 now on line 12
    ASSERT_TRUE(r.inputError);
    EXPECT_EQ(r.line, 12);
    EXPECT_TRUE(StartsWith(r.sentence, "DegdMax")) << r.sentence;
}

TEST(RunFileReader, HoldsAtMostFortyNineSpecies)
{
    // A bare-ground record with species lines 1..count and the closing line.
    auto record = [](int count) {
        std::vector<std::string> lines = Lines(SmallRecord());
        std::vector<std::string> out(lines.begin(), lines.begin() + 10);
        for (int k = 1; k <= count; ++k) {
            out.push_back("307 " + std::to_string(k) + " 300 60 2500 1.0 170 1100 2500 3 3 2 1 1.0 0.025 100 0.3 S" +
                          std::to_string(k));
        }
        out.push_back(lines[13]);
        out.push_back("END 0");
        return ReplaceToken(Joined(out), 2, 3, "0");
    };
    ReadOutcome full = ReadRecords(record(49));
    ASSERT_FALSE(full.inputError) << full.sentence;
    EXPECT_EQ(full.st().nspec, 49);
    EXPECT_EQ(full.st().SpecCode[49], "S49");
    EXPECT_EQ(full.st().SpecNum[50], -999);  // the closing line takes slot 50
    EXPECT_EQ(full.st().SpecCode[50], "END");

    ReadOutcome over = ReadRecords(record(50));
    ASSERT_TRUE(over.inputError);
    EXPECT_EQ(over.line, 11 + 49);
    EXPECT_TRUE(StartsWith(over.sentence, "SpecNum")) << over.sentence;
    EXPECT_TRUE(Contains(over.sentence, "49")) << over.sentence;
    EXPECT_TRUE(Contains(over.sentence, "'50'")) << over.sentence;
}

TEST(RunFileReader, HoldsAtMostNmaxInitialTreesAndNeverMoreThan9999)
{
    // count tree lines of BOJ; the last one split after its first token.
    auto record = [](const std::string& base, int count) {
        std::vector<std::string> trees;
        for (int i = 1; i <= count; ++i) {
            trees.push_back("308" + std::string(i == count ? "\n" : " ") + std::to_string(i) + " BOJ 20.0");
        }
        return ReplaceLines(base, 15, 19, trees);
    };
    const std::string transect = ReplaceToken(SmallRecord(), 2, 2, "1");     // nmax 100
    const std::string largest = ReplaceToken(SmallRecord(), 4, 5, "985.05");  // nmax 10000

    struct Case { const std::string* base; int count; bool accepted; const char* limit; };
    const Case cases[] = {
        {&transect, 100, true, ""},
        {&transect, 101, false, "at most 100 "},
        {&largest, 9999, true, ""},
        {&largest, 10000, false, "at most 9999 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ReadOutcome r = ReadRecords(record(*c.base, c.count));
        if (c.accepted) {
            EXPECT_FALSE(r.inputError) << r.sentence;
            EXPECT_EQ(r.st().ntrees, c.count);
        } else {
            ASSERT_TRUE(r.inputError);
            EXPECT_EQ(r.line, 14 + c.count);  // the line of the tree line's first token
            EXPECT_TRUE(Contains(r.sentence, c.limit)) << r.sentence;
        }
    }

    // Too many trees is found before an unknown code on the same line.
    ReadOutcome r = ReadRecords(ReplaceToken(record(transect, 101), 116, 2, "XYZ"));
    ASSERT_TRUE(r.inputError);
    EXPECT_EQ(r.line, 115);
    EXPECT_TRUE(Contains(r.sentence, "at most 100 ")) << r.sentence;
}

// The record cut short after each of its lines and before the last token of each line: the
// run stops with the end-of-file message, and the reports hold what the valid record writes up
// to the cut.
TEST(RunFileReader, StopsWhereverTheRecordIsCutShort)
{
    const std::vector<std::string> lines = Lines(SmallRecord());
    const ReadOutcome valid = ReadRecords(SmallRecord());
    const std::string validEcho = FileText(Reports(*valid.plot->state).EchoFile);
    const std::string validPrint = FileText(Reports(*valid.plot->state).PrintFile);
    std::vector<std::string> cuts;
    // Lines 1..21 hold the record; 22 is the end record.
    for (size_t kept = 1; kept <= 21; ++kept) {
        std::vector<std::string> head(lines.begin(), lines.begin() + static_cast<long>(kept));
        if (kept < 21) cuts.push_back(Joined(head));
        const size_t blank = head.back().find_last_not_of(' ');
        const size_t lastBlank = head.back().rfind(' ', blank);
        if (lastBlank != std::string::npos && head.back().find_first_not_of(' ') < lastBlank) {
            head.back() = head.back().substr(0, lastBlank);
            cuts.push_back(Joined(head));
        }
    }
    ASSERT_EQ(cuts.size(), 20u + 20u);  // every line but the climate identifier has two tokens or more
    for (const std::string& cut : cuts) {
        SCOPED_TRACE(cut.substr(cut.size() > 60 ? cut.size() - 60 : 0));
        ReadOutcome r = ReadRecords(cut);
        ASSERT_TRUE(r.runFailure) << (r.inputError ? r.sentence : "accepted");
        EXPECT_EQ(r.failure, "\n Error in run file: it ends inside the record of plot Small_stand");
        EXPECT_TRUE(StartsWith(validEcho, FileText(Reports(r.st()).EchoFile)));
        EXPECT_TRUE(StartsWith(validPrint, FileText(Reports(r.st()).PrintFile)));
    }
}

// A record whose closing species line or closing tree line is missing reads the next line as
// one more species or tree, and that line's tokens do not fit.
TEST(RunFileReader, RejectsAMissingClosingLine)
{
    struct Case { int dropped; int line; const char* sentence; };
    const Case cases[] = {
        {14, 14, "SpecNum must be 4 (species lines follow the catalogue order) or -999, found '11'"},
        {20, 20, "TreeID must be a whole number, found 'Small_test_stand'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        ReadOutcome r = ReadRecords(ReplaceLines(SmallRecord(), c.dropped, c.dropped, {}));
        ASSERT_TRUE(r.inputError) << (r.runFailure ? r.failure : "accepted");
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.sentence, c.sentence);
    }
}

// Bytes that are no text: a bad token is shown with its unprintable bytes escaped and cut
// after 40 bytes; a file of random bytes is never taken for a record.
TEST(RunFileReader, RejectsBinaryGarbage)
{
    const std::string garbage("\x01\xfe\x00\x7f" "7", 5);
    ReadOutcome r = ReadRecords(ReplaceToken(SmallRecord(), 1, 4, garbage));
    ASSERT_TRUE(r.inputError);
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.sentence, "PlotArea must be a decimal number, found '\\x01\\xfe\\x00\\x7f7'");

    const std::string longToken(100, '\x80');
    ReadOutcome cut = ReadRecords(ReplaceToken(SmallRecord(), 2, 2, longToken));
    ASSERT_TRUE(cut.inputError);
    std::string shown;
    for (int i = 0; i < 40; ++i) shown += "\\x80";
    EXPECT_EQ(cut.sentence, "itrans must be a whole number, found '" + shown + "...'");

    unsigned state = 12345;
    for (int file = 0; file < 20; ++file) {
        std::string bytes;
        for (int i = 0; i < 600; ++i) {
            state = state * 1103515245u + 12345u;
            bytes.push_back(static_cast<char>(state >> 23));
        }
        SCOPED_TRACE(file);
        ReadOutcome g = ReadRecords(bytes);
        EXPECT_TRUE(g.inputError || g.runFailure || g.st().stoprun == 1);
        if (!g.inputError && !g.runFailure) {
            EXPECT_EQ(g.st().ntrees, 0);
        }
    }
}
