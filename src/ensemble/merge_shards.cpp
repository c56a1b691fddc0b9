// Shards are checked before anything is written: each must be a completed shard of the same
// run (the same inputs and options, the same shard count), no shard twice, none missing. The
// rows are then copied table by table, each shard read in its own order and the shards
// interleaved by unit, so every unit's rows land where a single-machine run writes them.
#include "ensemble/merge_shards.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <variant>

#include "ensemble/ensemble_stand_rows.h"
#include "export/schema.h"

namespace {

struct Refusal {
    std::string message;
};

struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// What a shard's run row says about it.
struct Shard {
    std::string path;
    std::unique_ptr<Db> db;
    std::string status;
    std::optional<std::int64_t> index, count;
    std::int64_t units = 0;
    std::int64_t replicates = 1;
    std::string inputs;
    std::string commandLine;
    std::string runId;
};

void Prepare(sqlite3* db, Statement& st, const std::string& sql, const std::string& path)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr) != SQLITE_OK) {
        throw Refusal{"quarn merge: " + path + " is not a database of a quarn shard (" + sqlite3_errmsg(db) + ")"};
    }
}

std::string TextColumn(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

std::optional<std::int64_t> IntColumn(sqlite3_stmt* s, int c)
{
    if (sqlite3_column_type(s, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(s, c);
}

Shard OpenShard(const std::string& path)
{
    Shard sh;
    sh.path = path;
    sh.db = std::make_unique<Db>();
    if (access(path.c_str(), R_OK) != 0) {
        throw Refusal{"quarn merge: cannot read the shard " + path + ": " + std::strerror(errno)};
    }
    if (sqlite3_open_v2(path.c_str(), &sh.db->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw Refusal{"quarn merge: cannot open the shard " + path + ": " + sqlite3_errmsg(sh.db->db)};
    }
    Statement version;
    Prepare(sh.db->db, version, "PRAGMA user_version", path);
    if (sqlite3_step(version.s) != SQLITE_ROW) {
        throw Refusal{"quarn merge: " + path + " is not a database of a quarn shard (" + sqlite3_errmsg(sh.db->db) +
                      ")"};
    }
    if (sqlite3_column_int(version.s, 0) != kSchemaVersion) {
        throw Refusal{"quarn merge: " + path + " is not a database of this version of quarn (schema " +
                      std::to_string(kSchemaVersion) + ")"};
    }
    Statement run;
    Prepare(sh.db->db, run,
            "SELECT status, shard, shard_count, units, replicates, inputs_sha256, command_line, run_id FROM run", path);
    if (sqlite3_step(run.s) != SQLITE_ROW) throw Refusal{"quarn merge: " + path + " has no run row"};
    sh.status = TextColumn(run.s, 0);
    sh.index = IntColumn(run.s, 1);
    sh.count = IntColumn(run.s, 2);
    sh.units = IntColumn(run.s, 3).value_or(0);
    sh.replicates = IntColumn(run.s, 4).value_or(1);
    sh.inputs = TextColumn(run.s, 5);
    sh.commandLine = TextColumn(run.s, 6);
    sh.runId = TextColumn(run.s, 7);
    if (!sh.index || !sh.count) {
        throw Refusal{"quarn merge: " + path + " is the database of a whole run, not of a shard (--shard K/N)"};
    }
    return sh;
}

// The command that ran `like`, for shard `index` instead.
std::string RerunCommand(const Shard& like, std::int64_t index)
{
    const std::string from = std::to_string(*like.index) + "/" + std::to_string(*like.count);
    const std::string to = std::to_string(index) + "/" + std::to_string(*like.count);
    std::string cmd = like.commandLine;
    const size_t at = cmd.find("--shard " + from);
    if (at != std::string::npos) {
        cmd.replace(at + 8, from.size(), to);
    } else if (const size_t eq = cmd.find("--shard=" + from); eq != std::string::npos) {
        cmd.replace(eq + 8, from.size(), to);
    }
    // Output paths named after the shard, as in the job-array example (shard-3/), follow it.
    const std::string was = "shard-" + std::to_string(*like.index);
    const std::string now = "shard-" + std::to_string(index);
    for (size_t p = cmd.find(was); p != std::string::npos; p = cmd.find(was, p + now.size())) {
        const size_t end = p + was.size();
        if (end < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[end]))) continue;
        cmd.replace(p, was.size(), now);
    }
    return cmd;
}

void CheckShards(const std::vector<Shard>& shards)
{
    const Shard& first = shards.front();
    std::map<std::int64_t, const Shard*> byIndex;
    for (const Shard& sh : shards) {
        if (sh.inputs != first.inputs || *sh.count != *first.count || sh.units != first.units) {
            throw Refusal{"quarn merge: " + sh.path + " is a shard of another run than " + first.path +
                          " (other inputs, seed, replicates, generator, trends or shard count); merge the "
                          "shards of one run only"};
        }
        if (const auto [it, fresh] = byIndex.emplace(*sh.index, &sh); !fresh) {
            throw Refusal{"quarn merge: " + it->second->path + " and " + sh.path + " are both shard " +
                          std::to_string(*sh.index) + "/" + std::to_string(*sh.count) + "; name each shard once"};
        }
        if (sh.status != "completed") {
            throw Refusal{"quarn merge: the shard " + sh.path + " is " + (sh.status.empty() ? "unfinished" : sh.status) +
                          ", not completed; run it again:\n  " + RerunCommand(sh, *sh.index)};
        }
    }
    std::vector<std::int64_t> missing;
    for (std::int64_t k = 0; k < *first.count; ++k) {
        if (byIndex.count(k) == 0) missing.push_back(k);
    }
    if (!missing.empty()) {
        std::string list, rerun, array;
        for (std::int64_t k : missing) {
            if (!list.empty()) list += ", ";
            list += std::to_string(k) + "/" + std::to_string(*first.count);
            rerun += "\n  " + RerunCommand(first, k);
            if (!array.empty()) array += ",";
            array += std::to_string(k);
        }
        std::int64_t units = 0;
        for (std::int64_t k : missing) units += (first.units - k + *first.count - 1) / *first.count;
        throw Refusal{"quarn merge: " + std::to_string(missing.size()) + " of " + std::to_string(*first.count) +
                      " shards missing (" + list + ", " + std::to_string(units) + " units of " +
                      std::to_string(first.units) + "); run just those:" + rerun +
                      "\n  (in a Slurm array job: SHARDS=" + std::to_string(*first.count) + " sbatch --export=ALL --array=" + array +
                      " with the same script)"};
    }
}

// Creates the merged database; an existing file is never replaced.
std::unique_ptr<Db> CreateOut(const std::string& out)
{
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        if (errno == EEXIST) throw Refusal{"quarn merge: " + out + " exists already; remove it or name another file"};
        throw Refusal{"quarn merge: cannot create " + out + ": " + std::strerror(errno)};
    }
    ::close(fd);
    auto db = std::make_unique<Db>();
    if (sqlite3_open_v2(out.c_str(), &db->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        throw Refusal{"quarn merge: cannot open " + out + ": " + sqlite3_errmsg(db->db)};
    }
    return db;
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error != nullptr ? error : "out of memory";
        sqlite3_free(error);
        throw std::runtime_error(why);
    }
}

int ColumnIndex(const TableSchema& t, const char* name)
{
    for (size_t c = 0; c < t.columns.size(); ++c) {
        if (std::strcmp(t.columns[c].name, name) == 0) return static_cast<int>(c);
    }
    return -1;
}

// Copies one table: the shards' rows interleaved by unit, each shard's rows in its own order.
// Every row takes the merged run's identifier, `runId`.
void CopyTable(sqlite3* out, const TableSchema& t, std::vector<Shard>& shards, std::int64_t replicates,
               const std::string& runId)
{
    std::string cols, marks;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        cols += (c ? ", " : "") + QuotedName(t.columns[c].name);
        marks += c ? ", ?" : "?";
    }
    Statement insert;
    Prepare(out, insert, "INSERT INTO " + QuotedName(t.name) + " (" + cols + ") VALUES (" + marks + ")", "the merge");
    const int recordCol = ColumnIndex(t, "record");
    const int replicateCol = ColumnIndex(t, "replicate");
    std::vector<Statement> reads(shards.size());
    std::vector<bool> live(shards.size());
    const auto unitOf = [&](sqlite3_stmt* s) {
        const std::int64_t record = sqlite3_column_int64(s, recordCol);
        const std::int64_t replicate = replicateCol >= 0 ? sqlite3_column_int64(s, replicateCol) : 1;
        return (record - 1) * replicates + (replicate - 1);
    };
    for (size_t i = 0; i < shards.size(); ++i) {
        // A keyed table is stored in its keys' order; the others keep the order their rows came in.
        const std::string order = t.unique ? KeyList(t) : "rowid";
        Prepare(shards[i].db->db, reads[i], "SELECT " + cols + " FROM " + QuotedName(t.name) + " ORDER BY " + order,
                shards[i].path);
        live[i] = sqlite3_step(reads[i].s) == SQLITE_ROW;
    }
    const int n = static_cast<int>(t.columns.size());
    while (true) {
        int best = -1;
        std::int64_t bestUnit = 0;
        for (size_t i = 0; i < shards.size(); ++i) {
            if (!live[i]) continue;
            const std::int64_t u = unitOf(reads[i].s);
            if (best < 0 || u < bestUnit) {
                best = static_cast<int>(i);
                bestUnit = u;
            }
        }
        if (best < 0) break;
        sqlite3_stmt* from = reads[static_cast<size_t>(best)].s;
        do {
            for (int c = 1; c < n; ++c) sqlite3_bind_value(insert.s, c + 1, sqlite3_column_value(from, c));
            sqlite3_bind_text(insert.s, 1, runId.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert.s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(out));
            sqlite3_reset(insert.s);
            live[static_cast<size_t>(best)] = sqlite3_step(from) == SQLITE_ROW;
        } while (live[static_cast<size_t>(best)] && unitOf(from) == bestUnit);
    }
}

