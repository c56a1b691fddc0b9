// Reads one plot record of the run file: header, control, site, climate, species and tree
// lines, token by token. Every token is checked as it is read, so a bad record stops with the
// part read before it kept for the lines the run writes at reading.
#include "run_file/run_file_reader.h"

#include <optional>
#include <string>

#include "driver/token_reader.h"

namespace {

// Token reading for one record: the first token of a record may meet the end of the file (the
// run is over); any later one may not.
class RecordTokens {
public:
    RecordTokens(std::string_view text, size_t& pos, int& line, const PlotRecord& rec)
        : text_(text), pos_(pos), line_(line), rec_(rec)
    {
    }

    // The first token of the record, or nothing when only white space is left. A UTF-8
    // byte-order mark at the very start of the file is skipped.
    std::optional<Token> First()
    {
        const size_t before = pos_;
        auto tok = NextToken(text_, pos_, line_);
        if (tok) {
            const bool atStart = before == 0 && pos_ == tok->text.size();
            if (atStart && SkipByteOrderMark(tok->text) && tok->text.empty()) tok = NextToken(text_, pos_, line_);
        }
        if (tok) Keep(*tok);
        return tok;
    }

    Token Next()
    {
        auto tok = NextToken(text_, pos_, line_);
        if (!tok) throw RunFailure{"\n Error in run file: it ends inside the record of plot " + rec_.plotname};
        Keep(*tok);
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
    void Keep(const Token& tok)
    {
        lastLine_ = tok.line;
        lastText_ = tok.text;
    }

    std::string_view text_;
    size_t& pos_;
    int& line_;
    const PlotRecord& rec_;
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
Read<T> Keep(RecordTokens& rd, T value)
{
    return Read<T>{value, rd.LastLine(), rd.LastText()};
}

void Check(bool ok, int line, const char* field, const char* rule, const std::string& text)
{
    if (!ok) throw InputError{line, FieldSentence(field, rule, text)};
}

// The species lines: the k-th describes catalogue species k; -999 closes the list.
void ReadSpecies(RecordTokens& rd, PlotRecord& rec)
{
    constexpr int kSpecEndCode = -999;
    for (int k = 1;; ++k) {
        SpeciesLine line;
        line.lineid = rd.Int("lineid");
        const Token numTok = rd.Next();
        const auto num = ParseInt(numTok.text);
        if (!num) throw InputError{numTok.line, FieldSentence("SpecNum", "a whole number", numTok.text)};
        const bool closing = *num == kSpecEndCode;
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
        line.SpecNum = *num;
        const auto age = Keep(rd, rd.Real("AgeMax"));
        line.AgeMax = age.value;
        const auto dmax = Keep(rd, rd.Real("DbhMax"));
        line.DbhMax = dmax.value;
        const auto hmax = Keep(rd, rd.Real("HtMax"));
        line.HtMax = hmax.value;
        const auto shape = Keep(rd, rd.Real("HtShape"));
        line.HtShape = shape.value;
        const auto grow = Keep(rd, rd.Real("GrowthRate"));
        line.GrowthRate = grow.value;
        const auto dmn = Keep(rd, rd.Real("DegdMin"));
        line.DegdMin = dmn.value;
        const auto dmx = Keep(rd, rd.Real("DegdMax"));
        line.DegdMax = dmx.value;
        const auto light = Keep(rd, rd.Int("LightClass"));
        line.LightClass = light.value;
        const auto drought = Keep(rd, rd.Int("DroughtTol"));
        line.DroughtTol = drought.value;
        const auto nutri = Keep(rd, rd.Int("NutriClass"));
        line.NutriClass = nutri.value;
        const auto form = Keep(rd, rd.Int("CrownForm"));
        line.CrownForm = form.value;
        const auto seeds = Keep(rd, rd.Real("Seeds"));
        line.Seeds = seeds.value;
        const auto scale = Keep(rd, rd.Real("RegenScale"));
        line.RegenScale = scale.value;
        const auto zone = Keep(rd, rd.Real("SeedZoneInf"));
        line.SeedZoneInf = zone.value;
        line.StressMortProb = rd.Real("StressMortProb");
        line.SpecCode = rd.Text("SpecCode", 1, 4, "a code of 1 to 4 characters");
        if (closing) {
            rec.closingSpecies = line;
            return;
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
        Check(dmx.value >= line.DegdMin + 1 && dmx.value <= 100000, dmx.line, "DegdMax",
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

        // The height curve is a parabola worth 1.37 m at no diameter: above 0 at DbhMax, it is
        // above 0 at every diameter up to DbhMax.
        const double HtB2 = HeightB2(line);
        const double HtB3 = HeightB3(line);
        const double D = line.DbhMax;
        const double top = (HtB2 * D + 137 - line.HtShape * HtB3 * (D * D)) / 100;
        if (!(top > 0)) {
            throw InputError{shape.line, FormatText("the height curve of species %d (%s) must stay above 0 m up "
                                                    "to DbhMax, found a height of %g m at %g cm (HtMax %g, "
                                                    "HtShape %g): give a smaller HtShape or a larger HtMax",
                                                    k, ShownToken(line.SpecCode).c_str(), top, D, line.HtMax,
                                                    line.HtShape)};
        }
        rec.species.push_back(std::move(line));
    }
}

// The initial tree list, closed by a line with a negative dbh.
void ReadTrees(RecordTokens& rd, PlotRecord& rec, int nmax)
{
    const int treeLimit = nmax < kMaxTrees - 1 ? nmax : kMaxTrees - 1;
    for (int i = 1;; ++i) {
        TreeLine tree;
        tree.lineid = rd.Int("lineid");
        const int firstLine = rd.LastLine();
        tree.TreeID = rd.Int("TreeID");
        tree.TreeCode = rd.Text("TreeCode", 1, 4, "a code of 1 to 4 characters");
        const int codeLine = rd.LastLine();
        const double d = rd.Real("dbh");
        if (d < 0) {  // closing tree line
            rec.closingTreeLineid = tree.lineid;
            return;
        }
        const int dbhLine = rd.LastLine();
        const std::string dbhText = rd.LastText();
        Check(d >= 0.1 && d <= 10000, dbhLine, "dbh",
              "a diameter from 0.1 to 10000 cm (a negative one closes the tree list)", dbhText);
        if (i > treeLimit) {
            throw InputError{firstLine, "the tree list must hold at most " + std::to_string(treeLimit) +
                                            " initial trees on this plot (nmax), found tree " + std::to_string(i) +
                                            " (TreeID " + std::to_string(tree.TreeID) + ")"};
        }
        const int s = SpeciesOfCode(rec, tree.TreeCode);
        if (s == 0) {
            throw InputError{codeLine, FieldSentence("TreeCode", "the SpecCode of a species of this record",
                                                     tree.TreeCode)};
        }
        // The tree's height on the curve of its species, as the set-up computes it (the last
        // species of that code).
        const SpeciesLine& sp = rec.species[static_cast<size_t>(s - 1)];
        const double HtB2 = HeightB2(sp);
        const double HtB3 = HeightB3(sp);
        const double h = (HtB2 * d + 137 - (d * d) * (HtB3 * sp.HtShape)) / 100;
        if (!(h > 0)) {
            throw InputError{dbhLine, FormatText("tree %d (%s, %s cm) must have a height above 0 m on the curve of "
                                                 "its species, found %g m: give it a dbh of at most DbhMax (%g cm)",
                                                 tree.TreeID, ShownToken(tree.TreeCode).c_str(),
                                                 ShownToken(dbhText).c_str(), h, sp.DbhMax)};
        }
        tree.dbh = d;
        rec.trees.push_back(std::move(tree));
    }
}

// Reads the record into `rec` part by part; throws at the first fault.
void ReadParts(RecordTokens& rd, PlotRecord& rec)
{
    // Header line; a plot number below 1 ends the run.
    const auto first = rd.First();
    if (!first) {  // only white space left where the next record would begin
        rec.kind = RecordKind::EndOfFile;
        return;
    }
    if (first->text.size() > 26) {
        throw InputError{first->line, FieldSentence("plotname", "a name of at most 26 characters", first->text)};
    }
    rec.plotname = first->text;
    rec.plotnum = rd.Int("plotnum");
    if (rec.plotnum < 1) {
        rec.kind = RecordKind::EndRecord;
        return;
    }
    rec.headerLineid = rd.Int("lineid");
    rec.PlotArea = rd.Real("PlotArea");
    Check(rec.PlotArea >= 1 && rec.PlotArea <= 1e6, rd.LastLine(), "PlotArea",
          "an area from 1 to 1000000 square metres", rd.LastText());
    rd.Int("the last number of the header line");
    rec.read = RecordPart::Header;

    // Control line.
    rec.controlLineid = rd.Int("lineid");
    rec.itrans = rd.Int("itrans");
    rec.initmode = rd.Int("initmode");
    rec.nyears = rd.Int("nyears");
    rec.outint = rd.Int("outint");
    Check(rec.outint >= 1, rd.LastLine(), "outint", "a whole number of 1 or more", rd.LastText());
    rec.logint = rd.Int("logint");
    Check(rec.logint >= 1, rd.LastLine(), "logint", "a whole number of 1 or more", rd.LastText());
    rec.notemode = rd.Int("notemode");
    rec.read = RecordPart::Control;

    // Location line.
    rec.locationLineid = rd.Int("lineid");
    const Token latTok = rd.Next();
    const auto lat = ParseReal(latTok.text);
    if (!lat) throw InputError{latTok.line, FieldSentence("Latitude", "a decimal number", latTok.text)};
    rec.Latitude = *lat;
    const double latrow = rec.Latitude + 0.5 - 30;
    Check(latrow >= 1 && latrow < 21, latTok.line, "Latitude",
          "a latitude from 30.5 up to but excluding 50.5 degrees", latTok.text);
    rec.Longitude = rd.Real("Longitude");
    rec.Elevation = rd.Real("Elevation");
    rec.read = RecordPart::Location;

    // Light line, then soil line.
    rec.lightLineid = rd.Int("lineid");
    rec.SolarAngle = rd.Real("SolarAngle");
    // From a millionth of a radian on, the aggregate area and the cell count stay finite.
    Check(rec.SolarAngle >= 1e-6 && rec.SolarAngle < 3.14159265358979323846 / 2, rd.LastLine(), "SolarAngle",
          "an angle in radians from 0.000001 up to but excluding pi/2", rd.LastText());
    rec.DirectProp = rd.Real("DirectProp");
    rec.DiffuseProp = rd.Real("DiffuseProp");
    rec.ShadowHt = rd.Real("ShadowHt");
    Check(rec.ShadowHt >= 0 && rec.ShadowHt <= 1e9, rd.LastLine(), "ShadowHt", "a height from 0 to 1000000000 m",
          rd.LastText());
    rec.shadowLine = rd.LastLine();
    rec.shadowText = rd.LastText();
    rec.read = RecordPart::Light;
    rec.soilLineid = rd.Int("lineid");
    rec.FieldCap = rd.Real("FieldCap");
    Check(rec.FieldCap >= 0 && rec.FieldCap <= 1000, rd.LastLine(), "FieldCap", "a depth of water from 0 to 1000 cm",
          rd.LastText());
    rec.WiltPoint = rd.Real("WiltPoint");
    Check(rec.WiltPoint >= 0 && rec.WiltPoint <= 1000, rd.LastLine(), "WiltPoint",
          "a depth of water from 0 to 1000 cm", rd.LastText());
    rec.SoilFert = rd.Real("SoilFert");
    Check(rec.SoilFert >= 0 && rec.SoilFert <= 1000, rd.LastLine(), "SoilFert",
          "a number of tonnes per hectare and year from 0 to 1000", rd.LastText());
    rec.read = RecordPart::Soil;

    // A plot too large for the tables is read no further.
    const PlotSize size = SizeOf(rec);
    if (size.tooLarge) {
        rec.kind = RecordKind::TooLarge;
        return;
    }

    // Climate group: one identifier, then 48 monthly normals.
    rec.climateLineid = rd.Int("lineid");
    MonthReals* const normals[4] = {&rec.TempMean, &rec.TempSD, &rec.RainMean, &rec.RainSD};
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
    rec.read = RecordPart::Climate;

    ReadSpecies(rd, rec);
    rec.read = RecordPart::Species;
    if (rec.initmode == 0) return;  // from bare ground: no tree list, no note

    ReadTrees(rd, rec, size.nmax);
    rec.read = RecordPart::Trees;
    if (rec.notemode == 0) return;

    rec.noteLineid = rd.Int("lineid");
    rec.PlotNote = rd.Text("PlotNote", 1, 39, "a note of at most 39 characters");
    rec.read = RecordPart::Note;
}

}  // namespace

RecordRead RunFileReader::Next()
{
    RecordRead out;
    RecordTokens rd(text_, pos_, line_, out.record);
    try {
        ReadParts(rd, out.record);
    } catch (const InputError& e) {
        out.inputError = e;
    } catch (const RunFailure& e) {
        out.failure = e;
    }
    return out;
}

bool RunFileReader::DropSeparator()
{
    if (pos_ == text_.size()) return false;
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
    return true;
}
