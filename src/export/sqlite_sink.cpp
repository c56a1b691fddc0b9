// Writes the rows into SQLite: the file is claimed with O_EXCL so an existing database is
// never replaced (nor a journal or write-ahead log of that name taken for its own), then opened
// by its name taken literally, never as a URI, and checked to be the file claimed. The tables
// are created and each gets one prepared INSERT. The journal is a write-ahead log while the run
// goes (a commit is one append, no file made or removed) with synchronous=OFF: a committed year
// survives the program being killed, only not a power cut. At the end the tables without a
// primary key are indexed and the database becomes a single file again.
#include "export/sqlite_sink.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "export/encoded_rows.h"
#include "export/literal_database_name.h"
#include "state/input_error.h"

namespace {

class SqliteSink : public RowSink {
public:
    SqliteSink(std::string path, bool ensemble) : path_(std::move(path)), ensemble_(ensemble)
    {
        if (const std::string refusal = DatabaseInTheWay(path_); !refusal.empty()) throw RunFailure{refusal};
        // Claims the name: fails when anything of that name exists, also a dangling link.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                throw RunFailure{"quarn run: the database " + path_ +
                                 " exists already; remove it or name another file with --sqlite\n"};
            }
            throw RunFailure{"quarn run: cannot create the database " + path_ + ": " + std::strerror(errno) + "\n"};
        }
        struct stat claimed {};
        const bool known = ::fstat(fd, &claimed) == 0;
        ::close(fd);
        try {
            // One thread at a time uses the connection: no mutex around every call.
            if (sqlite3_open_v2(LiteralDatabaseName(path_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                nullptr) != SQLITE_OK) {
                Fail("open");
            }
            // The file SQLite opened is the one claimed, not one put in its place since.
            struct stat now {};
            if (!known || ::lstat(path_.c_str(), &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != claimed.st_dev ||
                now.st_ino != claimed.st_ino) {
                throw RunFailure{"quarn run: the database " + path_ + " was replaced while it was opened\n"};
            }
            Create();
        } catch (...) {
            Release();
            throw;
        }
    }

    // An earlier run's database, continued.
    struct Resume {};
    SqliteSink(std::string path, bool ensemble, Resume) : path_(std::move(path)), ensemble_(ensemble)
    {
        if (sqlite3_open_v2(LiteralDatabaseName(path_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            Release();
            throw RunFailure{"quarn run: cannot open the database " + path_ + " to resume its run: " + reason + "\n"};
        }
        try {
            sqlite3_stmt* version = nullptr;
            int found = -1;
            if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
                sqlite3_step(version) == SQLITE_ROW) {
                found = sqlite3_column_int(version, 0);
            }
            sqlite3_finalize(version);
            if (found != kSchemaVersion) {
                throw RunFailure{"quarn run: " + path_ + " is not a database of this version of quarn (schema " +
                                 std::to_string(found) + ", not " + std::to_string(kSchemaVersion) +
                                 "): its run cannot be resumed\n"};
            }
            Exec("PRAGMA temp_store=MEMORY");
            Exec("PRAGMA cache_size=-32768");
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=OFF");
            Exec("BEGIN");
            open_ = true;
            // The indexes are made again at the end.
            std::vector<std::string> indexes;
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL", -1,
                                   &s, nullptr) != SQLITE_OK) {
                Fail("indexes");
            }
            while (sqlite3_step(s) == SQLITE_ROW) indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
            for (const std::string& name : indexes) Exec("DROP INDEX " + QuotedName(name));
            PrepareInserts();
            runInserted_ = true;
            Commit();
        } catch (...) {
            Release();
            throw;
        }
    }

    ~SqliteSink() override { Release(); }

    void Create()
    {
        Exec("PRAGMA temp_store=MEMORY");
        Exec("PRAGMA cache_size=-32768");
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=OFF");
        for (const std::string& pragma : SchemaPragmas()) Exec(pragma);
        Exec("BEGIN");
        open_ = true;
        for (const std::string& sql : CreateTableStatements(ensemble_)) Exec(sql);
        PrepareInserts();
        Commit();
    }

    void PrepareInserts()
    {
        for (const TableSchema& t : Tables()) {
            if (EnsembleOnly(t.table) && !ensemble_) continue;
            std::string cols, marks;
            for (size_t c = 0; c < t.columns.size(); ++c) {
                cols += (c ? ", " : "") + QuotedName(t.columns[c].name);
                marks += c ? ", ?" : "?";
            }
            const std::string head = "INSERT INTO " + QuotedName(t.name) + " (" + cols + ") VALUES ";
            Prepare(insert_[static_cast<size_t>(t.table)], head + "(" + marks + ")");
            std::string many;
            for (size_t r = 0; r < kBatchRows; ++r) many += (r ? ", (" : "(") + marks + ")";
            Prepare(insertMany_[static_cast<size_t>(t.table)], head + many);
        }
        const TableSchema& run = SchemaOf(Table::run);
        std::string sets;
        for (size_t c = 1; c < run.columns.size(); ++c) sets += (c > 1 ? ", " : "") + QuotedName(run.columns[c].name) + " = ?";
        Prepare(updateRun_, "UPDATE run SET " + sets + " WHERE run_id = ?");
    }

    void Release()
    {
        for (sqlite3_stmt*& s : insert_) sqlite3_finalize(std::exchange(s, nullptr));
        for (sqlite3_stmt*& s : insertMany_) sqlite3_finalize(std::exchange(s, nullptr));
        sqlite3_finalize(std::exchange(updateRun_, nullptr));
        sqlite3_close(std::exchange(db_, nullptr));
    }

    void Row(Table table, std::span<const Value> values) override
    {
        sqlite3_stmt* s = insert_[static_cast<size_t>(table)];
        // The run's key is bound once, as the first parameter, for every row.
        const int first = CarriesRunId(table) ? 2 : 1;
        for (size_t c = 0; c < values.size(); ++c) Bind(s, static_cast<int>(c) + first, values[c]);
        Step(s);
    }

    // Bound straight from the bytes, no value built, kBatchRows rows to a statement (a
    // statement's step costs about as much as the rows it inserts).
    void Encoded(Table table, std::string_view binary, std::string_view /*csv*/, bool /*csvWithRunId*/) override
    {
        sqlite3_stmt* one = insert_[static_cast<size_t>(table)];
        sqlite3_stmt* many = insertMany_[static_cast<size_t>(table)];
        const TableSchema& schema = SchemaOf(table);
        const int values = static_cast<int>(RowWidth(schema));
        const int columns = static_cast<int>(schema.columns.size());
        const int first = CarriesRunId(table) ? 2 : 1;  // the run's key is bound already
        encoded::Reader in(binary);
        while (!in.Done()) {
            const encoded::Reader batch = in;
            int r = 0;
            for (; r < static_cast<int>(kBatchRows) && !in.Done(); ++r) {
                for (int c = 0; c < values; ++c) BindNext(many, r * columns + first + c, in);
            }
            if (r == static_cast<int>(kBatchRows)) {
                Step(many);
                continue;
            }
            // Fewer rows than a batch are left: read again, they go one by one (the rows are
            // read once, not counted first).
            in = batch;
            while (!in.Done()) {
                for (int c = 0; c < values; ++c) BindNext(one, first + c, in);
                Step(one);
            }
        }
    }

    void BindNext(sqlite3_stmt* s, int at, encoded::Reader& in)
    {
        int rc = SQLITE_OK;
        switch (in.Next()) {
        case encoded::kInt: rc = sqlite3_bind_int64(s, at, in.Int()); break;
        case encoded::kReal: rc = sqlite3_bind_double(s, at, in.Real()); break;
        case encoded::kText: {
            const std::string_view t = in.Text();
            rc = sqlite3_bind_text(s, at, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);  // until the step
            break;
        }
        default: rc = sqlite3_bind_null(s, at);
        }
        if (rc != SQLITE_OK) Fail("bind");
    }

    void RunRow(std::span<const Value> values) override
    {
        if (!runIdBound_) {
            // The run's key, bound once in front of every row of the other tables.
            for (const TableSchema& t : Tables()) {
                const auto at = static_cast<size_t>(t.table);
                if (!CarriesRunId(t.table) || insert_[at] == nullptr) continue;
                BindRunKey(insert_[at], 1, values[0]);
                for (size_t r = 0; r < kBatchRows; ++r) {
                    BindRunKey(insertMany_[at], static_cast<int>(r * t.columns.size() + 1), values[0]);
                }
            }
            runIdBound_ = true;
        }
        if (!runInserted_) {
            Row(Table::run, values);
            runInserted_ = true;
            return;
        }
        // Every column but the identifier, then the identifier.
        for (size_t c = 1; c < values.size(); ++c) Bind(updateRun_, static_cast<int>(c), values[c]);
        Bind(updateRun_, static_cast<int>(values.size()), values[0]);
        Step(updateRun_);
    }

    // A savepoint inside the open transaction: no disk access until the commit.
    void Mark() override
    {
        if (closed_) return;
        if (marked_) Exec("RELEASE year");
        Exec("SAVEPOINT year");
        marked_ = true;
    }

    void Commit() override
    {
        if (closed_) return;
        marked_ = false;
        if (open_) {
            open_ = false;
            try {
                Exec("COMMIT");
            } catch (const RunFailure&) {
                open_ = sqlite3_get_autocommit(db_) == 0;  // a failed commit may have ended the transaction
                throw;
            }
        }
        Exec("BEGIN");
        open_ = true;
    }

    void Abandon() override
    {
        if (closed_) return;
        if (marked_) {
            Exec("ROLLBACK TO year");
            return;
        }
        if (open_) Exec("ROLLBACK");
        Exec("BEGIN");
        open_ = true;
    }

    void Close() override
    {
        if (closed_) return;
        // The rows and the run row first: a run stopped by a signal records its end at once,
        // even when it is killed while the indexes are made.
        Commit();
        for (const std::string& sql : CreateIndexStatements(ensemble_)) Exec(sql);
        Exec("COMMIT");
        open_ = false;
        closed_ = true;
        // A finished database is a plain file again: readable without its -wal and -shm companions.
        Exec("PRAGMA journal_mode=DELETE");
        Release();
    }

