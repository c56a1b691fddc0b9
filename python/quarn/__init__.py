"""QUARN from Python: forest plots simulated tree by tree and year by year.

    import quarn
    plot = quarn.Plot("examples/southern_quebec.run")   # the first record
    plot.step(10)                                       # ten years
    plot.trees()                                        # a DataFrame of the living trees

    results = quarn.run("examples/southern_quebec.run", warming=2)
    results.stand                                       # the database's stand table

Every failure of the model library is a ``quarn.Error`` (a RuntimeError) whose message names
the run file, line and field where they apply. See docs/analysis.md.
"""
import os
import threading

import pandas as pd

from ._quarn import Error, Simulation, run_tables, version

__all__ = ["Error", "Plot", "Results", "run", "version", "read_source"]


def read_source(source):
    """The run file's bytes and the name its messages give it.

    `source` is a path (str or os.PathLike), the text of a run file itself (a str holding a
    line feed, taken as the bytes of its UTF-8 form) or its bytes."""
    if isinstance(source, os.PathLike) or (isinstance(source, str) and "\n" not in source):
        path = os.fspath(source)
        try:
            with open(path, "rb") as f:
                return f.read(), path
        except OSError as e:
            raise Error(f"cannot read the run file {path}: {e.strerror}") from None
    if isinstance(source, (bytes, bytearray)):
        return bytes(source), "run file"
    if isinstance(source, str):
        return source.encode("utf-8"), "run file"
    raise TypeError("source must be a run file's path, text or bytes")


class Plot:
    """One plot record of a run file, simulated year by year.

    Between years, code can look at the trees and the stand and remove or plant trees; the
    plot writes no file. Each Plot owns its model state: any number can run side by side, and
    threads sharing one Plot take turns (a call waits for a step() of another thread to end)."""

    def __init__(self, source, record=1, *, language=1, _simulation=None):
        self._lock = threading.RLock()
        if _simulation is not None:
            self._sim = _simulation
            return
        text, name = read_source(source)
        self._text = text
        self._sim = Simulation(text, record, language, name)

    @classmethod
    def restore(cls, snapshot, source, *, language=1):
        """A plot continued from the bytes of save(), with the run file it was saved from."""
        text, _ = read_source(source)
        plot = cls(None, _simulation=Simulation.restore(text, bytes(snapshot), "snapshot", language))
        plot._text = text
        return plot

    def step(self, years=1):
        """Simulates up to `years` years (fewer at the record's end); returns how many ran.
        Ctrl-C stops between two years with KeyboardInterrupt."""
        with self._lock:
            return self._sim.step(int(years))

    @property
    def year(self):
        """The last finished year, 0 after the set-up."""
        with self._lock:
            return self._sim.year

    @property
    def years(self):
        """The record's number of years."""
        with self._lock:
            return self._sim.years

    @property
    def done(self):
        with self._lock:
            return self._sim.year >= self._sim.years

    @property
    def record(self):
        with self._lock:
            return self._sim.record

    @property
    def plot_number(self):
        with self._lock:
            return self._sim.plot_number

    @property
    def plot_name(self):
        with self._lock:
            return self._sim.plot_name

    @property
    def plot_area_m2(self):
        with self._lock:
            return self._sim.plot_area_m2

    def species_codes(self):
        """The record's species abbreviations, species number 1 first."""
        with self._lock:
            return [self._sim.species_code(i) for i in range(1, self._sim.species_count + 1)]

    def species_number(self, species):
        """The species number of a number or an abbreviation of the record."""
        if isinstance(species, str):
            codes = self.species_codes()
            if species not in codes:
                raise Error(f"species {species!r} has no line in the record ({', '.join(codes)})")
            return codes.index(species) + 1
        return int(species)

    def trees(self):
        """The living trees, one row each, in the plot's order."""
        with self._lock:
            return pd.DataFrame(self._sim.trees())

    def stand(self):
        """The stand now: totals (a dict) and 'species', a DataFrame of one row per species."""
        with self._lock:
            tally = self._sim.stand()
        tally["species"] = pd.DataFrame(tally["species"])
        return tally

    def weather(self):
        """The last simulated year's weather: monthly temperature and rain and the season's
        figures (year 0 before the first step)."""
        with self._lock:
            return self._sim.weather()

    def facts(self):
        """The last simulated year's facts: its weather (as weather() gives it) and 'events', a
        DataFrame of the trees that died ('stress' or 'chance') and of the new stems
        ('established'), with tree_id, species, dbh_cm and what."""
        with self._lock:
            facts = self._sim.weather()
            facts["events"] = pd.DataFrame(self._sim.events(), columns=["tree_id", "species", "dbh_cm", "what"])
        return facts

    def remove(self, ids):
        """Removes the trees with these identifiers (all or none: an unknown one raises)."""
        ids = [int(i) for i in ids]
        with self._lock:
            self._sim.remove(ids)

    def plant(self, species, x, y, dbh):
        """Plants a tree (species number or abbreviation) at (x, y) m with diameter dbh cm;
        returns its identifier."""
        number = self.species_number(species)
        with self._lock:
            return self._sim.plant(number, float(x), float(y), float(dbh))

    def save(self):
        """The whole state after the last year, as bytes for Plot.restore (and for
        `quarn run --from-state`)."""
        with self._lock:
            return self._sim.save()

    def __repr__(self):
        return f"<quarn.Plot {self.plot_name!r} record {self.record}, year {self.year} of {self.years}>"


