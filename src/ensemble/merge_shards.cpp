/*
 * Joins the databases of a run's shards into one database, and seals a shard with a SHA-256 over
 * its contents so that the merge can tell whether it changed. MergeShards opens and checks the
 * shards, copies their tables interleaved by unit while hashing what it reads, compares the hashes
 * with the seals, rebuilds the summaries and the run row, and only then gives the file its final
 * name. SealShard must hash the same columns, rows and tables in the same order as OpenShard and
 * CopyTable do together. Helpers report trouble by throwing; the two entry points turn that into
 * messages.
 */
#include "ensemble/merge_shards.h"

#include <fcntl.h>
#include <nettle/sha2.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include "driver/stop_signals.h"
#include "ensemble/ensemble_stand_rows.h"
#include "export/schema.h"
#include "export/shell_word.h"

namespace {

// Carries a finished message for the user. It does not derive from std::exception, so a handler
// for those does not catch it, and MergeShards shows its text without putting "cannot write" in
// front.
struct Refusal {
    std::string message;
};

// A stop signal arrived: the merge ends and leaves nothing.
struct Stopped {};

// A write into the merged database failed with SQLite's result code `rc`.
struct WriteError : std::runtime_error {
    // Being a runtime_error, one that nobody handles, such as a full disk, ends in MergeShards as
    // "cannot write". CopyTable looks at rc to pick out constraint failures, which it blames on
    // the shard.
    WriteError(const std::string& what, int code) : std::runtime_error(what), rc(code) {}
    int rc;
};

// Owns the connection; closing a null handle does nothing. A copy would close the same handle
// twice, hence the unique_ptr around it elsewhere. sqlite3_close refuses while statements are
// still open, so a Statement must be destroyed before its Db.
struct Db {
    sqlite3* db = nullptr;
    ~Db() { sqlite3_close(db); }
};

// Owns one prepared statement; finalizing null does nothing. As with Db, a copy would release the
// same handle twice.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// A file name as SQLite must be given it to take it literally: a relative name that reads as
// a URI ("file:...") is made "./file:...".
std::string Literal(const std::string& path) { return path.rfind("file:", 0) == 0 ? "./" + path : path; }

std::string CodeName(int rc)
{
    // The low byte is the primary code and the bits above it refine it: 266 (a failed read) gives
    // 266 & 0xff = 10, SQLITE_IOERR. A code without a name here is printed in full.
    switch (rc & 0xff) {
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_NOTADB: return "SQLITE_NOTADB";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    default: return "SQLite error " + std::to_string(rc);
    }
}

// Lets a long statement end at a stop request (it then returns SQLITE_INTERRUPT).
void StopOnRequest(sqlite3* db)
{
    // SQLite calls the handler about every 1000 steps of its virtual machine, and a result other
    // than 0 interrupts the running statement. The handler belongs to the connection, so it is set
    // once after opening.
    sqlite3_progress_handler(db, 1000, [](void*) { return stop_request::Requested() ? 1 : 0; }, nullptr);
}

// Steps a read of the database `path`: true for a row, false at the end. Anything else (a
// damaged page, a read error of the disk) stops the merge, naming the file and the error.
bool Step(sqlite3_stmt* s, sqlite3* db, const std::string& path)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // An interrupt counts as a stop only when a stop was in fact requested; otherwise it is
    // reported like any other error.
    if (rc == SQLITE_INTERRUPT && stop_request::Requested()) throw Stopped{};
    throw Refusal{"quarn merge: cannot read the shard " + path + ": " + sqlite3_errmsg(db) + " (" + CodeName(rc) + ")"};
}

// Steps a write into the merged database.
void Write(sqlite3_stmt* s, sqlite3* db)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_INTERRUPT && stop_request::Requested()) throw Stopped{};
    if (rc != SQLITE_DONE) {
        // The text is taken before the reset, as a later call on the connection may replace it.
        // The reset makes the statement ready for the next row; its bindings stay until they are
        // bound again.
        const std::string why = std::string(sqlite3_errmsg(db)) + " (" + CodeName(rc) + ")";
        sqlite3_reset(s);
        throw WriteError(why, rc);
    }
    sqlite3_reset(s);
}

void Prepare(sqlite3* db, Statement& st, const std::string& sql, const std::string& path)
{
    // A missing table or column already fails here, which is how a database of another kind is
    // recognised. `st` must be fresh: the new handle overwrites the old one without finalizing it.
    if (const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st.s, nullptr); rc != SQLITE_OK) {
        if (rc == SQLITE_INTERRUPT && stop_request::Requested()) throw Stopped{};
        throw Refusal{"quarn merge: " + path + " is not a database of a quarn shard (" + sqlite3_errmsg(db) + ")"};
    }
}

void Exec(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        // The text belongs to SQLite and must be given back with sqlite3_free, so it is copied
        // before anything is thrown.
        const std::string why = error != nullptr ? error : "out of memory";
        sqlite3_free(error);
        if (rc == SQLITE_INTERRUPT && stop_request::Requested()) throw Stopped{};
        throw std::runtime_error(why);
    }
}

// Returns "" for NULL, so callers cannot tell the two apart; CheckShards relies on this to see a
// missing seal as empty. The text is fetched before its length, because the fetch may convert the
// value and the length must be that of the result.
std::string TextColumn(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s, c)))
                        : "";
}

