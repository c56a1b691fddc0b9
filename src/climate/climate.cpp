// The year's weather and soil water: draws monthly temperature and precipitation from the
// plot's normals, sums degree-days, finds the growing season, runs a monthly bucket with
// Thornthwaite evapotranspiration, counts the season's dry days and leaves DegdFact and
// DroughtFact per species for Growth and Regeneration, and the year's figures in the facts;
// carries SoilWater and December's temperature into the next year. A run's weather
// series replaces the draws of the months it gives; its trends move the means the other months
// are drawn from.
#include "climate/climate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "climate/day_length.h"
#include "mathfn/exp_pow.h"
#include "state/input_error.h"
#include "state/model_state.h"

namespace {

// A mean moved out of its range by a trend, for the message: two decimals, or six significant
// digits when a huge trend took it far away.
std::string ShownMean(double v) { return FormatText(std::fabs(v) < 1e9 ? "%.2f" : "%.6g", v); }
constexpr std::array<double, kMonthSlots> MonthDays = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<double, kMonthSlots> MidMonthDay = {0,   15,  46,  74,  105, 135, 166,
                                                         196, 227, 258, 288, 319, 349};
constexpr double kGrowthBase = 5.56;  // degree-day base and growing-season threshold, degrees C
// Last year's December stands 365 days before this year's.
constexpr double kPrevDecMidDay = 349 - 365;

// Day at which the straight line through (dayP, Tp) and (dayC, Tc) reaches the season threshold.
double CrossingDay(double dayP, double Tp, double dayC, double Tc)
{
    const double s = (Tc - Tp) / (dayC - dayP);
    const double b = Tp - s * dayP;
    return (kGrowthBase - b) / s;
}

double DayLengthFactor(int m, int lat)
{
    if (lat < 0 || lat > 20) return 0;  // no table row; the reader keeps latidx within 1..20
    return DayLenFact[m][lat];
}
}  // namespace

double DryDays(double SW0, double SW, double SWe, double WP, double days, double d0, double d1, double Beg,
               double End)
{
    if (Beg >= d1 || d0 >= End) return 0;  // the month lies outside the growing season
    const bool begInside = d0 < Beg && Beg < d1;
    const bool endInside = d0 < End && End < d1;
    double DD = 0;
    if (SW0 > WP && SW > WP) {
        DD = 0;
    } else if (SW0 <= WP && SW <= WP) {  // dry all month
        DD = days;
        if (begInside) DD = d1 - Beg;
        if (endInside) DD = End - d0;
    } else if (SW0 > WP) {  // drying: the dry part is the end of the month
        DD = (WP - SWe) * days / (SW0 - SWe);
        if (begInside) DD = std::min(DD, d1 - Beg);
        if (endInside) DD = DD - (d1 - End);
        if (DD < 0) DD = 0;
    } else {  // wetting: the dry part is the start of the month
        DD = (WP - SW0) * days / (SW - SW0);
        if (begInside) DD = DD + d0 - Beg;
        if (endInside) DD = std::min(DD, End - d0);
        if (DD < 0) DD = 0;
    }
    return DD;
}

double DroughtFactor(double DDI, int DroughtTol)
{
    const double tol = DroughtTol / 10.0;
    return std::sqrt((tol - std::min(DDI, tol)) / tol);
}

double DegdFactor(double Degd, double DegdMin, double DegdMax)
{
    const double f =
        4 * (Degd - DegdMin) * (DegdMax - Degd) / ((DegdMax - DegdMin) * (DegdMax - DegdMin));
    return f < 0 ? 0 : f;
}

MonthReals ModelState::TrendTempMeans() const
{
    MonthReals mean = TempMean;
    const ClimateTrend& trend = climateTrend;
    if (trend.warming == 0 || kyr <= trend.fromYear) return mean;  // the normals themselves
    for (int m = 1; m <= 12; ++m) {
        mean[m] = TempMean[m] + trend.warming * (kyr - trend.fromYear) / 100;
        // The run file's own limit: beyond it the evapotranspiration would lose its meaning.
        if (!(mean[m] >= -60 && mean[m] <= 60)) {
            throw RunFailure{FormatText("\n Error in year %d of plot %d: the warming takes TempMean of month %d to %s "
                                        "degrees C, outside -60 to 60",
                                        kyr, plotnum, m, ShownMean(mean[m]).c_str())};
        }
    }
    return mean;
}

MonthReals ModelState::TrendRainMeans() const
{
    MonthReals mean = RainMean;
    const ClimateTrend& trend = climateTrend;
    if (trend.precipitationChange == 0 || kyr <= trend.fromYear) return mean;
    const double factor = std::max(0.0, 1 + trend.precipitationChange * (kyr - trend.fromYear) / 10000);
    for (int m = 1; m <= 12; ++m) {
        mean[m] = RainMean[m] * factor;
        // The run file's limit, as for the temperature: the draws and the water balance stay finite.
        if (!(mean[m] <= 1000)) {
            throw RunFailure{FormatText("\n Error in year %d of plot %d: the precipitation change takes RainMean of "
                                        "month %d to %s cm, above 1000",
                                        kyr, plotnum, m, ShownMean(mean[m]).c_str())};
        }
    }
    return mean;
}

