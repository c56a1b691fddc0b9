// Echo.txt, Print.txt, plot-list, plot-note and console lines of a plot record, in the order the
// reading reaches them.
#include "text_reports/record_lines.h"

#include <cstdarg>
#include <ostream>
#include <string>
#include <vector>

#include "text_reports/line_writer.h"

namespace {

// Writes the same piece to Echo.txt and then to Print.txt.
__attribute__((format(printf, 3, 4))) void EchoAndPrint(std::FILE* echo, std::FILE* print, const char* format, ...)
{
    // The arguments are converted once into a string, since a va_list cannot be walked a second
    // time without a copy; both files then get identical bytes.
    std::va_list args;
    va_start(args, format);
    std::string text;
    AppendFormattedV(text, format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), echo);
    std::fwrite(text.data(), 1, text.size(), print);
}

// A printf-style console line, flushed at once.
__attribute__((format(printf, 2, 3))) void Say(std::ostream* console, const char* format, ...)
{
    // Without a console the call ends before any text is converted.
    if (console == nullptr) return;
    std::va_list args;
    va_start(args, format);
    std::string text;
    AppendFormattedV(text, format, args);
    va_end(args);
    console->write(text.data(), static_cast<std::streamsize>(text.size()));
    console->flush();
}

// The plot's mode and size, and for a plot the tables hold its header lines; false when the
// plot is too large for them.
bool WriteSiteLines(const RecordLineFiles& f, const PlotRecord& rec, const PlotSize& size)
{
    if (rec.itrans == 0) {
        EchoAndPrint(f.echo, f.print, "\n     QUARN is in independent-plot mode");
        EchoAndPrint(f.echo, f.print, "\n          Plot area: %8.1lf", size.AggArea);
        EchoAndPrint(f.echo, f.print, " sq. m");
        // Goes to Print.txt alone, so the two files differ by this line in independent-plot mode.
        std::fprintf(f.print, "\n nmax %d,nmax", size.nmax);
    } else {
        EchoAndPrint(f.echo, f.print, "\n QUARN is in interactive-transect mode");
        EchoAndPrint(f.echo, f.print, "\n Aggregate area %8.1lf", size.AggArea);
        EchoAndPrint(f.echo, f.print, " sq. m.");
        EchoAndPrint(f.echo, f.print, "  (");
        EchoAndPrint(f.echo, f.print, "%d", SaturatingInt(size.CellCount));
        EchoAndPrint(f.echo, f.print, " cells)");
        EchoAndPrint(f.echo, f.print, "\n Vertical step size thru leaf profile: %4.1lf", size.mxs);
        EchoAndPrint(f.echo, f.print, " m");
    }
    // The mode and size lines are already out by now. The message goes to Echo.txt only, and the
    // false result makes WriteRecordLines stop there, even when later parts of the record were
    // read.
    if (size.tooLarge) {
        std::fprintf(f.echo, "\n QUARN is out-of-bounds. Redimension and restart");
        return false;
    }

    // Scales the record's figure to the plot: a SoilFert of 5 with a PlotArea of 400 prints as 5 *
    // 400 / 10 = 200.00.
    const double SoilFert = rec.SoilFert * rec.PlotArea / 10;
    EchoAndPrint(f.echo, f.print, "\n ");
    EchoAndPrint(f.echo, f.print, "\n Aire d'observation: %s", rec.plotname.c_str());
    EchoAndPrint(f.echo, f.print, "\n     Plot number %d", rec.plotnum);
    EchoAndPrint(f.echo, f.print, "     Plot ID %d", rec.soilLineid);
    EchoAndPrint(f.echo, f.print, "\n ");
    EchoAndPrint(f.echo, f.print, "\n      Latitude %6.1lf", rec.Latitude);
    EchoAndPrint(f.echo, f.print, "        Longitude %6.1lf", rec.Longitude);
    EchoAndPrint(f.echo, f.print, "        Elevation %7.1lf", rec.Elevation);
    EchoAndPrint(f.echo, f.print, " m");
    EchoAndPrint(f.echo, f.print, "\n      Solar angle %7.2lf", rec.SolarAngle);
    EchoAndPrint(f.echo, f.print, " rad");
    EchoAndPrint(f.echo, f.print, "        Direct Diffuse (prop) %6.2lf %5.2lf", rec.DirectProp, rec.DiffuseProp);
    EchoAndPrint(f.echo, f.print, "\n      Soil fertility (kg/plot size/year) %8.2lf", SoilFert);
    EchoAndPrint(f.echo, f.print, "        FieldCap, WiltPoint (cm) %7.2lf %6.2lf", rec.FieldCap, rec.WiltPoint);
    return true;
}

void WriteSampleLines(const RecordLineFiles& f, const PlotSize& size)
{
    const int nplots = 1;
    // Each file has its own writer because the indents differ, six spaces in Echo.txt and five in
    // Print.txt, which EchoAndPrint could not give.
    LineWriter echo(f.echo);
    LineWriter print(f.print);
    echo.Add("\n ");
    echo.Add("\n      Number of plots or cells %5d", nplots);
    echo.Add("\n      Output samples are %6.3lf", size.OutputSampleHa);
    echo.Add("-ha aggregates");
    echo.Add("\n ");
    echo.Write();
    print.Add("\n ");
    print.Add("\n     Number of plots or cells %5d", nplots);
    print.Add("\n     Output samples are %6.3lf", size.OutputSampleHa);
    print.Add("-ha aggregates");
    print.Add("\n ");
    print.Write();
}

