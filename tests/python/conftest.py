"""Shared fixtures of the Python package's tests: the examples and a database of the
command line's run of them, made once per session."""
import os
import sqlite3
import subprocess

import pytest

EXAMPLES = os.environ.get("QUARN_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
TEST_DATA = os.environ.get("QUARN_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "data"))
EXAMPLE_RUN = os.path.join(EXAMPLES, "southern_quebec.run")


def run_program(args, cwd):
    binary = os.environ.get("QUARN_BINARY")
    if not binary:
        pytest.skip("QUARN_BINARY names no program")
    subprocess.run([binary, "run", *args, "--quiet"], cwd=cwd, check=True, capture_output=True)


@pytest.fixture(scope="session")
def example_db(tmp_path_factory):
    """The command line's database of the examples' run file."""
    out = tmp_path_factory.mktemp("cli")
    run_program([EXAMPLE_RUN, "-o", str(out), "--sqlite", str(out / "results.db")], out)
    return str(out / "results.db")


def db_tables(path):
    with sqlite3.connect(path) as con:
        return {name for (name,) in con.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