// Keeps NULL apart from 0, which matters for the shard number: 0 is the first shard, NULL a run
// that is not a shard.
std::optional<std::int64_t> IntColumn(sqlite3_stmt* s, int c)
{
    if (sqlite3_column_type(s, c) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(s, c);
}

// Returns -1 for a column the table lacks; CopyTable uses this to find out which parts of a unit's
// number a table has.
int ColumnIndex(const TableSchema& t, const char* name)
{
    for (size_t c = 0; c < t.columns.size(); ++c) {
        if (std::strcmp(t.columns[c].name, name) == 0) return static_cast<int>(c);
    }
    return -1;
}

// Names the first `count` columns in schema order, so a column's place in the query result equals
// its index in the schema and ColumnIndex fits both.
std::string ColumnList(const TableSchema& t, size_t count)
{
    std::string cols;
    for (size_t c = 0; c < count; ++c) cols += (c ? ", " : "") + QuotedName(t.columns[c].name);
    return cols;
}

// The order a shard's rows are read in, by the seal and by the merge alike: a keyed table's
// keys (its stored order), else the order the rows came in.
std::string ReadOrder(const TableSchema& t) { return t.unique ? KeyList(t) : "rowid"; }

// The tables a shard holds rows of, in the order they are sealed and merged.
bool ShardTable(const TableSchema& t) { return t.table != Table::run && t.table != Table::ensemble_stand; }

// SHA-256 over values: each with its type, so that no two sequences of values hash alike.
class Digest {
public:
    Digest() { sha256_init(&ctx_); }
    void Add(sqlite3_stmt* s, int c)
    {
        // Each value starts with nine bytes: its type, then eight bytes holding the number itself,
        // or the length in the case of text and blobs, or 0 for NULL. The text "ab" gives type 3,
        // length 2 and then its two bytes. Without the length, "ab" followed by "c" could hash
        // like "a" followed by "bc".
        std::uint8_t head[9];
        const int type = sqlite3_column_type(s, c);
        head[0] = static_cast<std::uint8_t>(type);
        std::uint64_t bits = 0;
        if (type == SQLITE_INTEGER) {
            bits = static_cast<std::uint64_t>(sqlite3_column_int64(s, c));
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(s, c);
            // The bit pattern is hashed, not a printed form, so that even the smallest change of a
            // value shows.
            std::memcpy(&bits, &d, sizeof bits);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            bits = static_cast<std::uint64_t>(sqlite3_column_bytes(s, c));
        }
        // The shifts put the low byte first whatever the byte order of the machine, so a seal can
        // be compared on another one.
        for (int i = 0; i < 8; ++i) head[1 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        sha256_update(&ctx_, sizeof head, head);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const void* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(s, c))
                                                : sqlite3_column_blob(s, c);
            // An empty blob comes back as a null pointer; its type and zero length are in the hash
            // already.
            if (p != nullptr) sha256_update(&ctx_, bits, static_cast<const std::uint8_t*>(p));
        }
    }
    void AddRow(sqlite3_stmt* s, int columns)
    {
        for (int c = 0; c < columns; ++c) Add(s, c);
    }
    // The end of a table: its name and row count, so that rows cannot pass from one to the next.
    void EndTable(const TableSchema& t, std::uint64_t rows)
    {
        // The + 1 takes in the terminating zero, which marks where the name ends.
        sha256_update(&ctx_, std::strlen(t.name) + 1, reinterpret_cast<const std::uint8_t*>(t.name));
        std::uint8_t n[8];
        for (int i = 0; i < 8; ++i) n[i] = static_cast<std::uint8_t>(rows >> (8 * i));
        sha256_update(&ctx_, sizeof n, n);
    }
    // Ends the hash: sha256_digest also resets the context, so a second call would give the hash
    // of nothing. MergeShards therefore calls it on a copy.
    std::string Hex()
    {
        std::uint8_t d[SHA256_DIGEST_SIZE];
        sha256_digest(&ctx_, sizeof d, d);
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t b : d) {
            hex += kHex[b >> 4];
            hex += kHex[b & 15];
        }
        return hex;
    }

private:
    sha256_ctx ctx_{};
};

// The run row's columns that the seal covers: all but the seal itself, the last.
size_t SealedRunColumns() { return SchemaOf(Table::run).columns.size() - 1; }

// `unit` counts from 0 over the whole run, not within the shard.
struct FailedUnit {
    std::int64_t unit = 0;
    std::string message;
};

// What a shard's run row says about it.
struct Shard {
    std::string path;
    std::unique_ptr<Db> db;
    std::string status;
    std::string version;
    // Both are empty in the database of a run that was not split; OpenShard refuses such a file,
    // so later code may dereference them.
    std::optional<std::int64_t> index, count;
    // The units of the whole run, the same number in every shard, not those this shard computed.
    std::int64_t units = 0;
    std::int64_t replicates = 1;
    std::string inputs;
    std::string commandLine;
    std::string seal;
    std::string runId;
    std::vector<FailedUnit> failed;
    Digest digest;  ///< over its run row and rows as they are read
};