// ensemble_stand again, over every replicate of every record, from the merged stand table.
void SummariseStands(sqlite3* out, const std::string& runId)
{
    Statement read;
    Prepare(out, read,
            "SELECT record, replicate, year, species_number, basal_area_m2_per_ha, stems_per_ha FROM stand "
            "ORDER BY record, replicate, year, species_number",
            "the merge");
    const TableSchema& t = SchemaOf(Table::ensemble_stand);
    std::string marks;
    for (size_t c = 0; c < t.columns.size(); ++c) marks += c ? ", ?" : "?";
    Statement insert;
    Prepare(out, insert, "INSERT INTO ensemble_stand VALUES (" + marks + ")", "the merge");
    const auto flush = [&](std::int64_t record, std::vector<ReplicateStand>& gathered) {
        for (const std::vector<Value>& row : EnsembleStandRows(record, gathered)) {
            sqlite3_bind_text(insert.s, 1, runId.c_str(), -1, SQLITE_TRANSIENT);
            for (size_t c = 0; c < row.size(); ++c) {
                const int i = static_cast<int>(c + 2);
                if (const auto* v = std::get_if<std::int64_t>(&row[c])) {
                    sqlite3_bind_int64(insert.s, i, *v);
                } else if (const auto* d = std::get_if<double>(&row[c])) {
                    sqlite3_bind_double(insert.s, i, *d);
                } else {
                    sqlite3_bind_null(insert.s, i);
                }
            }
            if (sqlite3_step(insert.s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(out));
            sqlite3_reset(insert.s);
        }
        gathered.clear();
    };
    std::vector<ReplicateStand> gathered;
    std::int64_t record = 0, replicate = 0;
    while (sqlite3_step(read.s) == SQLITE_ROW) {
        const std::int64_t k = sqlite3_column_int64(read.s, 0), r = sqlite3_column_int64(read.s, 1);
        if (k != record) flush(record, gathered);
        if (k != record || r != replicate) gathered.emplace_back();
        record = k;
        replicate = r;
        StandValue& v = gathered.back()[{sqlite3_column_int(read.s, 2), sqlite3_column_int(read.s, 3)}];
        v.basalArea = sqlite3_column_double(read.s, 4);
        v.stems = sqlite3_column_double(read.s, 5);
    }
    flush(record, gathered);
}

}  // namespace