def _frame(columns):
    data = {}
    for name, kind, values, nulls in columns:
        if kind == "integer":
            # int64 as the database's reader gives it, the nullable Int64 where NULLs are.
            data[name] = values if nulls is None else pd.arrays.IntegerArray(values, nulls)
        elif kind == "real":
            data[name] = values
        else:
            data[name] = pd.Series(values, dtype="object")
    return pd.DataFrame(data, columns=[c[0] for c in columns])


class Results:
    """The tables of one run, as DataFrames named and typed as the database's tables:
    ``results.stand``, ``results["tree"]``, ``results.tables`` (a dict, the database's order)."""

    def __init__(self, raw):
        self._raw = raw
        self.tables = {name: _frame(columns) for name, columns in raw.tables()}

    def __getitem__(self, name):
        return self.tables[name]

    def __getattr__(self, name):
        tables = self.__dict__.get("tables", {})
        if name in tables:
            return tables[name]
        raise AttributeError(name)

    def __iter__(self):
        return iter(self.tables)

    def to_sqlite(self, path):
        """Writes the tables into a new database file, as `quarn run --sqlite` makes one."""
        self._raw.to_sqlite(os.fspath(path))


def _read_named(source, what):
    if source is None:
        return None, None
    path = os.fspath(source)
    try:
        with open(path, "rb") as f:
            return path, f.read()
    except OSError as e:
        raise Error(f"cannot read the {what} file {path}: {e.strerror}") from None


def run(source, *, replicates=None, seed=None, rng=None, jobs=None, climate=None, climate_first_year=None,
        warming=0, precipitation_change=0, trend_from_year=None, thinning=None, management=None,
        tables=None, tree_every=None, language=1, threads=None):
    """Runs every record of a run file in memory as ``quarn run --sqlite`` does and returns
    its tables (Results). The keywords are the command line's options: climate (--climate, a
    series file), climate_first_year, warming, precipitation_change, trend_from_year,
    thinning (--thin, an intervention file), management (--management), tables (--tables),
    tree_every, language (1 English, 2 French) and threads; replicates, rng, seed and jobs make
    an ensemble as --replicates, --rng, --seed and --jobs do (with its ensemble_stand table).
    Raises quarn.Error with the command line's message when an input cannot be used or a
    record fails; Ctrl-C stops the run within about a second with KeyboardInterrupt."""
    for name, value in (("replicates", replicates), ("jobs", jobs)):
        if value is not None and (not isinstance(value, int) or value < 1):
            raise ValueError(f"quarn.run: {name} must be a whole number from 1, found {value!r}")
    if seed is not None and (not isinstance(seed, int) or not 0 <= seed < 2**64):
        raise ValueError(f"quarn.run: seed must be a whole number from 0 to 2**64 - 1, found {seed!r}")
    text, name = read_source(source)
    thin_name, thin_text = _read_named(thinning, "intervention")
    rules_name, rules_text = _read_named(management, "management")
    if isinstance(tables, str):
        tables = [t.strip() for t in tables.split(",") if t.strip()]
    options = {
        "run_file_name": name, "language": language,
        "intervention_name": thin_name, "intervention_text": thin_text,
        "management_name": rules_name, "management_text": rules_text,
        "climate": os.fspath(climate) if climate is not None else None,
        "climate_first_year": climate_first_year, "warming": warming,
        "precipitation_change": precipitation_change, "trend_from_year": trend_from_year,
        "tables": list(tables) if tables is not None else None, "tree_every": tree_every, "threads": threads,
        "replicates": replicates, "jobs": jobs, "rng": rng, "seed": seed,
    }
    return Results(run_tables(text, options))