// The words of a command line recorded as a shell would need it typed (single quotes).
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // inWord tells an empty quoted word from no word at all: a 'b c' '' gives three words, the
    // last one empty. Quotes may also open and close inside a word, so 'it'\''s' comes out as
    // it's. Inside quotes a backslash is an ordinary character.
    bool inWord = false, quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\'') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '\'') {
            quoted = inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Every value of an option in a command line's words (`--name VALUE` or `--name=VALUE`).
std::vector<std::string> OptionValues(const std::vector<std::string>& words, const std::vector<std::string>& names)
{
    // Values come in the order typed, so a caller that wants the last one to win takes back(). The
    // form with "=" is tried only for names longer than two characters, which leaves out -o.
    std::vector<std::string> values;
    for (size_t i = 0; i < words.size(); ++i) {
        for (const std::string& n : names) {
            if (words[i] == n && i + 1 < words.size()) {
                values.push_back(words[i + 1]);
            } else if (n.size() > 2 && words[i].rfind(n + "=", 0) == 0) {
                values.push_back(words[i].substr(n.size() + 1));
            }
        }
    }
    return values;
}


// Turns the JSON list of the run row into unit numbers: with 5 replicates, record 2 and replicate
// 3 give (2 - 1) * 5 + 2 = 7. Empty text means no failures.
std::vector<FailedUnit> ParseFailedUnits(const Shard& sh, const std::string& text, std::int64_t replicates)
{
    std::vector<FailedUnit> list;
    if (text.empty()) return list;
    try {
        for (const auto& u : nlohmann::json::parse(text)) {
            const auto record = u.at("record").get<std::int64_t>();
            const auto replicate = u.at("replicate").get<std::int64_t>();
            // Thrown only to reach the handler below, which makes a missing field, a wrong type
            // and a number out of range the same refusal.
            if (record < 1 || replicate < 1 || replicate > replicates) throw std::out_of_range("unit");
            list.push_back({(record - 1) * replicates + (replicate - 1), u.at("message").get<std::string>()});
        }
    } catch (const std::exception&) {
        throw Refusal{"quarn merge: the shard " + sh.path + " has a damaged run row (failed_units: " + text + ")"};
    }
    return list;
}

// Opens one shard read-only and reads its run row, checking what can be judged from this file
// alone; CheckShards compares the shards with each other. It also starts the shard's digest, which
// CopyTable continues.
Shard OpenShard(const std::string& path)
{
    Shard sh;
    sh.path = path;
    sh.db = std::make_unique<Db>();
    // Asked first because errno names the cause, such as a missing file or no permission, more
    // plainly than SQLite's message.
    if (access(path.c_str(), R_OK) != 0) {
        throw Refusal{"quarn merge: cannot read the shard " + path + ": " + std::strerror(errno)};
    }
    if (sqlite3_open_v2(Literal(path).c_str(), &sh.db->db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        throw Refusal{"quarn merge: cannot open the shard " + path + ": " + sqlite3_errmsg(sh.db->db)};
    }
    StopOnRequest(sh.db->db);
    Statement version;
    // Opening does not look at the contents of the file; this is the first read, so a file that is
    // no database is found out here.
    Prepare(sh.db->db, version, "PRAGMA user_version", path);
    if (!Step(version.s, sh.db->db, path)) throw Refusal{"quarn merge: " + path + " is not a database of a quarn shard"};
    if (sqlite3_column_int(version.s, 0) != kSchemaVersion) {
        throw Refusal{"quarn merge: " + path + " is not a database of this version of quarn (schema " +
                      std::to_string(kSchemaVersion) + ")"};
    }
    const TableSchema& t = SchemaOf(Table::run);
    // The number of sealed columns is also the index of the seal, which is the last column.
    const int n = static_cast<int>(SealedRunColumns());
    Statement run;
    Prepare(sh.db->db, run, "SELECT " + ColumnList(t, t.columns.size()) + " FROM run", path);
    if (!Step(run.s, sh.db->db, path)) throw Refusal{"quarn merge: " + path + " has no run row"};
    const auto column = [&](const char* name) { return ColumnIndex(t, name); };
    // The run row must enter the digest before any table, as it does in SealShard.
    sh.digest.AddRow(run.s, n);
    sh.status = TextColumn(run.s, column("status"));
    sh.version = TextColumn(run.s, column("quarn_version"));
    sh.index = IntColumn(run.s, column("shard"));
    sh.count = IntColumn(run.s, column("shard_count"));
    sh.units = IntColumn(run.s, column("units")).value_or(0);
    sh.replicates = IntColumn(run.s, column("replicates")).value_or(1);
    sh.inputs = TextColumn(run.s, column("inputs_sha256"));
    sh.commandLine = TextColumn(run.s, column("command_line"));
    sh.seal = TextColumn(run.s, n);
    sh.runId = TextColumn(run.s, column("run_id"));
    const std::string failed = TextColumn(run.s, column("failed_units"));
    // Comes after all columns are read, since stepping on ends the row they are taken from.
    if (Step(run.s, sh.db->db, path)) throw Refusal{"quarn merge: " + path + " has more than one run row"};
    if (!sh.index || !sh.count) {
        throw Refusal{"quarn merge: " + path + " is the database of a whole run, not of a shard (--shard K/N)"};
    }
    // These bounds are needed further on: the count and the replicates serve as divisors, and the
    // index must be a possible remainder of the count.
    if (sh.replicates < 1 || *sh.count < 1 || *sh.index < 0 || *sh.index >= *sh.count) {
        throw Refusal{"quarn merge: the shard " + path + " has a damaged run row"};
    }
    sh.failed = ParseFailedUnits(sh, failed, sh.replicates);
    for (const FailedUnit& f : sh.failed) {
        // A shard holds the units whose number leaves its index as remainder: shard 1 of 4 has
        // units 1, 5, 9 and so on. A failed unit elsewhere cannot come from this shard.
        if (f.unit >= sh.units || f.unit % *sh.count != *sh.index) {
            throw Refusal{"quarn merge: the shard " + path + " has a damaged run row (failed_units: " + failed + ")"};
        }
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
        // "--shard " and "--shard=" are both 8 characters long, so the same offset reaches the K/N
        // part in either branch. A command line with neither form keeps its words here.
        cmd.replace(at + 8, from.size(), to);
    } else if (const size_t eq = cmd.find("--shard=" + from); eq != std::string::npos) {
        cmd.replace(eq + 8, from.size(), to);
    }
    // Output paths named after the shard, as in the job-array example (shard-3/), follow it.
    const std::string was = "shard-" + std::to_string(*like.index);
    const std::string now = "shard-" + std::to_string(index);
    for (size_t p = cmd.find(was); p != std::string::npos; p = cmd.find(was, p + now.size())) {
        const size_t end = p + was.size();
        // A digit after the match means another number: shard-1 must not be replaced inside
        // shard-12.
        if (end < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[end]))) continue;
        cmd.replace(p, was.size(), now);
    }
    return cmd;
}

