// The reference of the results' tables as Markdown. The tables, columns, keys, references and
// the list of changes come from the schema; the text around them is written here. The tool
// database_doc prints it and a test keeps docs/database.md equal to it.
#include "export/database_doc.h"

#include "export/schema.h"

namespace {

const char* kIntro = R"(# The results database and CSV files

<!-- Generated from src/export/schema.cpp by the tool database_doc: do not edit here.
     Regenerate with `cmake --build build --target database_doc`. -->

`quarn run … --sqlite FILE` writes every result of the run into one SQLite database, and
`--csv DIR` writes the same tables as CSV files `DIR/<table>.csv`. Both are written as the run
goes, next to the text reports, which stay byte for byte as they are without the options. The
tables are long (one row per observation), keyed by the run, the plot record and the replicate,
with the unit in each column name. Values are the ones the model holds, at full precision: where
the text reports print `12.35`, the database holds `12.3456789012345`. On the examples (both
records, thinned) the database takes 1.8 MB and the CSV files as much; `tools/bench_export.sh`
times a run with and without them.

```sh
quarn run examples/southern_quebec.run --thin examples/thinning.txt -o out --sqlite out/run.db
sqlite3 out/run.db "SELECT year, SUM(basal_area_m2_per_ha) FROM stand WHERE record = 2 GROUP BY year"
```

## Options

| Option | Default | Meaning |
|---|---|---|
| `--sqlite FILE` | none | create the database `FILE`. It must not exist: an existing file is never replaced (the run does not start, the message names the file; remove it or name another one) |
| `--csv DIR` | none | write the tables as `DIR/<table>.csv`; `DIR` is created, with its parents, if missing. The run does not start when one of the files it would write exists already |
| `--tables LIST` | every table | the tables to fill, comma-separated (`--tables stand,tree,climate`). The `run` table is always written. The database holds every table, the ones not chosen empty; the CSV directory only the chosen ones |
| `--tree-every N` | 1 | fill the `tree` table only every `N` output years: the years that are multiples of `N` × the record's output interval (year 0 included). The tree table is by far the largest |

`FILE` and `DIR`, when relative, are taken from the directory where you run the command (not
the output directory). With `--replicates`, `--jobs`, `--shard` or `--mpi` one database and one
CSV directory hold every unit of the ensemble.

## Keys, versions and what a run leaves

- `run_id` is the run's identifier, 32 hexadecimal digits: the key of the `run` table and
  `run_id` in the run's `run.json`. `run_key` is the number its first 13 hexadecimal digits
  write (`run.run_key`): the first column of every other table (the same in every row), eight
  bytes where the identifier's text would take 33. The tables of several runs can therefore be
  put together in one database and told apart ("Several runs in one database" below).
- `design_row` is the row of a sweep's design (`quarn sweep`, [sweeps.md](sweeps.md)), from 1 in
  the design's order, and 1 outside sweeps; the `design` table holds every row's parameter values.
- `record` is the position of the plot record in the run file, from 1. `replicate` is the
  replicate of an ensemble (`--replicates N`: 1 to N, each with a random stream of its own);
  1 in a run without `--replicates`, where every record is simulated once. `year` is the
  simulation year, 0 for the set-up of a record that starts from a tree list.
- `species_number` is the slot of the species line in the record; the `species` table gives
  its code and names.
- Keys: the columns shown in bold below identify a row. They are the primary key of the table
  (stored in key order, `WITHOUT ROWID`), except for `tree`, `thinning` and `tree_fate`, which
  get a plain index `<table>_key` on them when the run ends: tree identifiers of the initial trees
  come from the run file, and one year can thin one species twice.
- References: each table declares foreign keys to the `run`, `plot` and `species` rows it
  refers to. SQLite checks them only under `PRAGMA foreign_keys = ON`; `PRAGMA
  foreign_key_check` lists rows without their referred row. A run of every table has none, nor
  has the database merged from shards; a shard's own database (`--shard`) holds the species of
  only the records whose first replicate it ran, and with `--tables` leaving out `plot` or
  `species` the rows of the other tables refer to rows that were not written.
- `PRAGMA user_version` holds the schema version, now **@VERSION@**; it changes whenever a table or a
  column appears, disappears or changes meaning (the changes are at the end of this page).
  `PRAGMA application_id` is **@APPLICATION@** (0x5155524E, "QURN") in every database QUARN
  writes.
- Text is UTF-8. The French species names of the catalogue (ISO 8859-1 in the text reports) are
  converted; so is any text of the run file that is not valid UTF-8.
- The database is committed after each record's set-up and, as the years finish, about once a
  second (a commit always holds whole years). While the run goes, the database is in
  write-ahead-log mode (files `FILE-wal` and `FILE-shm` beside it); when the run ends, however it
  ends, it is a single file again.
- A run interrupted by Ctrl-C or SIGTERM keeps every finished year and says `interrupted` in
  `run.status` (exit status 130 or 143). A run that fails (a bad record, a tree growing out of
  bounds) keeps every finished year and set-up, says `failed` with exit status 1, and drops the
  rows of the year it did not finish. The text reports show the same years. A killed process
  (SIGKILL) leaves every committed year readable, with `run.status` still `running` (and the
  `tree`, `thinning` and `tree_fate` tables not yet indexed).

## Tables
)";

