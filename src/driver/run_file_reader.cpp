// Reads one plot record of the run file: header, control, site, climate, species and tree
// lines, token by token. Every token is checked as it is read, so a bad record stops the run
// with the reports holding exactly what was written before it. Echoes the plot header and the
// species table to Echo.txt and Print.txt and writes the plot-list and plot-note lines.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "state/input_error.h"
#include "driver/token_reader.h"
#include "text_reports/line_writer.h"
#include "state/model_state.h"
#include "state/tree_measures.h"
#include "text_reports/text_reports.h"

namespace {

// Token reading for one record: the first token of a record may meet the end of the file (the
// run is over); any later one may not.
class RecordReader {
public:
    explicit RecordReader(ModelState& st) : st_(st) {}

    // The first token of the record, or nothing when only white space is left. A UTF-8
    // byte-order mark at the very start of the file is skipped.
    std::optional<Token> First()
    {
        const long before = std::ftell(st_.runfile);
        auto tok = NextToken(st_.runfile, st_.runline);
        if (tok) {
            // On a pipe, which has no position, a token on line 1 counts as the file's first.
            const long after = std::ftell(st_.runfile);
            const bool atStart = before < 0 ? tok->line == 1
                                            : before == 0 && after == static_cast<long>(tok->text.size());
            if (atStart && SkipByteOrderMark(tok->text) && tok->text.empty()) {
                tok = NextToken(st_.runfile, st_.runline);
            }
        }
        st_.noRecordLeft = !tok;
        if (tok) {
            lastLine_ = tok->line;
            lastText_ = tok->text;
        }
        return tok;
    }

    Token Next()
    {
        auto tok = NextToken(st_.runfile, st_.runline);
        if (!tok) {
            throw RunFailure{"\n Error in run file: it ends inside the record of plot " + st_.plotname};
        }
        lastLine_ = tok->line;
        lastText_ = tok->text;
        return *tok;
    }

    int Int(const char* field)
    {
        const Token tok = Next();
        const auto v = ParseInt(tok.text);
        if (!v) throw InputError{tok.line, FieldSentence(field, "a whole number", tok.text)};
        return *v;
    }

    double Real(const char* field)
    {
        const Token tok = Next();
        const auto v = ParseReal(tok.text);
        if (!v) throw InputError{tok.line, FieldSentence(field, "a decimal number", tok.text)};
        return *v;
    }

    std::string Text(const char* field, size_t minLen, size_t maxLen, const char* rule)
    {
        const Token tok = Next();
        if (tok.text.size() < minLen || tok.text.size() > maxLen) {
            throw InputError{tok.line, FieldSentence(field, rule, tok.text)};
        }
        return tok.text;
    }

    // Line and text of the token read last, for range checks made after reading.
    int LastLine() const { return lastLine_; }
    const std::string& LastText() const { return lastText_; }

private:
    ModelState& st_;
    int lastLine_ = 0;
    std::string lastText_;
};

// A value read together with the line and text of its token, for checks made once a whole
// species line is read.
template <typename T>
struct Read {
    T value;
    int line;
    std::string text;
};

template <typename T>
Read<T> Keep(RecordReader& rd, T value)
{
    return Read<T>{value, rd.LastLine(), rd.LastText()};
}

void Check(bool ok, int line, const char* field, const char* rule, const std::string& text)
{
    if (!ok) throw InputError{line, FieldSentence(field, rule, text)};
}

// Writes the same piece to Echo.txt and then to Print.txt.
__attribute__((format(printf, 3, 4))) void EchoAndPrint(std::FILE* echo, std::FILE* print, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::string text;
    AppendFormattedV(text, format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), echo);
    std::fwrite(text.data(), 1, text.size(), print);
}

}  // namespace