// Whether `path` lies inside the directory `dir` (both as the shard's command named them).
bool Inside(const std::string& path, std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Compares text only, without looking at the disk. The slash after the prefix is required, so
    // out/run-10/x does not lie inside out/run-1.
    return !dir.empty() && path.size() > dir.size() + 1 && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

// The command that runs `sh` again where it ran: its outputs removed first, since a run never
// replaces a database. A directory of its own (its database inside, no other shard's) goes as a
// whole; else the database and what a run leaves beside it, and its CSV tables.
std::string RedoCommand(const Shard& sh, const std::vector<Shard>& all)
{
    const std::vector<std::string> words = ShellWords(sh.commandLine);
    const std::vector<std::string> dirs = OptionValues(words, {"-o", "--output-dir"});
    const std::vector<std::string> dbs = OptionValues(words, {"--sqlite"});
    const std::vector<std::string> csvs = OptionValues(words, {"--csv"});
    const std::string dir = dirs.empty() ? "" : dirs.back();
    const std::string db = dbs.empty() ? sh.path : dbs.back();
    // The current directory, its parent and the root are ruled out, because the command built
    // below removes the directory with everything in it. An empty `dir` fails in Inside.
    bool own = dir != "." && dir != ".." && dir != "/" && Inside(db, dir);
    std::error_code ec;
    const std::filesystem::path ownDir = std::filesystem::weakly_canonical(dir, ec);
    for (const Shard& other : all) {
        if (&other == &sh || !own) continue;
        const std::filesystem::path p = std::filesystem::weakly_canonical(other.path, ec);
        // Another shard's database in the same directory would be deleted with it, so the command
        // then names single files instead.
        if (Inside(p.string(), ownDir.string())) own = false;
    }
    std::string remove;
    if (own) {
        remove = "rm -rf -- " + ShellQuoted(dir);
    } else {
        // The names ending in -wal and -shm are the side files SQLite keeps in write-ahead logging
        // mode; rm -f does not mind when they are absent.
        remove = "rm -f -- " + ShellQuoted(db) + " " + ShellQuoted(db + "-wal") + " " + ShellQuoted(db + "-shm");
        for (const std::string& csv : csvs) {
            for (const TableSchema& t : Tables()) remove += " " + ShellQuoted(csv + "/" + t.name + ".csv");
        }
    }
    // The command is only text for the message; nothing is removed here.
    return remove + " && " + sh.commandLine;
}

// Refuses a set of shards that does not make up exactly one finished run. Each shard is compared
// with the first, so the list must not be empty. The missing ones are looked for last, when all
// those given are known to belong together.
void CheckShards(const std::vector<Shard>& shards)
{
    const Shard& first = shards.front();
    std::map<std::int64_t, const Shard*> byIndex;
    for (const Shard& sh : shards) {
        if (sh.version != first.version) {
            throw Refusal{"quarn merge: " + first.path + " was written by quarn " + first.version + " and " + sh.path +
                          " by quarn " + sh.version + "; merge the shards of one program version only"};
        }
        if (sh.inputs != first.inputs || *sh.count != *first.count || sh.units != first.units) {
            throw Refusal{"quarn merge: " + sh.path + " is a shard of another run than " + first.path +
                          " (other inputs, seed, replicates, generator, trends or shard count); merge the "
                          "shards of one run only"};
        }
        // emplace leaves an existing entry alone, so on a duplicate `it` still points at the shard
        // named earlier and the message can give both paths.
        if (const auto [it, fresh] = byIndex.emplace(*sh.index, &sh); !fresh) {
            throw Refusal{"quarn merge: " + it->second->path + " and " + sh.path + " are both shard " +
                          std::to_string(*sh.index) + "/" + std::to_string(*sh.count) + "; name each shard once"};
        }
        // A shard whose units all ran is mergeable, also when some of them failed (their rows go
        // as far as they went, as in a run on one machine); not one that stopped early.
        const bool ran = sh.status == "completed" || (sh.status == "failed" && !sh.failed.empty());
        if (!ran) {
            throw Refusal{"quarn merge: the shard " + sh.path + " is " + (sh.status.empty() ? "unfinished" : sh.status) +
                          ", not completed; run it again, its outputs removed first:\n  " + RedoCommand(sh, shards)};
        }
        if (sh.seal.empty()) {
            throw Refusal{"quarn merge: the shard " + sh.path + " has no seal (run.shard_sha256): its run did not "
                          "end; run it again, its outputs removed first:\n  " + RedoCommand(sh, shards)};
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
        // Counts the units k, k + N, k + 2N and so on below the total, rounding up: with 10 units
        // and 4 shards, shard 1 has (10 - 1 + 3) / 4 = 3 (units 1, 5, 9) and shard 3 has (10 - 3 +
        // 3) / 4 = 2.
        for (std::int64_t k : missing) units += (first.units - k + *first.count - 1) / *first.count;
        throw Refusal{"quarn merge: " + std::to_string(missing.size()) + " of " + std::to_string(*first.count) +
                      " shards missing (" + list + ", " + std::to_string(units) + " units of " +
                      std::to_string(first.units) + "); run just those:" + rerun +
                      "\n  (in a Slurm array job: SHARDS=" + std::to_string(*first.count) + " sbatch --export=ALL --array=" + array +
                      " with the same script)"};
    }
}

// The merged database under construction: a new file beside OUT, created exclusively (never
// through a link), renamed to OUT once complete and removed otherwise.
class PartFile {
public:
    // Refuses an existing OUT at once, before any work is done, and then reserves a temporary name
    // in the same directory, so that the final rename stays within one file system. lstat is used
    // so that a link counts as existing even when its target is gone.
    explicit PartFile(const std::string& out) : out_(out)
    {
        struct stat st {};
        if (::lstat(out.c_str(), &st) == 0) {
            throw Refusal{"quarn merge: " + out + " exists already; remove it or name another file"};
        }
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(random()));
            const std::string name = out + suffix;
            // O_EXCL makes the creation fail if the name is taken, also by a link. Only that case
            // is tried again with another suffix; any other error would come back each time. The
            // empty file is closed and later opened by SQLite under its name.
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                ::close(fd);
                path_ = name;
                return;
            }
            if (errno != EEXIST) {
                throw Refusal{"quarn merge: cannot create " + out + " (as " + name + " until it is complete): " +
                              std::strerror(errno)};
            }
        }
        throw Refusal{"quarn merge: cannot create a temporary file beside " + out};
    }
    ~PartFile()
    {
        // path_ is empty once the file has been renamed, and then there is nothing to remove.
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // A copy would delete the same file from its own destructor.
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    const std::string& Path() const { return path_; }
    // Gives the file its name; an OUT made meanwhile is kept, and the merge fails.
    void Publish()
    {
        // A plain rename would silently replace an OUT created since the constructor looked; with
        // RENAME_NOREPLACE it fails with EEXIST.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, out_.c_str(), RENAME_NOREPLACE) == 0) {
            path_.clear();
            return;
        }
        if (errno == EINVAL || errno == ENOSYS) {  // a file system without it: a hard link cannot replace either
            // After the link both names lead to the same file, so path_ is kept on purpose:
            // removing the part name leaves OUT in place.
            if (::link(path_.c_str(), out_.c_str()) == 0) return;  // the part file goes in the destructor
        }
        // errno here is that of the last call made, the rename or the link; both report a taken
        // name as EEXIST.
        if (errno == EEXIST) throw Refusal{"quarn merge: " + out_ + " appeared while the merge ran; it is kept"};
        throw std::runtime_error("cannot rename " + path_ + " to " + out_ + ": " + std::strerror(errno));
    }

