"""The Python recipes of docs/analysis.md (its ```py blocks) run as they stand, from a directory
holding the examples, with the built program on PATH: each must exit 0 (the management recipe
asserts that its callback and its rule end with the same trees)."""
import os
import re
import subprocess
import sys

import pytest

from conftest import EXAMPLES

DOC = os.path.join(os.path.dirname(__file__), "..", "..", "docs", "analysis.md")
FENCE = re.compile(r"^```py\n(.*?)^```$", re.M | re.S)
HEADING = re.compile(r"^#+ (.*)$", re.M)


def recipes():
    text = open(DOC, encoding="utf-8").read()
    return [(HEADING.findall(text[:m.start()])[-1], m.group(1)) for m in FENCE.finditer(text)]


@pytest.mark.parametrize("title,code", recipes(), ids=[t for t, _ in recipes()])
def test_recipe_runs(tmp_path, title, code):
    binary = os.environ.get("QUARN_BINARY")
    if not binary:
        pytest.skip("QUARN_BINARY names no program")
    os.symlink(os.path.abspath(EXAMPLES), tmp_path / "examples")
    (tmp_path / "out").mkdir()
    env = dict(os.environ, PATH=os.path.dirname(os.path.abspath(binary)) + os.pathsep + os.environ.get("PATH", ""))
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, env=env, capture_output=True, text=True)
    assert done.returncode == 0, f"{title}:\n{done.stdout}\n{done.stderr}"