const char* kOutro = R"(## CSV files

One file per table, named after it, RFC 4180: a header row of the column names (the same as the
database's), fields separated by commas, lines ended by CRLF, a field quoted (with doubled quotes
inside) only when it holds a comma, a quote or a line break. Numbers have a `.` decimal point and
no padding. A real is written in the shortest form that reads back to the same double, always
with a decimal point or an exponent (`25.0`, `0.1`, `1e-07`), so that a reader guessing a column's
type from its first rows (pandas, DuckDB) takes a real column for reals even when its first
values are whole. Integers have neither. NULL is an empty field. Rows are appended as each year
is committed; `run.csv` is rewritten when the run ends.

```python
import pandas as pd
stand = pd.read_csv("out/csv/stand.csv")
```

## Example queries

Basal area per species over time in the mature stand (record 2):

```sql
SELECT s.year, p.name_en, s.basal_area_m2_per_ha
FROM stand s JOIN species p USING (run_key, design_row, record, species_number)
WHERE s.record = 2 ORDER BY s.year, p.name_en;
```

Stand totals per year, as Print.txt's `Total` line:

```sql
SELECT record, year, stems_per_ha, basal_area_m2_per_ha, biomass_kg_per_ha / 1000 AS biomass_t_per_ha
FROM stand_total ORDER BY record, year;
```

The diameter distribution of the last output year of each record:

```sql
SELECT c.record, c.dbh_min_cm, SUM(c.stems_per_ha) AS stems_per_ha
FROM size_class c JOIN plot p USING (run_key, design_row, record, replicate)
WHERE c.year = p.years - p.years % p.output_interval_years
GROUP BY c.record, c.dbh_min_cm ORDER BY c.record, c.dbh_min_cm;
```

Light at the ground and leaf-area index in every log year:

```sql
SELECT record, year, available_light, leaf_area_index_above AS leaf_area_index
FROM light l WHERE layer = (SELECT MIN(layer) FROM light m
                            WHERE m.run_key = l.run_key AND m.design_row = l.design_row AND m.record = l.record
                              AND m.replicate = l.replicate AND m.year = l.year);
```

Life spans of the trees that died, by species and cause:

```sql
SELECT species_number, fate, COUNT(*) AS trees, AVG(last_year - first_year) AS mean_years
FROM tree_fate WHERE fate IN ('stress', 'chance') GROUP BY species_number, fate;
```

## Several runs in one database

Every row carries its run's `run_key`, and every key begins with it, so the databases of several
runs (scenarios, seeds, ensembles) go into one with plain SQL: copy the first, then
insert the rows of each other one, table by table. The `run` table tells the runs apart
(`command_line`, `warming_c_per_century`, `seed`, …). Put together only databases of the same
schema version (`PRAGMA user_version`); `ensemble_stand` exists only in ensembles' databases.

