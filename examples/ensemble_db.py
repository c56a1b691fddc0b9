"""Reads the stand of an ensemble from its database (`quarn run ... --replicates N --sqlite FILE`)
and summarises it over the replicates: mean and 5-95 % band of the basal area and the stems per
hectare, by species and in total, and the species that lead.

Every query of the examples' scripts is in QUERIES below; they read only the keys (record,
replicate, year, species_number), the plot and species names, the stand's basal area and stems
and the climate's degree-days, growing season and drought index.

A replicate in which a species has no row in a year (no stem of 0.5 cm or more) counts as 0 for
it, and as 0 in total when it has no row at all: every replicate that the plot table lists enters
every figure. The quantiles interpolate linearly between order statistics (the default of R's
quantile() and numpy's percentile()).
"""
import math
import sqlite3
import urllib.parse
from collections import defaultdict

QUERIES = {
    "units": "SELECT record, replicate, plot_name FROM plot ORDER BY record, replicate",
    "species": "SELECT record, species_number, name_en FROM species",
    "stand": "SELECT record, replicate, year, species_number, basal_area_m2_per_ha, stems_per_ha"
             " FROM stand ORDER BY record, replicate, year, species_number",
    "climate": "SELECT record, replicate, year, degree_days, growing_season_start_day, growing_season_end_day,"
               " drought_index FROM climate",
}

BASAL_AREA, STEMS = 0, 1


def quantile(values, p):
    """Linear interpolation between the order statistics (type 7 of R)."""
    x = sorted(values)
    h = (len(x) - 1) * p
    lo = math.floor(h)
    hi = min(lo + 1, len(x) - 1)
    return x[lo] + (h - lo) * (x[hi] - x[lo])


def summary(values):
    """(mean, 5 % quantile, 95 % quantile) of a list of numbers."""
    return sum(values) / len(values), quantile(values, 0.05), quantile(values, 0.95)


class Ensemble:
    """The stand rows of one ensemble database, per record, year and replicate."""

    def __init__(self, path):
        con = sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(path), uri=True)
        try:
            self.replicates = defaultdict(list)
            self.plot_name = {}
            for record, replicate, name in con.execute(QUERIES["units"]):
                self.replicates[record].append(replicate)
                self.plot_name[record] = name
            self.species_name = {(r, s): n for r, s, n in con.execute(QUERIES["species"])}
            # (record, year) -> replicate -> species -> (basal area, stems)
            self.stand = defaultdict(lambda: defaultdict(dict))
            for record, replicate, year, species, ba, stems in con.execute(QUERIES["stand"]):
                self.stand[(record, year)][replicate][species] = (ba, stems)
            # (record, replicate, year) -> (degree-days, growing season in days, dry days in it)
            self.climate = {}
            for r, rep, y, degree_days, start, end, drought in con.execute(QUERIES["climate"]):
                season = end - start + 1
                if season <= 0:
                    season += 365  # a season across the new year, as the model counts it
                self.climate[(r, rep, y)] = (degree_days, season, drought * season)
        finally:
            con.close()
        if not self.replicates:
            raise ValueError(path + ": the plot table holds no unit")

    def record(self, plot_name):
        """The record number of a plot name."""
        for record, name in self.plot_name.items():
            if name == plot_name:
                return record
        raise KeyError("no record named " + plot_name)

    def years(self, record):
        """The output years in which some replicate has stand rows."""
        return sorted(y for (r, y) in self.stand if r == record)

    def _rows(self, record, year):
        if (record, year) not in self.stand:
            raise KeyError("no stand rows of record %d in year %d" % (record, year))
        return self.stand[(record, year)]

    def totals(self, record, year, column=BASAL_AREA):
        """One total per replicate (over the species in catalogue order), 0 for a bare plot."""
        rows = self._rows(record, year)
        return [sum(v[column] for _, v in sorted(rows.get(rep, {}).items())) for rep in self.replicates[record]]

    def species_values(self, record, year, species, column=BASAL_AREA):
        rows = self._rows(record, year)
        return [rows.get(rep, {}).get(species, (0.0, 0.0))[column] for rep in self.replicates[record]]

    def species_present(self, record):
        """Every species with a stand row in some replicate and year, in catalogue order."""
        return sorted({s for (r, _), reps in self.stand.items() if r == record for sp in reps.values() for s in sp})

    def leading(self, record, year, count=3):
        """The species of the largest mean basal area: (name, share of the mean total basal area,
        replicates in which the species has the largest basal area), largest first."""
        rows = self._rows(record, year)
        total = sum(self.totals(record, year)) / len(self.replicates[record])
        means = []
        for species in self.species_present(record):
            values = self.species_values(record, year, species)
            means.append((sum(values) / len(values), species))
        means.sort(key=lambda m: (-m[0], m[1]))
        leaders = defaultdict(int)
        for rep in self.replicates[record]:
            stand = rows.get(rep, {})
            if stand:
                top = max(stand.items(), key=lambda item: (item[1][BASAL_AREA], -item[0]))
                leaders[top[0]] += 1
        return [(self.species_name[(record, s)], m / total if total > 0 else 0.0, leaders[s])
                for m, s in means[:count] if m > 0]

    def climate_values(self, record, year, column):
        """Per replicate, the year's degree-days (column 0), growing season (1, days) or dry days (2)."""
        return [self.climate[(record, rep, year)][column] for rep in self.replicates[record]]

    def mean_degree_days(self, record, first_year, last_year):
        """Per replicate, the mean degree-days of the years first_year to last_year."""
        span = range(first_year, last_year + 1)
        return [sum(self.climate[(record, rep, y)][0] for y in span) / len(span) for rep in self.replicates[record]]
