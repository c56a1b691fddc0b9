#!/usr/bin/env python3
"""Every value that the report of a run plots equals the database's: the page's data sets, as
the page's script hands them to the charts, against the tables of RESULT, chart by chart and
record by record (values as the page rounds them, to 4 significant digits). The tables of the
interventions and of the management rules applied too, and the years each marks.

Usage: report_values_test.py QUARN RESULT WORKDIR
"""
import html.parser
import json
import os
import re
import sqlite3
import subprocess
import sys


def r4(x):
    return float("%.4g" % x)


def page_views(path):
    text = open(path, encoding="utf-8").read()
    page = json.loads(re.search(r'id="report-views">(.*?)</script>', text, re.S).group(1))

    def rows(view):
        out = []
        name = view["data"]["name"]
        data = page["datasets"][name]
        for values in data["rows"]:
            out.append(dict(zip(data["fields"], values)))
        return out

    return text, page["views"], rows


class Tables(html.parser.HTMLParser):
    """The rows of each <table class="data"> by its id."""

    def __init__(self):
        super().__init__()
        self.tables, self.current, self.cell = {}, None, None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "table" and a.get("class") == "data":
            self.current = self.tables.setdefault(a["id"], [])
        elif tag == "tr" and self.current is not None:
            self.current.append([])
        elif tag == "td" and self.current is not None:
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "table":
            self.current = None
        elif tag == "td" and self.cell is not None:
            self.current[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def main(quarn, result, work):
    os.makedirs(work, exist_ok=True)
    page_file = os.path.join(work, "report.html")
    subprocess.run([quarn, "report", result, "-o", page_file, "--force"], check=True, stdout=subprocess.DEVNULL)
    text, views, rows = page_views(page_file)
    db = sqlite3.connect(result)
    failures = []
    checked = {}

    def same(what, page_set, db_set):
        checked[what] = len(db_set)
        if page_set != db_set:
            failures.append("%s: the page plots %d values the database lacks, lacks %d: %s"
                            % (what, len(page_set - db_set), len(db_set - page_set),
                               sorted(page_set ^ db_set)[:4]))
        elif not db_set:
            failures.append("%s: nothing to compare" % what)

    for record, area in db.execute("SELECT record, area_m2 FROM plot WHERE replicate = 1 ORDER BY record"):
        per_ha = 10000.0 / area
        v = lambda kind: views["record-%d-%s" % (record, kind)]
        q = lambda sql: set(db.execute(sql, (record,)))
        tag = "record %d " % record

        same(tag + "basal area and stems",
             {(r["year"], r["species_number"], r["basal_area_m2_per_ha"], r["stems_per_ha"]) for r in rows(v("basal_area"))},
             {(y, s, r4(b), r4(n)) for y, s, b, n in
              q("SELECT year, species_number, basal_area_m2_per_ha, stems_per_ha FROM stand WHERE record = ?")})
        same(tag + "leaf-area index",
             {(r["year"], r["leaf_area_index"]) for r in rows(v("leaf_area"))},
             {(y, r4(x)) for y, x in q("SELECT year, leaf_area_index FROM canopy WHERE record = ?")})
        same(tag + "light at the ground",
             {(r["year"], r["available_light"]) for r in rows(v("ground_light"))},
             {(y, r4(x)) for y, x in q("SELECT year, available_light FROM light l WHERE record = ? AND layer ="
                                       " (SELECT min(layer) FROM light m WHERE m.record = l.record AND m.year = l.year"
                                       " AND m.available_light >= 0)")})
        same(tag + "degree-days and drought",
             {(r["year"], r["degree_days"], r["drought_index"]) for r in rows(v("degree_days"))},
             {(y, r4(d), r4(x)) for y, d, x in q("SELECT year, degree_days, drought_index FROM climate WHERE record = ?")})

        # Bars of p years: the yearly mean of the deaths of each cause, and of the new stems.
        bars = rows(v("mortality"))
        p = bars[0]["year_end"] - bars[0]["year"]
        deaths = {}
        for sql, cause in (("SELECT year, sum(dead_stress_per_plot) FROM mortality WHERE record = ? GROUP BY year", "stress"),
                           ("SELECT year, sum(dead_chance_per_plot) FROM mortality WHERE record = ? GROUP BY year", "chance"),
                           ("SELECT year, sum(removed_stems_per_plot) FROM thinning WHERE record = ? GROUP BY year", "cut"),
                           ("SELECT year, sum(stems_removed_per_ha) * %r / 10000 FROM management WHERE record = ?"
                            " GROUP BY year" % area, "cut")):
            for year, n in q(sql):
                key = ((year - 1) // p * p + 1, cause)
                deaths[key] = deaths.get(key, 0) + n
        same(tag + "deaths and cuts",
             {(r["year"], r["cause"], r["stems_per_ha"]) for r in bars},
             {(y, c, r4(n * per_ha / p)) for (y, c), n in deaths.items() if n > 0})
        born = {}
        for year, n in q("SELECT year, sum(new_stems_per_plot) FROM regeneration WHERE record = ? GROUP BY year"):
            key = (year - 1) // p * p + 1
            born[key] = born.get(key, 0) + n
        page_born = {}
        for r in rows(v("regeneration")):
            page_born[r["year"]] = page_born.get(r["year"], 0) + r["stems_per_ha"]
        # The species of a bar are summed again (each rounded on the page): within 0.1 %.
        expected = {y: n * per_ha / p for y, n in born.items() if n > 0}
        checked[tag + "new stems"] = len(expected)
        if set(page_born) != set(expected) or any(abs(page_born[y] - n) > 1e-3 * n for y, n in expected.items()):
            failures.append(tag + "new stems: the page plots %s, the database holds %s"
                            % (sorted(page_born.items())[:4], sorted(expected.items())[:4]))

        classes = rows(v("diameters"))
        years = sorted({r["year"] for r in classes})
        same(tag + "diameter classes",
             {(r["year"], r["species_number"], r["dbh_min_cm"], r["stems_per_ha"]) for r in classes},
             {(y, s, r4(lo), r4(n)) for y, s, lo, n in
              q("SELECT year, species_number, dbh_min_cm, stems_per_ha FROM size_class WHERE record = ?"
                " AND stems_per_ha > 0 AND year IN (%s)" % ",".join(map(str, years)))})
        for r in classes:
            width = r["dbh_max_cm"] - r["dbh_min_cm"]
            if abs(r["stems_per_ha_per_cm"] * width - r["stems_per_ha"]) > 1e-3 * r["stems_per_ha"]:
                failures.append(tag + "diameter class %s: %s stems/ha per cm over %s cm is not %s stems/ha"
                                % (r["class"], r["stems_per_ha_per_cm"], width, r["stems_per_ha"]))
        trees = rows(v("map"))
        years = sorted({r["year"] for r in trees})
        same(tag + "map",
             {(r["year"], r["tree_id"], r["x_m"], r["y_m"], r["crown_width_m"]) for r in trees},
             {(y, t, r4(x), r4(yy), r4(w)) for y, t, x, yy, w in
              q("SELECT year, tree_id, x_m, y_m, crown_width_m FROM tree WHERE record = ? AND year IN (%s)"
                % ",".join(map(str, years)))})
        # The years of the interventions (dashed rules), and those in which a management rule
        # cut or planted (solid rules whose data name the rules, in the order applied).
        cut_years = sorted({y for (y,) in q("SELECT DISTINCT year FROM thinning WHERE record = ?")})
        rule_years = {}
        for year, rule in db.execute("SELECT year, rule FROM management WHERE record = ? AND (stems_removed_per_ha > 0"
                                     " OR stems_planted_per_ha > 0) ORDER BY year, rowid", (record,)):
            names = rule_years.setdefault(year, [])
            if rule not in names:
                names.append(rule)
        rule_years = [(y, ", ".join(names)) for y, names in sorted(rule_years.items())]
        for kind in ("basal_area", "stems", "leaf_area", "mortality"):
            marks = [layer for layer in v(kind).get("layer", [])[1:] if layer["mark"]["type"] == "rule"]
            marked = [r["year"] for layer in marks if "strokeDash" in layer["mark"] for r in rows(layer)]
            ruled = [(r["year"], r["rule"]) for layer in marks if "strokeDash" not in layer["mark"] for r in rows(layer)]
            if marked != cut_years:
                failures.append(tag + "%s marks the years %s, the interventions were in %s" % (kind, marked, cut_years))
            if ruled != rule_years:
                failures.append(tag + "%s marks the rules %s, they cut or planted in %s" % (kind, ruled, rule_years))
        checked[tag + "marked years"] = len(cut_years) + len(rule_years)

    # The table of the interventions: stems per hectare with one decimal, basal area with two.
    tables = Tables()
    tables.feed(text)
    for record, area in db.execute("SELECT record, area_m2 FROM plot WHERE replicate = 1 ORDER BY record"):
        expected = [[str(y), "%.1f" % (n * 10000.0 / area), "%.2f" % b] for y, n, b in db.execute(
            "SELECT year, removed_stems_per_plot, removed_basal_area_m2_per_ha FROM thinning WHERE record = ?"
            " ORDER BY year, rowid", (record,))]
        shown = [[row[0], row[3], row[4]] for row in tables.tables.get("record-%d-interventions" % record, [[]])[1:]]
        checked["record %d interventions" % record] = len(expected)
        if shown != expected:
            failures.append("record %d: the table of interventions shows %s, the database holds %s" % (record, shown, expected))
        expected = [[str(y), rule, "%.1f" % n, "%.2f" % b, "%.1f" % planted, "-" if c is None else "%.2f" % c]
                    for y, rule, n, b, planted, c in db.execute(
            "SELECT year, rule, stems_removed_per_ha, basal_area_removed_m2_per_ha, stems_planted_per_ha,"
            " condition_value FROM management WHERE record = ? ORDER BY year, rowid", (record,))]
        shown = tables.tables.get("record-%d-management" % record, [[]])[1:]
        checked["record %d management rules" % record] = len(expected)
        if shown != expected:
            failures.append("record %d: the table of management rules shows %s, the database holds %s" % (record, shown, expected))

    for what, n in sorted(checked.items()):
        print("%-40s %6d values" % (what, n))
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