void ModelState::ReadPlot(const TextReports& out)
{
    std::FILE* const EchoFile = out.EchoFile, *const PrintFile = out.PrintFile, *const PlotListFile = out.PlotListFile;
    RecordReader rd(*this);

    // Header line; a plot number below 1 ends the run.
    plotname.clear();
    const auto first = rd.First();
    if (!first) {  // only white space left where the next record would begin
        stoprun = 1;
        return;
    }
    if (first->text.size() > 26) {
        throw InputError{first->line, FieldSentence("plotname", "a name of at most 26 characters", first->text)};
    }
    plotname = first->text;
    plotnum = rd.Int("plotnum");
    if (plotnum < 1) {
        stoprun = 1;
        out.Say("\n end of function");
        return;
    }
    lineid = rd.Int("lineid");
    PlotArea = rd.Real("PlotArea");
    Check(PlotArea >= 1 && PlotArea <= 1e6, rd.LastLine(), "PlotArea", "an area from 1 to 1000000 square metres",
          rd.LastText());
    rd.Int("the last number of the header line");

    // Control line.
    lineid = rd.Int("lineid");
    itrans = rd.Int("itrans");
    initmode = rd.Int("initmode");
    nyears = rd.Int("nyears");
    outint = rd.Int("outint");
    Check(outint >= 1, rd.LastLine(), "outint", "a whole number of 1 or more", rd.LastText());
    logint = rd.Int("logint");
    Check(logint >= 1, rd.LastLine(), "logint", "a whole number of 1 or more", rd.LastText());
    notemode = rd.Int("notemode");
    LineWriter plotline(PlotListFile);
    plotline.Add("%-20s %d %d %d", plotname.c_str(), plotnum, nyears, outint);
    plotline.Add("\n");
    plotline.Write();
    nplots = 1;

    // Location line.
    lineid = rd.Int("lineid");
    const Token latTok = rd.Next();
    const auto lat = ParseReal(latTok.text);
    if (!lat) throw InputError{latTok.line, FieldSentence("Latitude", "a decimal number", latTok.text)};
    const double Latitude = *lat;
    const double latrow = Latitude + 0.5 - 30;
    Check(latrow >= 1 && latrow < 21, latTok.line, "Latitude",
          "a latitude from 30.5 up to but excluding 50.5 degrees", latTok.text);
    const double Longitude = rd.Real("Longitude");
    const double Elevation = rd.Real("Elevation");
    PlotAreaHa = PlotArea / 10000;

    // Light line, then soil line.
    lineid = rd.Int("lineid");
    const double SolarAngle = rd.Real("SolarAngle");
    // From a millionth of a radian on, the aggregate area and the cell count stay finite.
    Check(SolarAngle >= 1e-6 && SolarAngle < 3.14159265358979323846 / 2, rd.LastLine(), "SolarAngle",
          "an angle in radians from 0.000001 up to but excluding pi/2", rd.LastText());
    const double DirectProp = rd.Real("DirectProp");
    const double DiffuseProp = rd.Real("DiffuseProp");
    const double ShadowHt = rd.Real("ShadowHt");
    Check(ShadowHt >= 0 && ShadowHt <= 1e9, rd.LastLine(), "ShadowHt", "a height from 0 to 1000000000 m",
          rd.LastText());
    const int shadowLine = rd.LastLine();
    const std::string shadowText = rd.LastText();
    lineid = rd.Int("lineid");
    FieldCap = rd.Real("FieldCap");
    Check(FieldCap >= 0 && FieldCap <= 1000, rd.LastLine(), "FieldCap", "a depth of water from 0 to 1000 cm",
          rd.LastText());
    WiltPoint = rd.Real("WiltPoint");
    Check(WiltPoint >= 0 && WiltPoint <= 1000, rd.LastLine(), "WiltPoint", "a depth of water from 0 to 1000 cm",
          rd.LastText());
    SoilFert = rd.Real("SoilFert");
    Check(SoilFert >= 0 && SoilFert <= 1000, rd.LastLine(), "SoilFert",
          "a number of tonnes per hectare and year from 0 to 1000", rd.LastText());

    // Plot size and mode.
    mxs = 10 * std::tan(SolarAngle) + 0.5;
    const double CellCount = ShadowHt / std::tan(SolarAngle) / 10 + 0.5 + 1;
    double AggArea = 100 * CellCount;
    double OutputSampleHa = 0;
    bool outOfBounds = false;
    if (itrans == 0) {
        outOfBounds = AggArea >= 10001;  // compared as a real, so a huge area cannot overflow nmax
        nmax = SaturatingInt(AggArea);    // shown as it is on the nmax line, also when out of bounds
        OutputSampleHa = nplots * AggArea / 10000;
        EchoAndPrint(EchoFile, PrintFile, "\n     QUARN is in independent-plot mode");
        EchoAndPrint(EchoFile, PrintFile, "\n          Plot area: %8.1lf", AggArea);
        EchoAndPrint(EchoFile, PrintFile, " sq. m");
        std::fprintf(PrintFile, "\n nmax %d,nmax", nmax);
    } else {
        nmax = 100;
        OutputSampleHa = nplots * 0.01;
        EchoAndPrint(EchoFile, PrintFile, "\n QUARN is in interactive-transect mode");
        EchoAndPrint(EchoFile, PrintFile, "\n Aggregate area %8.1lf", AggArea);
        EchoAndPrint(EchoFile, PrintFile, " sq. m.");
        EchoAndPrint(EchoFile, PrintFile, "  (");
        EchoAndPrint(EchoFile, PrintFile, "%d", SaturatingInt(CellCount));
        EchoAndPrint(EchoFile, PrintFile, " cells)");
        EchoAndPrint(EchoFile, PrintFile, "\n Vertical step size thru leaf profile: %4.1lf", mxs);
        EchoAndPrint(EchoFile, PrintFile, " m");
    }
    nmaxCause.clear();
    if (outOfBounds) {
        // AggArea = 100 (ShadowHt / tan(SolarAngle) / 10 + 1.5) stays below 10001 square metres
        // for ShadowHt below 985.1 tan(SolarAngle); the plot's own area plays no part.
        const double limit = std::floor((10001.0 / 100 - 1.5) * 10 * std::tan(SolarAngle) * 10) / 10;
        nmaxLine = shadowLine;
        nmaxCause = FormatText("ShadowHt %s m at SolarAngle %g gives it an area of %.1f square metres, room for %d "
                               "trees (nmax), above the %d the tables hold; ShadowHt must be at most %.1f m at this "
                               "SolarAngle",
                               ShownToken(shadowText).c_str(), SolarAngle, AggArea, nmax, kMaxTrees, limit);
    }
    if (outOfBounds || nmax > kMaxTrees) {
        std::fprintf(EchoFile, "\n QUARN is out-of-bounds. Redimension and restart");
        stoprun = 1;
        return;
    }

    SoilFert = SoilFert * PlotArea / 10;

    EchoAndPrint(EchoFile, PrintFile, "\n ");
    EchoAndPrint(EchoFile, PrintFile, "\n Aire d'observation: %s", plotname.c_str());
    EchoAndPrint(EchoFile, PrintFile, "\n     Plot number %d", plotnum);
    EchoAndPrint(EchoFile, PrintFile, "     Plot ID %d", lineid);
    EchoAndPrint(EchoFile, PrintFile, "\n ");
    EchoAndPrint(EchoFile, PrintFile, "\n      Latitude %6.1lf", Latitude);
    EchoAndPrint(EchoFile, PrintFile, "        Longitude %6.1lf", Longitude);
    EchoAndPrint(EchoFile, PrintFile, "        Elevation %7.1lf", Elevation);
    EchoAndPrint(EchoFile, PrintFile, " m");
    EchoAndPrint(EchoFile, PrintFile, "\n      Solar angle %7.2lf", SolarAngle);
    EchoAndPrint(EchoFile, PrintFile, " rad");
    EchoAndPrint(EchoFile, PrintFile, "        Direct Diffuse (prop) %6.2lf %5.2lf", DirectProp, DiffuseProp);
    EchoAndPrint(EchoFile, PrintFile, "\n      Soil fertility (kg/plot size/year) %8.2lf", SoilFert);
    EchoAndPrint(EchoFile, PrintFile, "        FieldCap, WiltPoint (cm) %7.2lf %6.2lf", FieldCap, WiltPoint);

    // Climate group: one identifier, then 48 monthly normals.
    lineid = rd.Int("lineid");
    MonthReals* const normals[4] = {&TempMean, &TempSD, &RainMean, &RainSD};
    const char* const normalNames[4] = {"TempMean", "TempSD", "RainMean", "RainSD"};
    // The ranges keep the monthly draws (normal deviates stay within about 7.3 standard
    // deviations) where the evapotranspiration of the water balance stays finite.
    const double normalLow[4] = {-60, 0, 0, 0};
    const double normalHigh[4] = {60, 10, 1000, 1000};
    const char* const normalRules[4] = {"a temperature from -60 to 60 degrees C",
                                        "a standard deviation from 0 to 10 degrees C",
                                        "a precipitation from 0 to 1000 cm", "a standard deviation from 0 to 1000 cm"};
    for (int g = 0; g < 4; ++g) {
        for (int m = 1; m <= 12; ++m) {
            const double v = rd.Real(normalNames[g]);
            Check(v >= normalLow[g] && v <= normalHigh[g], rd.LastLine(), normalNames[g], normalRules[g],
                  rd.LastText());
            (*normals[g])[m] = v;
        }
    }

    latidx = static_cast<int>(latrow);  // truncated toward zero
    ResetRecord();

    LineWriter echo(EchoFile);
    LineWriter print(PrintFile);
    echo.Add("\n ");
    echo.Add("\n      Number of plots or cells %5d", nplots);
    echo.Add("\n      Output samples are %6.3lf", OutputSampleHa);
    echo.Add("-ha aggregates");
    echo.Add("\n ");
    echo.Write();
    print.Add("\n ");
    print.Add("\n     Number of plots or cells %5d", nplots);
    print.Add("\n     Output samples are %6.3lf", OutputSampleHa);
    print.Add("-ha aggregates");
    print.Add("\n ");
    print.Write();

    // Species lines: the k-th line describes catalogue species k; -999 closes the list.
    double SeedSum = 0;
    int nlocal = 0;
    bool allAvailable = false;
    for (int k = 1;; ++k) {
        lineid = rd.Int("lineid");
        const Token numTok = rd.Next();
        const auto num = ParseInt(numTok.text);
        if (!num) throw InputError{numTok.line, FieldSentence("SpecNum", "a whole number", numTok.text)};
        const bool closing = *num == SpecEndCode;
        if (!closing) {
            if (k > kMaxSpecies) {
                throw InputError{numTok.line, FieldSentence("SpecNum", "-999: a record holds at most 49 species",
                                                            numTok.text)};
            }
            if (*num != k) {
                const std::string rule = std::to_string(k) + " (species lines follow the catalogue order) or -999";
                throw InputError{numTok.line, FieldSentence("SpecNum", rule.c_str(), numTok.text)};
            }
        }
        SpecNum[k] = *num;
        const auto age = Keep(rd, rd.Real("AgeMax"));
        AgeMax[k] = age.value;
        const auto dmax = Keep(rd, rd.Real("DbhMax"));
        DbhMax[k] = dmax.value;
        const auto hmax = Keep(rd, rd.Real("HtMax"));
        HtMax[k] = hmax.value;
        const auto shape = Keep(rd, rd.Real("HtShape"));
        HtShape[k] = shape.value;
        const auto grow = Keep(rd, rd.Real("GrowthRate"));
        GrowthRate[k] = grow.value;
        const auto dmn = Keep(rd, rd.Real("DegdMin"));
        DegdMin[k] = dmn.value;
        const auto dmx = Keep(rd, rd.Real("DegdMax"));
        DegdMax[k] = dmx.value;
        const auto light = Keep(rd, rd.Int("LightClass"));
        LightClass[k] = light.value;
        const auto drought = Keep(rd, rd.Int("DroughtTol"));
        DroughtTol[k] = drought.value;
        const auto nutri = Keep(rd, rd.Int("NutriClass"));
        NutriClass[k] = nutri.value;
        const auto form = Keep(rd, rd.Int("CrownForm"));
        CrownForm[k] = form.value;
        const auto seeds = Keep(rd, rd.Real("Seeds"));
        Seeds[k] = seeds.value;
        const auto scale = Keep(rd, rd.Real("RegenScale"));
        RegenScale[k] = scale.value;
        const auto zone = Keep(rd, rd.Real("SeedZoneInf"));
        SeedZoneInf[k] = zone.value;
        const auto stress = Keep(rd, rd.Real("StressMortProb"));
        StressMortProb[k] = stress.value;
        SpecCode[k] = rd.Text("SpecCode", 1, 4, "a code of 1 to 4 characters");
        if (closing) {
            nspec = k - 1;
            break;
        }

        // Range checks of the species line, in the order of its tokens.
        Check(age.value > 0, age.line, "AgeMax", "a number of years greater than 0", age.text);
        // New stems start at up to 4.3 cm, which must lie within 1.5 times DbhMax (see dbh).
        Check(dmax.value >= 3 && dmax.value <= 1000, dmax.line, "DbhMax", "a diameter from 3 to 1000 cm",
              dmax.text);
        Check(hmax.value > 137 && hmax.value <= 20000, hmax.line, "HtMax",
              "a height greater than 137 cm (breast height) and at most 20000 cm", hmax.text);
        Check(shape.value >= 0 && shape.value <= 10, shape.line, "HtShape", "a number from 0 to 10",
              shape.text);
        // Up to 500 no tree within 1.5 times DbhMax can overshoot into negative or endless growth.
        Check(grow.value >= 0 && grow.value <= 500, grow.line, "GrowthRate", "a number from 0 to 500", grow.text);
        Check(dmn.value >= 0 && dmn.value <= 100000, dmn.line, "DegdMin",
              "a number of degree-days from 0 to 100000", dmn.text);
        // A narrower range would square to nothing in the degree-day factor.
        Check(dmx.value >= DegdMin[k] + 1 && dmx.value <= 100000, dmx.line, "DegdMax",
              "a number of degree-days at least 1 above DegdMin and at most 100000", dmx.text);
        Check(light.value >= 1 && light.value <= 5, light.line, "LightClass", "a whole number from 1 to 5",
              light.text);
        Check(drought.value >= 1, drought.line, "DroughtTol", "a whole number of 1 or more",
              drought.text);
        Check(nutri.value >= 1 && nutri.value <= 3, nutri.line, "NutriClass", "a whole number from 1 to 3",
              nutri.text);
        Check(form.value >= 1 && form.value <= 4, form.line, "CrownForm", "a whole number from 1 to 4",
              form.text);
        Check((k == 1 || seeds.value >= 0) && seeds.value <= 1e6, seeds.line, "Seeds",
              "a number from 0 to 1000000 (only the first species line may be negative)", seeds.text);
        Check(scale.value >= 0, scale.line, "RegenScale", "a number of 0 or more", scale.text);
        Check(zone.value >= 0 && zone.value <= 1e6, zone.line, "SeedZoneInf", "a number from 0 to 1000000", zone.text);

        // A negative seed value on the first line makes every species of the record available.
        if (k == 1 && Seeds[1] < 0) allAvailable = true;
        if (allAvailable) Seeds[k] = 1.0;
        SeedSum += Seeds[k];
        if (Seeds[k] > 0) nlocal += 1;
        HtB2[k] = 2 * (HtMax[k] - 137) / DbhMax[k];
        SeedZone10[k] = SeedZoneInf[k] / 10;
        HtB3[k] = (HtMax[k] - 137) / (DbhMax[k] * DbhMax[k]);
        // The height curve is a parabola worth 1.37 m at no diameter: above 0 at DbhMax, it is
        // above 0 at every diameter up to DbhMax.
        const double D = DbhMax[k];
        const double top = TreeHeight(*this, k, D);
        if (!(top > 0)) {
            throw InputError{shape.line, FormatText("the height curve of species %d (%s) must stay above 0 m up "
                                                    "to DbhMax, found a height of %g m at %g cm (HtMax %g, "
                                                    "HtShape %g): give a smaller HtShape or a larger HtMax",
                                                    k, ShownToken(SpecCode[k]).c_str(), top, D, HtMax[k], HtShape[k])};
        }
    }

    siteLatitude = Latitude, siteLongitude = Longitude, siteElevation = Elevation, seedsAsRead = Seeds;

    echo.Add("\n");
    echo.Add("\n      Number locally available %d", nlocal);
    echo.Add("\n");
    echo.Add("\n         Spec");
    echo.Write();
    print.Add("\n");
    print.Add("\n     Number locally available %d", nlocal);
    print.Add("\n");
    print.Add("\n        Spec");
    print.Write();
    EchoAndPrint(EchoFile, PrintFile, "\nSpecies code age    dbh    ht       g          gdds       light drout nutri Crown form seeds "
                   "StressMortProb  SeedZoneInf");
    EchoAndPrint(EchoFile, PrintFile, "\n-------+----+----+------+-------+--------+---------------+-----+-----+-----+----------+-----"
                   "+--------------+-------------+");
    for (int k = 1; k <= nspec; ++k) {
        if (Seeds[k] == 0) continue;  // not locally available: kept in the table, not echoed
        Seeds[k] = SeedZone10[k] * Seeds[k] / SeedSum;
        echo.Add("\n %4s %3d %5.0lf %6.1lf %7.1lf %7.1lf %8.1lf %7.1lf %3d %5d %5d %8d %9.2lf %12.3lf %10.0lf",
                 SpecCode[k].c_str(), SpecNum[k], AgeMax[k], DbhMax[k], HtMax[k], GrowthRate[k], DegdMin[k],
                 DegdMax[k], LightClass[k], DroughtTol[k], NutriClass[k], CrownForm[k], Seeds[k], StressMortProb[k],
                 SeedZoneInf[k]);
        echo.Write();
        print.Add("\n %4s   %3d %5.0lf %6.1lf %7.1lf %7.1lf %8.1lf %7.1lf %3d %5d %5d %8d %9.2lf %12.3lf %10.0lf",
                  SpecCode[k].c_str(), SpecNum[k], AgeMax[k], DbhMax[k], HtMax[k], GrowthRate[k], DegdMin[k],
                  DegdMax[k], LightClass[k], DroughtTol[k], NutriClass[k], CrownForm[k], Seeds[k], StressMortProb[k],
                  SeedZoneInf[k]);
        print.Write();
    }

    if (initmode == 0) {
        EchoAndPrint(EchoFile, PrintFile, "\n");
        EchoAndPrint(EchoFile, PrintFile, "\n Simulation initiated from bare ground");
        SampleArea = PlotArea;
        // A plot without trees is one placement cell covering the whole plot, with no
        // identifiers issued yet.
        ncells = 1;
        cellarea = PlotArea;
        cellsize = std::sqrt(PlotArea);
        nused = 0;
        return;
    }

    if (initmode == 1) EchoAndPrint(EchoFile, PrintFile, "\n Simulation initiated with data from unit 9");
    SampleArea = PlotArea;
    const int treeLimit = nmax < kMaxTrees - 1 ? nmax : kMaxTrees - 1;
    for (int i = 1;; ++i) {
        lineid = rd.Int("lineid");
        const int firstLine = rd.LastLine();
        const int id = rd.Int("TreeID");
        const std::string code = rd.Text("TreeCode", 1, 4, "a code of 1 to 4 characters");
        const int codeLine = rd.LastLine();
        const double d = rd.Real("dbh");
        if (d < 0) break;  // closing tree line
        const int dbhLine = rd.LastLine();
        const std::string dbhText = rd.LastText();
        Check(d >= 0.1 && d <= 10000, dbhLine, "dbh",
              "a diameter from 0.1 to 10000 cm (a negative one closes the tree list)", dbhText);
        if (i > treeLimit) {
            throw InputError{firstLine, "the tree list must hold at most " + std::to_string(treeLimit) +
                                            " initial trees on this plot (nmax), found tree " + std::to_string(i) +
                                            " (TreeID " + std::to_string(id) + ")"};
        }
        bool known = false;
        for (int k = 1; k <= nspec; ++k) known = known || code == SpecCode[k];
        if (!known) {
            throw InputError{codeLine, FieldSentence("TreeCode", "the SpecCode of a species of this record", code)};
        }
        // The tree's height on the curve of its species, as the set-up computes it (the last
        // species of that code).
        int s = 0;
        for (int k = 1; k <= nspec; ++k) {
            if (code == SpecCode[k]) s = SpecNum[k];
        }
        const double h = TreeHeight(*this, s, d);
        if (!(h > 0)) {
            throw InputError{dbhLine, FormatText("tree %d (%s, %s cm) must have a height above 0 m on the curve of "
                                                 "its species, found %g m: give it a dbh of at most DbhMax (%g cm)",
                                                 id, ShownToken(code).c_str(), ShownToken(dbhText).c_str(), h,
                                                 DbhMax[s])};
        }
        TreeID[i] = id;
        TreeCode[i] = code;
        dbh[i] = d;
        nogro[i] = 0;
        ntrees = i;
    }
    nused = ntrees;  // identifiers 1..ntrees are taken by the initial trees, whatever their TreeID

    out.Say("\n executing");
    out.Say(" %20s %10d", plotname.c_str(), plotnum);
    SetUpInitialTrees(out);
}

