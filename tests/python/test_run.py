"""quarn.run: the tables of an in-memory run equal the command line's database of the same
run, value for value and with the same columns and types."""
import os
import sqlite3
import threading

import pandas as pd
import pytest

import quarn
from conftest import EXAMPLE_RUN, EXAMPLES, TEST_DATA, run_program

# Columns of the run table that say when and how the run was started rather than what it computed.
RUN_CIRCUMSTANCES = ["run_id", "run_key", "started_utc", "finished_utc", "command_line", "run_file", "intervention_file",
                     "climate_file", "inputs_sha256"]


def database_frames(path):
    with sqlite3.connect(path) as con:
        names = [n for (n,) in con.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")]
        return {n: pd.read_sql_query(f"SELECT * FROM {n}", con) for n in names}


def comparable(frame, name):
    drop = RUN_CIRCUMSTANCES if name == "run" else ["run_key"]
    frame = frame.drop(columns=drop)
    return frame.sort_values(list(frame.columns)).reset_index(drop=True) if len(frame) else frame


def assert_same_tables(mine, theirs):
    assert list(mine) == list(theirs)
    for name in theirs:
        assert list(mine[name].columns) == list(theirs[name].columns), name
        pd.testing.assert_frame_equal(comparable(mine[name], name), comparable(theirs[name], name),
                                      check_dtype=False, check_index_type=False, check_exact=True, obj=name)
        # The same kinds of values: numbers stay numbers and text stays text.
        for column in mine[name].columns:
            if len(theirs[name]) and theirs[name][column].notna().all():
                assert mine[name][column].dtype.kind == theirs[name][column].dtype.kind, (name, column)


CASES = [
    ([], {}),
    (["--thin", os.path.join(EXAMPLES, "thinning.txt")], {"thinning": os.path.join(EXAMPLES, "thinning.txt")}),
    (["--management", os.path.join(EXAMPLES, "management.toml")],
     {"management": os.path.join(EXAMPLES, "management.toml")}),
    (["--warming", "2", "--precipitation-change", "-10", "--trend-from-year", "20", "--tables", "stand,tree,climate",
      "--tree-every", "3", "--lang", "fr"],
     {"warming": 2, "precipitation_change": -10, "trend_from_year": 20, "tables": "stand,tree,climate",
      "tree_every": 3, "language": 2}),
    (["--replicates", "3", "--jobs", "2", "--seed", "7", "--reports", "none"], {"replicates": 3, "jobs": 2, "seed": 7}),
    (["--replicates", "2", "--thin", os.path.join(EXAMPLES, "thinning.txt"), "--reports", "none", "--tables",
      "stand,ensemble_stand"],
     {"replicates": 2, "thinning": os.path.join(EXAMPLES, "thinning.txt"), "tables": ["stand", "ensemble_stand"]}),
    (["--jobs", "3"], {"jobs": 3}),
]


@pytest.mark.parametrize("args,options", CASES, ids=["plain", "thinned", "managed", "warmer-french-some-tables",
                                                     "ensemble", "thinned-ensemble-summary", "jobs-alone"])
def test_tables_equal_the_command_lines_database(tmp_path, args, options):
    run_program([EXAMPLE_RUN, "-o", str(tmp_path), "--sqlite", str(tmp_path / "cli.db"), *args], tmp_path)
    theirs = database_frames(tmp_path / "cli.db")
    results = quarn.run(EXAMPLE_RUN, **options)
    assert_same_tables(results.tables, theirs)
    assert results.run["status"][0] == "completed"
    results.to_sqlite(tmp_path / "mine.db")
    assert_same_tables(database_frames(tmp_path / "mine.db"), theirs)
    with pytest.raises(quarn.Error, match="mine.db"):
        results.to_sqlite(tmp_path / "mine.db")  # never replaces a database


def test_runs_on_two_threads_equal_runs_one_after_the_other():
    sources = [EXAMPLE_RUN, os.path.join(TEST_DATA, "two_plots.run")]
    alone = [quarn.run(s).tables for s in sources]
    together = [None, None]

    def one(i):
        together[i] = quarn.run(sources[i]).tables

    threads = [threading.Thread(target=one, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for a, b in zip(alone, together):
        for name in a:
            pd.testing.assert_frame_equal(comparable(a[name], name), comparable(b[name], name), check_exact=True)


def test_unusable_inputs_raise_the_command_lines_message(tmp_path):
    lines = open(os.path.join(TEST_DATA, "small_plot.run")).read().split("\n")
    lines[2] = "303 45.2 -71.9 high"
    bad = tmp_path / "bad.run"
    bad.write_text("\n".join(lines))
    thin = tmp_path / "thin.txt"
    thin.write_text("this is no intervention record\n")
    for call, message in [
        (lambda: quarn.run(bad), r"bad\.run, line 3.*high"),
        (lambda: quarn.run(EXAMPLE_RUN, thinning=thin), r"thin\.txt"),
        (lambda: quarn.run(EXAMPLE_RUN, tables=["stand", "trees"]), "no table is named trees"),
        (lambda: quarn.run(EXAMPLE_RUN, climate=tmp_path / "none.csv"), "cannot read the climate file"),
    ]:
        with pytest.raises(quarn.Error, match=message):
            call()
    for bad, message in [({"replicates": 0}, "replicates must be"), ({"replicates": 2, "rng": "ran2"}, "mt19937_64"),
                         ({"seed": -1}, "seed must be")]:
        with pytest.raises((ValueError, quarn.Error), match=message):
            quarn.run(EXAMPLE_RUN, **bad)