private:
    [[noreturn]] void Fail(const char* what)
    {
        const int e = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
        throw RunFailure{"\n Problem to write the database " + path_ + " (" + what + "): " +
                         (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory") +
                         (e != 0 ? std::string(", ") + std::strerror(e) : "") + " \n"};
    }

    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql.c_str());
    }

    void Prepare(sqlite3_stmt*& s, const std::string& sql)
    {
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            Fail("prepare");
        }
    }

    void Bind(sqlite3_stmt* s, int at, const Value& v)
    {
        int rc = SQLITE_OK;
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            rc = sqlite3_bind_int64(s, at, *i);
        } else if (const auto* r = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(s, at, *r);  // NaN is stored as NULL
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            rc = sqlite3_bind_text(s, at, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);  // until the step
        } else {
            rc = sqlite3_bind_null(s, at);
        }
        if (rc != SQLITE_OK) Fail("bind");
    }

    // The run's key of its identifier `v`, bound for good.
    void BindRunKey(sqlite3_stmt* s, int at, const Value& v)
    {
        const auto* t = std::get_if<std::string>(&v);
        const int rc = t != nullptr ? sqlite3_bind_int64(s, at, RunKey(*t)) : sqlite3_bind_null(s, at);
        if (rc != SQLITE_OK) Fail("bind");
    }

    void Step(sqlite3_stmt* s)
    {
        if (sqlite3_step(s) != SQLITE_DONE) {
            sqlite3_reset(s);
            Fail("insert");
        }
        sqlite3_reset(s);
    }

    std::string path_;
    sqlite3* db_ = nullptr;
    static constexpr size_t kBatchRows = 64;
    std::array<sqlite3_stmt*, kTableCount> insert_{};
    std::array<sqlite3_stmt*, kTableCount> insertMany_{};
    sqlite3_stmt* updateRun_ = nullptr;
    bool runInserted_ = false;
    bool runIdBound_ = false;
    bool open_ = false;    ///< a transaction is open
    bool marked_ = false;  ///< the savepoint "year" is open inside it
    bool closed_ = false;
    bool ensemble_ = false;  ///< holds the ensemble's own tables
};

}  // namespace

std::string DatabaseInTheWay(const std::string& path)
{
    struct stat sb {};
    if (::lstat(path.c_str(), &sb) == 0) {
        return "quarn run: the database " + path + " exists already; remove it or name another file with --sqlite\n";
    }
    // SQLite would take an existing journal or log of that name for the new database's own.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        if (::lstat((path + companion).c_str(), &sb) == 0) {
            return "quarn run: " + path + companion +
                   " exists already (left by an earlier database of that name); remove it or name another file "
                   "with --sqlite\n";
        }
    }
    return "";
}

std::unique_ptr<RowSink> OpenSqliteSink(const std::string& path, bool ensemble)
{
    return std::make_unique<SqliteSink>(path, ensemble);
}

std::unique_ptr<RowSink> ResumeSqliteSink(const std::string& path, bool ensemble)
{
    return std::make_unique<SqliteSink>(path, ensemble, SqliteSink::Resume{});
}