```sh
cp out/unmanaged.db out/all.db
sqlite3 out/all.db <<'SQL'
ATTACH DATABASE 'out/thinned.db' AS other;
BEGIN;
INSERT INTO run SELECT * FROM other.run;
INSERT INTO plot SELECT * FROM other.plot;
INSERT INTO species SELECT * FROM other.species;
INSERT INTO stand SELECT * FROM other.stand;
-- … and so on for size_class, tree, climate, climate_month, light, mortality,
-- regeneration, thinning and tree_fate
COMMIT;
SQL
sqlite3 out/all.db "SELECT r.command_line, t.year, t.basal_area_m2_per_ha FROM stand_total t
                    JOIN run r USING (run_key) WHERE t.record = 2 ORDER BY r.run_id, t.year"
```

The same tables read from R (`DBI::dbReadTable(DBI::dbConnect(RSQLite::SQLite(), "out/run.db"),
"stand")`) or Python (`pandas.read_sql("SELECT * FROM stand", sqlite3.connect("out/run.db"))`);
docs/analysis.md has recipes, one of them for several runs.
)";

void Replace(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::string Code(const std::string& name) { return "`" + name + "`"; }

std::string ColumnList(const std::vector<const char*>& names)
{
    std::string list;
    for (size_t k = 0; k < names.size(); ++k) list += (k ? ", " : "") + Code(names[k]);
    return list;
}

const char* TypeWord(ColumnType t)
{
    switch (t) {
    case ColumnType::integer: return "integer";
    case ColumnType::real: return "real";
    case ColumnType::text: return "text";
    }
    return "";
}

std::string TableSection(const TableSchema& t)
{
    std::string md = "### `" + std::string(t.name) + "`: " + t.rows + "\n\n";
    md += "| Column | Type | Unit | Meaning |\n|---|---|---|---|\n";
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const Column& col = t.columns[c];
        const std::string name = c < t.keys ? "**" + Code(col.name) + "**" : Code(col.name);
        std::string meaning = col.meaning;
        if (*col.was != '\0') meaning += " (before version 2: " + Code(col.was) + ")";
        md += "| " + name + " | " + TypeWord(col.type) + " | " + col.unit + " | " + meaning + " |\n";
    }
    md += "\n";
    md += std::string(t.unique ? "Primary key" : "Index `" + std::string(t.name) + "_key`") + ": " +
          [&] {
              std::vector<const char*> keys;
              for (size_t k = 0; k < t.keys; ++k) keys.push_back(t.columns[k].name);
              return ColumnList(keys);
          }() +
          ".";
    for (const Reference& r : t.references) {
        md += " Refers to " + Code(SchemaOf(r.table).name) + " by " + ColumnList(r.columns) + ".";
    }
    md += "\n";
    if (*t.notes != '\0') {
        md += "\n";
        // The notes are one paragraph, wrapped here.
        std::string line;
        std::string word;
        const std::string notes = t.notes;
        for (size_t i = 0; i <= notes.size(); ++i) {
            if (i < notes.size() && notes[i] != ' ') {
                word += notes[i];
                continue;
            }
            if (word.empty()) continue;
            if (!line.empty() && line.size() + 1 + word.size() > 96) {
                md += line + "\n";
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
            word.clear();
        }
        if (!line.empty()) md += line + "\n";
    }
    return md + "\n";
}

}  // namespace

std::string DatabaseMarkdown()
{
    std::string md = kIntro;
    Replace(md, "@VERSION@", std::to_string(kSchemaVersion));
    Replace(md, "@APPLICATION@", std::to_string(kApplicationId));
    md += "\n";
    for (const TableSchema& t : Tables()) md += TableSection(t);
    md += kOutro;
    md += "\n## Changes\n\n";
    for (const SchemaChange& change : SchemaChanges()) {
        md += "Version " + std::to_string(change.version) + ":\n\n";
        for (const std::string& c : change.changes) md += "- " + c + "\n";
        md += "\n";
    }
    md.pop_back();  // one line feed at the end
    return md;
}