MergeOutcome MergeShards(const std::string& out, const std::vector<std::string>& paths, const std::string& commandLine)
{
    MergeOutcome outcome;
    std::unique_ptr<Db> merged;
    const auto discard = [&] {
        if (merged == nullptr) return;
        merged.reset();
        ::unlink(out.c_str());
    };
    try {
        std::vector<Shard> shards;
        for (const std::string& p : paths) shards.push_back(OpenShard(p));
        CheckShards(shards);
        merged = CreateOut(out);
        sqlite3* db = merged->db;
        Exec(db, "PRAGMA journal_mode=OFF");
        Exec(db, "PRAGMA synchronous=OFF");
        for (const std::string& pragma : SchemaPragmas()) Exec(db, pragma);
        Exec(db, "BEGIN");
        for (const std::string& sql : CreateTableStatements(true)) Exec(db, sql);
        const std::int64_t replicates = shards.front().replicates;
        // The merged run is the first shard's, under its identifier.
        const std::string runId = shards.front().runId;
        for (const TableSchema& t : Tables()) {
            if (t.table == Table::run || t.table == Table::ensemble_stand) continue;
            CopyTable(db, t, shards, replicates, runId);
        }
        bool summarise = false;
        for (const Shard& sh : shards) {
            Statement any;
            Prepare(sh.db->db, any, "SELECT 1 FROM stand LIMIT 1", sh.path);
            summarise = summarise || sqlite3_step(any.s) == SQLITE_ROW;
        }
        if (summarise) SummariseStands(db, runId);
        for (const std::string& sql : CreateIndexStatements(true)) Exec(db, sql);
        // The merged run: the first shard's description, as one whole run of every unit.
        std::string quoted;
        for (char c : shards.front().path) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        Exec(db, "ATTACH DATABASE '" + quoted + "' AS first");
        Exec(db, "INSERT INTO run SELECT * FROM first.run");
        Exec(db, "COMMIT");
        Exec(db, "DETACH DATABASE first");
        Statement update;
        Prepare(db, update,
                "UPDATE run SET shard = NULL, shard_count = ?, command_line = ?, "
                "finished_utc = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')",
                "the merge");
        sqlite3_bind_int64(update.s, 1, *shards.front().count);
        sqlite3_bind_text(update.s, 2, commandLine.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(update.s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        outcome.message = "quarn merge: " + std::to_string(shards.size()) + " shards, " +
                          std::to_string(shards.front().units) + " units, into " + out;
    } catch (const Refusal& r) {
        outcome.status = 1;
        outcome.message = r.message;
        discard();
    } catch (const std::exception& e) {
        outcome.status = 1;
        outcome.message = "quarn merge: cannot write " + out + ": " + e.what();
        discard();
    }
    return outcome;
}