private:
    std::string out_;
    std::string path_;
};

std::unique_ptr<Db> OpenOut(const std::string& path)
{
    auto db = std::make_unique<Db>();
    // Without SQLITE_OPEN_CREATE the file must exist already, so only the one reserved by PartFile
    // is written.
    if (sqlite3_open_v2(Literal(path).c_str(), &db->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db->db));
    }
    StopOnRequest(db->db);
    return db;
}

// Copies one table: the shards' rows interleaved by unit, each shard's rows in its own order
// (and into its digest). Every row takes the key of the merged run's identifier, `runId`.
void CopyTable(sqlite3* out, const TableSchema& t, std::vector<Shard>& shards, std::int64_t replicates,
               const std::string& runId)
{
    const std::string cols = ColumnList(t, t.columns.size());
    std::string marks;
    for (size_t c = 0; c < t.columns.size(); ++c) marks += c ? ", ?" : "?";
    Statement insert;
    Prepare(out, insert, "INSERT INTO " + QuotedName(t.name) + " (" + cols + ") VALUES (" + marks + ")", "the merge");
    const int recordCol = ColumnIndex(t, "record");
    const int replicateCol = ColumnIndex(t, "replicate");
    const int designRowCol = ColumnIndex(t, "design_row");
    const int n = static_cast<int>(t.columns.size());
    // Sized once and never grown: growing would copy the Statements and release their handles
    // twice.
    std::vector<Statement> reads(shards.size());
    std::vector<bool> live(shards.size());
    std::vector<std::uint64_t> rows(shards.size(), 0);
    const auto unitOf = [&](sqlite3_stmt* s) {
        const std::int64_t record = recordCol >= 0 ? sqlite3_column_int64(s, recordCol) : 1;  // design: none
        const std::int64_t replicate = replicateCol >= 0 ? sqlite3_column_int64(s, replicateCol) : 1;
        // A sweep's units row by row: the design row above every (record, replicate) unit.
        const std::int64_t designRow = designRowCol >= 0 ? sqlite3_column_int64(s, designRowCol) : 1;
        // With 5 replicates, record 2 and replicate 3 give 7; design row 2 adds 2^40 to that.
        // Units of one design row thus sort before all of the next as long as a row's unit numbers
        // stay below 2^40. A table lacking one of the columns counts it as 1.
        return ((designRow - 1) << 40) + (record - 1) * replicates + (replicate - 1);
    };
    const auto next = [&](size_t i) {
        live[i] = Step(reads[i].s, shards[i].db->db, shards[i].path);
        if (live[i]) {
            // The row is hashed as the shard holds it, with the shard's own run key, because that
            // is what the seal covers.
            shards[i].digest.AddRow(reads[i].s, n);
            ++rows[i];
        }
    };
    for (size_t i = 0; i < shards.size(); ++i) {
        Prepare(shards[i].db->db, reads[i], "SELECT " + cols + " FROM " + QuotedName(t.name) + " ORDER BY " + ReadOrder(t),
                shards[i].path);
        next(i);
    }
    while (true) {
        int best = -1;
        std::int64_t bestUnit = 0;
        for (size_t i = 0; i < shards.size(); ++i) {
            if (!live[i]) continue;
            const std::int64_t u = unitOf(reads[i].s);
            // The strict comparison gives a tie to the shard named first. A table with none of the
            // unit columns ties throughout, so it is copied shard after shard.
            if (best < 0 || u < bestUnit) {
                best = static_cast<int>(i);
                bestUnit = u;
            }
        }
        if (best < 0) break;
        const auto b = static_cast<size_t>(best);
        sqlite3_stmt* from = reads[b].s;
        // Copies a whole unit before choosing again, so that its rows stay together and the search
        // over the shards is made once per unit rather than once per row.
        do {
            // Starts at 1 because column 0 is the run key, which is bound separately. Parameters
            // count from 1, so column c goes to parameter c + 1.
            for (int c = 1; c < n; ++c) sqlite3_bind_value(insert.s, c + 1, sqlite3_column_value(from, c));
            sqlite3_bind_int64(insert.s, 1, RunKey(runId));
            try {
                Write(insert.s, out);
            } catch (const WriteError& e) {
                // A row no run writes (a key twice, a key missing): the shard is damaged.
                if ((e.rc & 0xff) != SQLITE_CONSTRAINT) throw;
                throw Refusal{"quarn merge: the shard " + shards[b].path + " holds a row of the " + t.name +
                              " table that no run writes (" + e.what() + "): the file is damaged"};
            }
            next(b);
        } while (live[b] && unitOf(from) == bestUnit);
    }
    // Done for tables without rows too, since SealShard also ends every table it covers.
    for (size_t i = 0; i < shards.size(); ++i) shards[i].digest.EndTable(t, rows[i]);
}

