// Weather given instead of drawn, and trends of the monthly normals: what a run may add to the
// plot's stationary climate. Climate() reads both every year; without them it draws every month
// from the normals alone.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <utility>

// One month's given weather.
struct ClimateMonth {
    double temperature = 0;    ///< mean temperature, degrees C
    double precipitation = 0;  ///< precipitation, cm (a negative value counts as 0, like a draw)
};

// Monthly weather for some years, for every record or record by record.
struct ClimateSeries {
    // Months given for one year: slot m (January = 1 .. December = 12) when given; slot 0 unused.
    using YearMonths = std::array<std::optional<ClimateMonth>, 13>;

    // Years of the series by (record, year): record 0 serves every record; a series given per
    // record keys each year by the record's position in the run file, from 1.
    std::map<std::pair<int, int>, YearMonths> years;
    bool perRecord = false;
    // The series' year of simulated year 1 (1: the series counts simulated years).
    int firstYear = 1;

    // The months given for simulated year `year` of record `record`, or null.
    const YearMonths* Find(int record, int year) const
    {
        if (years.empty()) return nullptr;
        const long long fileYear = static_cast<long long>(year) + firstYear - 1;
        if (fileYear < -2147483647LL || fileYear > 2147483647LL) return nullptr;
        const auto it = years.find({perRecord ? record : 0, static_cast<int>(fileYear)});
        return it == years.end() ? nullptr : &it->second;
    }
};

// Linear trends of the monthly means from which the months are drawn: in simulated year y after
// fromYear, TempMean + warming (y - fromYear) / 100 and RainMean max(0, 1 + precipitationChange
// (y - fromYear) / 10000). The standard deviations and given months are left as they are.
struct ClimateTrend {
    double warming = 0;              ///< degrees C per 100 years
    double precipitationChange = 0;  ///< percent per 100 years
    int fromYear = 1;                ///< simulated year where the trends start from 0
};
