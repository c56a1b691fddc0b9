#!/usr/bin/env python3
"""Runs every R and Python recipe of docs/analysis.md against a results database.

Usage: run_analysis_recipes.py ANALYSIS_MD RESULTS_DB WORKDIR [NAME=DB ...]

The recipes are the fenced ```r and ```python blocks of the document, taken from it at each run
so that the document and the test cannot drift apart. Each runs in a directory of its own where
out/results.db is the given database (and out/NAME each further NAME=DB, e.g.
ensemble.db=ENSEMBLE_DB, and out/NAME.db every other database beside it), must exit 0 and must
write every plot file it saves (ggsave, savefig), which are then copied into WORKDIR. Exit 77
(skipped) when R with
DBI, RSQLite and ggplot2, or a Python with pandas and matplotlib, is missing, except under CI
(CI=true), which installs them with tools/install-test-deps.sh.
"""
import os
import re
import shutil
import subprocess
import sys

FENCE = re.compile(r"^```(r|python)\n(.*?)^```$", re.M | re.S)
HEADING = re.compile(r"^#+ (.*)$", re.M)
SAVED = re.compile(r"""(?:ggsave|savefig)\(\s*["']([^"']+)["']""")


def python_with_pandas():
    for candidate in ("/usr/bin/python3", shutil.which("python3")):
        if candidate and subprocess.run([candidate, "-c", "import pandas, matplotlib"],
                                        capture_output=True).returncode == 0:
            return candidate
    return None


def main():
    doc, db, work = sys.argv[1:4]
    links = {"results.db": db}
    for extra in sys.argv[4:]:
        name, _, path = extra.partition("=")
        links[name] = path
    text = open(doc, encoding="utf-8").read()
    recipes = []
    for m in FENCE.finditer(text):
        headings = HEADING.findall(text[:m.start()])
        recipes.append((m.group(1), headings[-1] if headings else "?", m.group(2)))
    languages = {lang for lang, _, _ in recipes}
    if languages != {"r", "python"}:
        sys.exit("docs/analysis.md holds no R or no Python recipe: " + ", ".join(sorted(languages)))

    rscript = shutil.which("Rscript")
    python = python_with_pandas()
    missing = []
    if not rscript or subprocess.run([rscript, "-e", "library(DBI); library(RSQLite); library(ggplot2)"],
                                     capture_output=True).returncode != 0:
        missing.append("R with DBI, RSQLite and ggplot2")
    if not python:
        missing.append("python3 with pandas and matplotlib")
    if missing:
        # Continuous integration installs them: there their absence is a failure.
        if os.environ.get("CI") == "true":
            print("no " + " and no ".join(missing) + " under CI: tools/install-test-deps.sh should have installed them")
            return 1
        print("SKIPPED: no " + " and no ".join(missing) + " (tools/install-test-deps.sh installs them)")
        return 77

    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = dict(os.environ, MPLBACKEND="Agg")
    failed = 0
    for number, (lang, title, code) in enumerate(recipes, 1):
        here = os.path.join(work, "recipe-%d" % number)
        os.makedirs(os.path.join(here, "out"))
        for name, path in links.items():
            os.symlink(os.path.abspath(path), os.path.join(here, "out", name))
        # The other runs' databases beside it (the thinned examples: thinned.db).
        for other in sorted(os.listdir(os.path.dirname(os.path.abspath(db)))):
            if other.endswith(".db") and other != os.path.basename(db) and other not in links:
                os.symlink(os.path.join(os.path.dirname(os.path.abspath(db)), other), os.path.join(here, "out", other))
        script = os.path.join(here, "recipe.R" if lang == "r" else "recipe.py")
        with open(script, "w", encoding="utf-8") as f:
            f.write(code)
        command = [rscript, "--vanilla", script] if lang == "r" else [python, script]
        run = subprocess.run(command, cwd=here, env=env, capture_output=True, text=True, timeout=300)
        plots = SAVED.findall(code)
        problems = []
        if run.returncode != 0:
            problems.append("exit status %d" % run.returncode)
        if not plots:
            problems.append("the recipe saves no plot")
        for plot in plots:
            path = os.path.join(here, plot)
            if not os.path.isfile(path) or os.path.getsize(path) == 0:
                problems.append("no plot file " + plot)
            else:
                shutil.copy(path, os.path.join(work, plot))
        name = "%-6s %s" % ("R" if lang == "r" else "Python", title)
        if problems:
            failed += 1
            print("FAIL  %s: %s" % (name, "; ".join(problems)))
            print(run.stdout[-3000:] + run.stderr[-3000:])
        else:
            sizes = ", ".join("%s (%d bytes)" % (p, os.path.getsize(os.path.join(here, p))) for p in plots)
            print("ok    %s -> %s" % (name, sizes))
    print("%d recipes, %d failed; plots in %s" % (len(recipes), failed, work))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