// ensemble_stand again, over every replicate of every record, from the merged stand table: a
// replicate without stand rows (no stem ever reached the stand's lower bound) counts as zero,
// a failed unit not at all, as in a run on one machine.
void SummariseStands(sqlite3* out, std::int64_t records, std::int64_t replicates, const std::set<std::int64_t>& failed,
                     const std::string& runId)
{
    // A sweep's units are numbered row by row: k counts the (design row, record) pairs.
    std::int64_t designRows = 1;
    Statement hasDesign;
    Prepare(out, hasDesign, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'design'", "the merge");
    if (Step(hasDesign.s, out, "the merge")) {
        Statement rowCount;
        Prepare(out, rowCount, "SELECT COUNT(DISTINCT design_row) FROM design", "the merge");
        // The lower limit of 1 covers an empty design table and keeps the division below defined.
        if (Step(rowCount.s, out, "the merge")) designRows = std::max<std::int64_t>(sqlite3_column_int64(rowCount.s, 0), 1);
    }
    // `records` counts pairs of design row and record: 12 pairs over 3 design rows make 4 records
    // per row. The query then numbers design row 2, record 3 as (2 - 1) * 4 + 3 = 7.
    const std::int64_t perRow = records / designRows;
    Statement read;
    Prepare(out, read,
            "SELECT (design_row - 1) * " + std::to_string(perRow) + " + record, replicate, year, species_number, "
            "basal_area_m2_per_ha, stems_per_ha FROM stand ORDER BY design_row, record, replicate, year, species_number",
            "the merge");
    const TableSchema& t = SchemaOf(Table::ensemble_stand);
    std::string marks;
    for (size_t c = 0; c < t.columns.size(); ++c) marks += c ? ", ?" : "?";
    Statement insert;
    Prepare(out, insert, "INSERT INTO ensemble_stand VALUES (" + marks + ")", "the merge");
    bool have = Step(read.s, out, "the merge");
    // Tests the row the cursor stands on; a negative r accepts any replicate. `have` has to be
    // updated by every Step, as columns may not be read after the end.
    const auto at = [&](std::int64_t k, std::int64_t r) {
        return have && sqlite3_column_int64(read.s, 0) == k && (r < 0 || sqlite3_column_int64(read.s, 1) == r);
    };
    std::vector<ReplicateStand> gathered;
    // The loops count through all records and replicates instead of following the rows, because a
    // replicate without rows has to be noticed. The query is sorted the same way, so one pass over
    // it is enough.
    for (std::int64_t k = 1; k <= records; ++k) {
        while (have && sqlite3_column_int64(read.s, 0) < k) have = Step(read.s, out, "the merge");
        gathered.clear();
        for (std::int64_t r = 1; r <= replicates; ++r) {
            while (at(k, -1) && sqlite3_column_int64(read.s, 1) < r) have = Step(read.s, out, "the merge");
            // A failed unit gets no entry, but its rows must still be stepped over. The pointer
            // stays valid because `gathered` does not grow again before the next replicate.
            ReplicateStand* stand = failed.count((k - 1) * replicates + (r - 1)) ? nullptr : &gathered.emplace_back();
            for (; at(k, r); have = Step(read.s, out, "the merge")) {
                if (stand == nullptr) continue;
                StandValue& v = (*stand)[{sqlite3_column_int(read.s, 2), sqlite3_column_int(read.s, 3)}];
                v.basalArea = sqlite3_column_double(read.s, 4);
                v.stems = sqlite3_column_double(read.s, 5);
            }
        }
        // With every replicate failed there is nothing to summarise, and the record gets no rows,
        // as in EnsembleDatabase::SummariseRecord.
        if (gathered.empty()) continue;
        // Splits k again: with 4 records per row, k = 7 gives 6 / 4 + 1 = 2 for the design row and
        // 6 % 4 + 1 = 3 for the record.
        for (const std::vector<Value>& row : EnsembleStandRows((k - 1) / perRow + 1, (k - 1) % perRow + 1, gathered)) {
            sqlite3_bind_int64(insert.s, 1, RunKey(runId));
            for (size_t c = 0; c < row.size(); ++c) {
                // The built rows lack the run key, which takes parameter 1, so value c goes to
                // parameter c + 2.
                const int i = static_cast<int>(c + 2);
                if (const auto* v = std::get_if<std::int64_t>(&row[c])) {
                    sqlite3_bind_int64(insert.s, i, *v);
                } else if (const auto* d = std::get_if<double>(&row[c])) {
                    sqlite3_bind_double(insert.s, i, *d);
                } else {
                    sqlite3_bind_null(insert.s, i);
                }
            }
            Write(insert.s, out);
        }
    }
}

// Whether the shards' run filled ensemble_stand (--tables, when given, names it).
bool SummaryChosen(const Shard& sh)
{
    const std::vector<std::string> lists = OptionValues(ShellWords(sh.commandLine), {"--tables"});
    // Without the option the table is taken as filled.
    if (lists.empty()) return true;
    for (const std::string& list : lists) {
        size_t from = 0;
        while (from <= list.size()) {
            // find returns npos after the last comma, and min turns that into the end of the list.
            // "stand,ensemble_stand" is thus cut at 0 to 5 and 6 to 20, after which `from` is 21
            // and the loop ends.
            const size_t comma = std::min(list.find(',', from), list.size());
            if (list.compare(from, comma - from, "ensemble_stand") == 0 && comma - from == 14) return true;
            from = comma + 1;
        }
    }
    return false;
}

// The merged run row: the first shard's description, as one whole run of every unit, with
// the failed units of every shard.
void WriteRunRow(sqlite3* out, const Shard& first, const std::vector<FailedUnit>& failed, std::int64_t replicates,
                 const std::string& commandLine)
{
    const TableSchema& t = SchemaOf(Table::run);
    const std::string cols = ColumnList(t, t.columns.size());
    Statement read;
    Prepare(first.db->db, read, "SELECT " + cols + " FROM run", first.path);
    if (!Step(read.s, first.db->db, first.path)) throw Refusal{"quarn merge: " + first.path + " has no run row"};
    std::string marks;
    for (size_t c = 0; c < t.columns.size(); ++c) marks += c ? ", ?" : "?";
    Statement insert;
    Prepare(out, insert, "INSERT INTO run (" + cols + ") VALUES (" + marks + ")", "the merge");
    // Copies the first shard's row whole, including its run_id, which is also the identifier
    // CopyTable used for the keys of the other tables.
    for (int c = 0; c < static_cast<int>(t.columns.size()); ++c) {
        sqlite3_bind_value(insert.s, c + 1, sqlite3_column_value(read.s, c));
    }
    Write(insert.s, out);
    nlohmann::json list = nlohmann::json::array();
    for (const FailedUnit& f : failed) {
        // The reverse of the numbering in ParseFailedUnits: with 5 replicates, unit 7 gives record
        // 7 / 5 + 1 = 2 and replicate 7 % 5 + 1 = 3.
        list.push_back({{"record", f.unit / replicates + 1}, {"replicate", f.unit % replicates + 1}, {"message", f.message}});
    }
    Statement update;
    // No WHERE is needed, as the merged run table holds just the row inserted above. The shard
    // number and the seal are cleared because they describe one shard; with shard NULL, OpenShard
    // takes the file for a whole run.
    Prepare(out, update,
            "UPDATE run SET shard = NULL, shard_count = ?, command_line = ?, status = ?, exit_status = ?, "
            "failed_units = ?, shard_sha256 = NULL, finished_utc = strftime('%Y-%m-%dT%H:%M:%SZ', 'now')",
            "the merge");
    const std::string failedText = list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    sqlite3_bind_int64(update.s, 1, *first.count);
    sqlite3_bind_text(update.s, 2, commandLine.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update.s, 3, failed.empty() ? "completed" : "failed", -1, SQLITE_STATIC);
    sqlite3_bind_int(update.s, 4, failed.empty() ? 0 : 1);
    sqlite3_bind_text(update.s, 5, failedText.c_str(), -1, SQLITE_TRANSIENT);
    Write(update.s, out);
}

}  // namespace