// The species locally available, with their seeds rescaled.
void WriteSpeciesTable(const RecordLineFiles& f, const PlotRecord& rec)
{
    const SeedTable seeds = SeedsOf(rec);
    LineWriter echo(f.echo);
    LineWriter print(f.print);
    echo.Add("\n");
    echo.Add("\n      Number locally available %d", seeds.nlocal);
    echo.Add("\n");
    echo.Add("\n         Spec");
    // Both writers must be emptied before the column heads below: EchoAndPrint goes straight to
    // the files, so text still held in a writer would land after the heads instead of before them.
    echo.Write();
    print.Add("\n");
    print.Add("\n     Number locally available %d", seeds.nlocal);
    print.Add("\n");
    print.Add("\n        Spec");
    print.Write();
    EchoAndPrint(f.echo, f.print, "\nSpecies code age    dbh    ht       g          gdds       light drout nutri Crown form seeds "
                   "StressMortProb  SeedZoneInf");
    EchoAndPrint(f.echo, f.print, "\n-------+----+----+------+-------+--------+---------------+-----+-----+-----+----------+-----"
                   "+--------------+-------------+");
    for (size_t i = 0; i < rec.species.size(); ++i) {
        const SpeciesLine& s = rec.species[i];
        // The seed tables count species from 1 and the record's vector from 0, so species[0] goes
        // with available[1] and rescaled[1].
        const int k = static_cast<int>(i) + 1;
        if (seeds.available[k] == 0) continue;  // not locally available: kept in the table, not echoed
        // The Seeds column shows the rescaled figure from SeedsOf, while the other columns come
        // straight from the species line.
        const double Seeds = seeds.rescaled[k];
        echo.Add("\n %4s %3d %5.0lf %6.1lf %7.1lf %7.1lf %8.1lf %7.1lf %3d %5d %5d %8d %9.2lf %12.3lf %10.0lf",
                 s.SpecCode.c_str(), s.SpecNum, s.AgeMax, s.DbhMax, s.HtMax, s.GrowthRate, s.DegdMin, s.DegdMax,
                 s.LightClass, s.DroughtTol, s.NutriClass, s.CrownForm, Seeds, s.StressMortProb, s.SeedZoneInf);
        echo.Write();
        // Same values as the Echo.txt row, with two more spaces after the species code; a column
        // added or widened in one format has to be changed in the other as well.
        print.Add("\n %4s   %3d %5.0lf %6.1lf %7.1lf %7.1lf %8.1lf %7.1lf %3d %5d %5d %8d %9.2lf %12.3lf %10.0lf",
                  s.SpecCode.c_str(), s.SpecNum, s.AgeMax, s.DbhMax, s.HtMax, s.GrowthRate, s.DegdMin, s.DegdMax,
                  s.LightClass, s.DroughtTol, s.NutriClass, s.CrownForm, Seeds, s.StressMortProb, s.SeedZoneInf);
        print.Write();
    }
}

}  // namespace

void WriteRecordLines(const RecordLineFiles& f, const PlotRecord& rec)
{
    // An end record gives this console line and nothing in the files.
    if (rec.kind == RecordKind::EndRecord) {
        Say(f.console, "\n end of function");
        return;
    }
    // From here each part is tested in reading order, and the first one absent ends the output. A
    // record with Control and Soil but no Climate gets its plot-list line and site lines, and no
    // sample lines or species table.
    if (!rec.Has(RecordPart::Control)) return;
    LineWriter plotline(f.plotList);
    // The name is padded on the right to 20 characters, so "A1" is followed by 18 blanks and the
    // separating space; a longer name is written whole and pushes the numbers along.
    plotline.Add("%-20s %d %d %d", rec.plotname.c_str(), rec.plotnum, rec.nyears, rec.outint);
    plotline.Add("\n");
    plotline.Write();

    if (!rec.Has(RecordPart::Soil)) return;
    const PlotSize size = SizeOf(rec);
    // A plot too large for the tables keeps its plot-list line but gets no sample, species, tree
    // or note output.
    if (!WriteSiteLines(f, rec, size)) return;

    if (!rec.Has(RecordPart::Climate)) return;
    WriteSampleLines(f, size);

    if (!rec.Has(RecordPart::Species)) return;
    WriteSpeciesTable(f, rec);
    // A bare-ground start ends here, before the tree and note parts are looked at, so it gives no
    // console lines and no plot note. Any value other than 0 goes on, and only 1 adds a line of
    // its own.
    if (rec.initmode == 0) {
        EchoAndPrint(f.echo, f.print, "\n");
        EchoAndPrint(f.echo, f.print, "\n Simulation initiated from bare ground");
        return;
    }
    if (rec.initmode == 1) EchoAndPrint(f.echo, f.print, "\n Simulation initiated with data from unit 9");

    if (!rec.Has(RecordPart::Trees)) return;
    Say(f.console, "\n executing");
    Say(f.console, " %20s %10d", rec.plotname.c_str(), rec.plotnum);
    Say(f.console, "\n Initial basal area: %6.1lf", InitialBasalArea(rec));

    if (!rec.Has(RecordPart::Note)) return;
    LineWriter noteline(f.plotNote);
    // The note is passed as an argument, not as the format, so a percent sign in it is written as
    // it stands.
    noteline.Add("%s %d %d %s", rec.plotname.c_str(), rec.plotnum, rec.notemode, rec.PlotNote.c_str());
    noteline.Add("\n");
    noteline.Write();
}