void ModelState::ReadNoteLine(const TextReports& out)
{
    std::FILE* const PlotNoteFile = out.PlotNoteFile;
    RecordReader rd(*this);
    lineid = rd.Int("lineid");
    PlotNote = rd.Text("PlotNote", 1, 39, "a note of at most 39 characters");
    LineWriter noteline(PlotNoteFile);
    noteline.Add("%s %d %d %s", plotname.c_str(), plotnum, notemode, PlotNote.c_str());
    noteline.Add("\n");
}

void ModelState::ResetRecord()
{
    idum = kRan2Seed;  // every record restarts the random stream from the same seed
    ruleLastYear.clear();  // the management rules start afresh
    iff = 0;
    ntrees = 0;
    StandBiomass = 0;
    StandLai = 0;
    for (int i = 1; i <= kMaxTrees; ++i) {
        dbh[i] = 0;
        TreeSpec[i] = 0;
        TreeID[i] = 0;
        CrownBase[i] = 0;
        CrownLength[i] = 0;
        CrownWidth[i] = 0;
        nogro[i] = 0;
        NatMortFact[i] = 0;  // a tree not yet grown has no chance of natural death
    }
    for (int c = 1; c <= 3; ++c) NutriFact[c] = 1.0;
    for (int k = 1; k <= kLayers; ++k) {
        AvailLight[k] = 1.0;
        LayerHt[k] = 0;
    }
}