// Returns a status of 0, 1 for a refusal or an error, or 128 plus the signal number when stopped,
// with a message in each case. The order of the steps matters: nothing gets the name `out` before
// all seals have matched and the database is closed.
MergeOutcome MergeShards(const std::string& out, const std::vector<std::string>& paths, const std::string& commandLine)
{
    MergeOutcome outcome;
    StopSignals signals;
    // Declared outside the try, so that the connection opened inside it is closed before the file
    // is removed.
    std::unique_ptr<PartFile> part;
    try {
        std::vector<Shard> shards;
        for (const std::string& p : paths) shards.push_back(OpenShard(p));
        CheckShards(shards);
        const Shard& first = shards.front();
        const std::int64_t replicates = first.replicates;
        std::vector<FailedUnit> failed;
        std::set<std::int64_t> failedUnits;
        for (const Shard& sh : shards) {
            for (const FailedUnit& f : sh.failed) {
                if (failedUnits.insert(f.unit).second) failed.push_back(f);
            }
        }
        std::sort(failed.begin(), failed.end(), [](const FailedUnit& a, const FailedUnit& b) { return a.unit < b.unit; });

        part = std::make_unique<PartFile>(out);
        std::unique_ptr<Db> merged = OpenOut(part->Path());
        sqlite3* db = merged->db;
        // Journal and syncing can be left out because a merge that fails is thrown away whole and
        // never rolled back. Both have to be set before the transaction begins.
        Exec(db, "PRAGMA journal_mode=OFF");
        Exec(db, "PRAGMA synchronous=OFF");
        for (const std::string& pragma : SchemaPragmas()) Exec(db, pragma);
        Exec(db, "BEGIN");
        for (const std::string& sql : CreateTableStatements(true)) Exec(db, sql);
        // The tables must come in the same order as in SealShard, since each one continues the
        // shard's digest.
        for (const TableSchema& t : Tables()) {
            if (ShardTable(t)) CopyTable(db, t, shards, replicates, first.runId);
        }
        for (const Shard& sh : shards) {
            // Can only be tested now, as the digest is complete once every table has been read.
            // Until then the rows copied are provisional, in a file under its temporary name.
            if (Digest(sh.digest).Hex() != sh.seal) {
                throw Refusal{"quarn merge: the shard " + sh.path + " does not hold the rows it was sealed with "
                              "(run.shard_sha256): the file is damaged; run it again, its outputs removed first:\n  " +
                              RedoCommand(sh, shards)};
            }
        }
        if (SummaryChosen(first)) SummariseStands(db, first.units / replicates, replicates, failedUnits, first.runId);
        // Indexes are built after the rows are in, which costs less than keeping them up to date
        // with every insert.
        for (const std::string& sql : CreateIndexStatements(true)) Exec(db, sql);
        WriteRunRow(db, first, failed, replicates, commandLine);
        Exec(db, "COMMIT");
        // Closed by hand because the destructor would ignore an error. The handle is then set to
        // null so that it is not closed again.
        if (sqlite3_close(db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        merged->db = nullptr;
        part->Publish();
        outcome.message = "quarn merge: " + std::to_string(shards.size()) + " shards, " + std::to_string(first.units) +
                          " units, into " + out;
        if (!failed.empty()) {
            outcome.message += "\nquarn merge: " + std::to_string(failed.size()) + " of the units failed in their shard " +
                               "(their rows as far as they went, left out of ensemble_stand; run.failed_units names them):";
            for (const FailedUnit& f : failed) {
                outcome.message += "\n  record " + std::to_string(f.unit / replicates + 1) + ", replicate " +
                                   std::to_string(f.unit % replicates + 1) + ": " + f.message;
            }
        }
    } catch (const Refusal& r) {
        outcome.status = 1;
        outcome.message = r.message;
    } catch (const Stopped&) {
        outcome.status = 128 + stop_request::signal.load();
        outcome.message = "quarn merge: interrupted; " + out + " not written";
    } catch (const std::exception& e) {
        outcome.status = 1;
        outcome.message = "quarn merge: cannot write " + out + ": " + e.what();
    }
    // When a stop request and another failure come together, the stop is what is reported: 130 for
    // SIGINT. A merge that has already succeeded keeps its status of 0.
    if (outcome.status != 0 && stop_request::Requested() && outcome.status < 128) {
        outcome.status = 128 + stop_request::signal.load();
        outcome.message = "quarn merge: interrupted; " + out + " not written";
    }
    part.reset();  // a merge that did not end leaves nothing
    return outcome;
}

// Returns "" on success and otherwise the message. To be called once the shard's rows and run row
// are final, since any later change to them makes the merge refuse the file.
std::string SealShard(const std::string& path)
{
    try {
        Db db;
        if (sqlite3_open_v2(Literal(path).c_str(), &db.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db.db));
        }
        // Takes the write lock at once, so that no other connection can change the rows between
        // hashing and storing the seal. If anything throws before the commit, closing the
        // connection rolls the transaction back.
        Exec(db.db, "BEGIN IMMEDIATE");
        Digest digest;
        const TableSchema& run = SchemaOf(Table::run);
        {
            Statement read;
            // Leaves out the last column, the seal, which cannot cover itself.
            Prepare(db.db, read, "SELECT " + ColumnList(run, SealedRunColumns()) + " FROM run", path);
            if (!Step(read.s, db.db, path)) throw std::runtime_error("no run row");
            digest.AddRow(read.s, static_cast<int>(SealedRunColumns()));
        }
        for (const TableSchema& t : Tables()) {
            if (!ShardTable(t)) continue;
            Statement read;
            Prepare(db.db, read,
                    "SELECT " + ColumnList(t, t.columns.size()) + " FROM " + QuotedName(t.name) + " ORDER BY " + ReadOrder(t),
                    path);
            std::uint64_t rows = 0;
            while (Step(read.s, db.db, path)) {
                digest.AddRow(read.s, static_cast<int>(t.columns.size()));
                ++rows;
            }
            digest.EndTable(t, rows);
        }
        Statement update;
        Prepare(db.db, update, "UPDATE run SET shard_sha256 = ?", path);
        const std::string hex = digest.Hex();
        sqlite3_bind_text(update.s, 1, hex.c_str(), -1, SQLITE_TRANSIENT);
        Write(update.s, db.db);
        Exec(db.db, "COMMIT");
    } catch (const Refusal& r) {
        return r.message;
    } catch (const std::exception& e) {
        return std::string("quarn: cannot seal the shard database ") + path + ": " + e.what();
    }
    return "";
}