void ModelState::Climate()
{
    ClimateFacts& f = facts.climate;
    f.Reset();
    if (kyr == 1) SoilWater = FieldCap;
    BegGrowSeas = 1.0;
    EndGrowSeas = 365.0;
    bool springFound = false;
    double Degd = 0;
    double HeatIndex = 0;
    double totalPET = 0;
    double totalRain = 0;
    double totalRunoff = 0;
    double sumDryDays = 0;
    MonthReals MonthTemp{};
    MonthReals MonthRain{};

    // A month of the series replaces both draws of the month; they are still made, so that the
    // random stream goes on as without the series.
    const ClimateSeries::YearMonths* given = climateSeries.Find(recordNumber, kyr);
    const MonthReals meanTemp = TrendTempMeans();
    const MonthReals meanRain = TrendRainMeans();

    for (int m = 1; m <= 12; ++m) {
        const std::optional<ClimateMonth> series = given != nullptr ? (*given)[m] : std::nullopt;
        MonthTemp[m] = TempSD[m] * rnorm() + meanTemp[m];  // draw: the month's temperature
        if (series) MonthTemp[m] = series->temperature;
        if (series) ++seriesMonthsUsed;
        DrawnTemp[m] = MonthTemp[m];
        if (MonthTemp[m] > kGrowthBase) Degd += (MonthTemp[m] - kGrowthBase) * MonthDays[m];
        if (MonthTemp[m] <= 0) MonthTemp[m] = 0;  // frozen months count as 0 from here on
        HeatIndex += mathfn::Pow(0.2 * MonthTemp[m], 1.514);
        MonthRain[m] = RainSD[m] * rnorm() + meanRain[m];  // draw: the month's precipitation
        if (series) MonthRain[m] = series->precipitation;
        DrawnRain[m] = MonthRain[m];
        if (MonthRain[m] < 0) MonthRain[m] = 0;
        totalRain += MonthRain[m];

        // Season crossings with the month before; January looks back at last year's December,
        // which the first year of a plot does not have.
        if (m == 1 && kyr <= 1) continue;
        const double Tp = m == 1 ? PrevDecTemp : MonthTemp[m - 1];
        const double dayP = m == 1 ? kPrevDecMidDay : MidMonthDay[m - 1];
        const double Tc = MonthTemp[m];
        if (Tp < kGrowthBase && kGrowthBase <= Tc && !springFound) {
            BegGrowSeas = std::max(1.0, CrossingDay(dayP, Tp, MidMonthDay[m], Tc));
            springFound = true;  // the first spring crossing of the year counts
        } else if (Tp >= kGrowthBase && kGrowthBase > Tc) {
            EndGrowSeas = std::max(1.0, CrossingDay(dayP, Tp, MidMonthDay[m], Tc));  // the last counts
        }
    }

    TotLengGrowSeas = EndGrowSeas - BegGrowSeas + 1;
    if (TotLengGrowSeas <= 0) TotLengGrowSeas += 365;

    const double PetExp =
        (0.675 * (HeatIndex * HeatIndex * HeatIndex) - 77.1 * (HeatIndex * HeatIndex) + 17920 * HeatIndex +
         492390) *
        1e-6;

    // The bucket month by month; month m covers the days from its middle to the next month's.
    double day = 15;
    for (int m = 1; m <= 12; ++m) {
        const double d0 = day;
        const double d1 = d0 + MonthDays[m];
        day = d1;
        const double SW0 = SoilWater;
        double runoff = 0;
        // Without any month above 0 C there is no heat index and no evapotranspiration.
        double MonthPET = 0;
        if (HeatIndex > 0) {
            MonthPET = 1.6 * mathfn::Pow(10 * MonthTemp[m] / HeatIndex, PetExp) * DayLengthFactor(m, latidx);
        }
        totalPET += MonthPET;
        const double SWe = MonthRain[m] + SW0 - MonthPET;
        double SW = SWe;
        if (SW < WiltPoint) SW = WiltPoint;
        if (SW > FieldCap) {  // water above field capacity leaves within the month
            runoff = SW - FieldCap;
            SW = FieldCap;
            totalRunoff += runoff;
        }
        SoilWater = SW;
        const double DD =
            DryDays(SW0, SW, SWe, WiltPoint, MonthDays[m], d0, d1, BegGrowSeas, EndGrowSeas);
        sumDryDays += DD;
        f.months[m] = {MonthTemp[m], MonthPET, MonthRain[m], SoilWater, runoff, DD};
    }

    const double DDI = sumDryDays / TotLengGrowSeas;
    f.Degd = Degd;
    f.totalPET = totalPET;
    f.totalRain = totalRain;
    f.totalRunoff = totalRunoff;
    f.sumDryDays = sumDryDays;
    f.DDI = DDI;

    for (int k = 1; k <= nspec; ++k) {
        DroughtFact[k] = DroughtFactor(DDI, DroughtTol[k]);
        DegdFact[k] = DegdFactor(Degd, DegdMin[k], DegdMax[k]);
    }
    PrevDecTemp = MonthTemp[12];  // January of next year compares with it
    f.done = true;
}
