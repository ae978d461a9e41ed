// The SQLite connection: opening, schema and migrations, statements and their cache.

#include "audit/db/database.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/service_addresses.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"

namespace kestrin {

namespace {

// Call it straight after the failure, since the next call on the connection may replace the error
// it reads. The mask reduces an extended code to its primary one: 4874 & 0xff is 10, SQLITE_IOERR.
AppError db_error(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    // SQLite words a full disk met while growing its shared-memory file as "disk I/O error".
    if (code == SQLITE_FULL || (code == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC))
        return AppError::database("the disk is full", code, sqlite3_extended_errcode(db));
    return AppError::database(sqlite3_errmsg(db), code, sqlite3_extended_errcode(db));
}

}  // namespace

// ---- Statement ----

Statement::Statement(AuditDb& db, sqlite3_stmt* stmt, std::string sql)
    : db_(&db), stmt_(stmt), sql_(std::move(sql)) {}

// Clearing the source's pointer leaves one owner; otherwise both destructors would give the same
// statement back to the cache.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), sql_(std::move(other.sql_)) {
    other.stmt_ = nullptr;
}

// Resetting ends a query that was not stepped to its end, which would otherwise keep its read
// transaction open. Clearing the bindings keeps old values out of the next use of the cached
// statement. The AuditDb must outlive its statements, as they return to it here.
Statement::~Statement() {
    if (stmt_ == nullptr) return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    db_->give_back(std::move(sql_), stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) throw db_error(db_->db_);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before the
// statement runs.
Statement& Statement::bind(int index, std::string_view value) {
    if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        throw db_error(db_->db_);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
    if (value) return bind(index, std::string_view(*value));
    return bind_null(index);
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) throw db_error(db_->db_);
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw db_error(db_->db_);
}

// Steps to the end and discards any rows.
void Statement::run() {
    while (step()) {
    }
}

// The count is that of the latest INSERT, UPDATE or DELETE, so this suits only such statements.
// When it throws for several rows they are already written; undoing them takes a surrounding
// Transaction.
void Statement::run_one() {
    run();
    const std::int64_t n = db_->changes();
    if (n != 1)
        throw AppError::database(n == 0 ? "the row was not written" : "more than one row was written", 0, 0);
}

bool Statement::is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
bool Statement::is_integer(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_INTEGER; }

std::int64_t Statement::column_int64(int col) const { return sqlite3_column_int64(stmt_, col); }

// For queries whose first column is a number, such as a COUNT. No row at all is an error, not
// zero.
std::int64_t single_count(Statement& st) {
    if (!st.step()) throw AppError::database_no_rows();
    return st.column_int64(0);
}

// Strict about the storage type: a stored integer 42 gives nullopt here, while column_as_text
// gives "42".
std::optional<std::string> Statement::column_text(int col) const {
    if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return std::nullopt;
    return column_as_text(col);
}

// The view points into SQLite's own memory and ends with the next step, the reset or the
// statement's destruction. Copy the text if it is needed longer.
std::optional<std::string_view> Statement::column_text_view(int col) const {
    if (sqlite3_column_type(stmt_, col) != SQLITE_TEXT) return std::nullopt;
    const auto* p = sqlite3_column_text(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    if (p == nullptr) return std::string_view();
    return std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

std::optional<std::string> Statement::column_as_text(int col) const {
    if (sqlite3_column_type(stmt_, col) == SQLITE_NULL) return std::nullopt;
    // The text is fetched before its size because the fetch may convert the value, and the size
    // must be that of the converted form. Using the size also keeps text that contains a zero byte
    // whole.
    const auto* p = sqlite3_column_text(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    if (p == nullptr) return std::string();
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n));
}

// ---- AuditDb ----

std::unique_ptr<AuditDb> AuditDb::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use it at
    // the same time; callers serialise access with the database lock. With URI, a name starting
    // with "file:" is parsed as a URI.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must be closed.
        // The error is built first because its message belongs to that connection; db is null only
        // when none could be allocated.
        AppError e = db ? db_error(db) : AppError::database(sqlite3_errstr(rc), rc & 0xff, rc);
        sqlite3_close_v2(db);
        throw e;
    }
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    return std::unique_ptr<AuditDb>(new AuditDb(db));
}

AuditDb::~AuditDb() {
    // Cached statements are finalized first; with any left over, sqlite3_close_v2 would postpone
    // the real close.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

// A cached statement is taken out of the cache while in use, so preparing the same SQL again
// meanwhile compiles a second one instead of disturbing the first. The lookup compares the exact
// text, so values belong in bindings, not in the SQL.
Statement AuditDb::prepare(std::string_view sql) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt* stmt = it->second;
            std::string key = std::move(it->first);
            cache_.erase(it);
            return Statement(*this, stmt, std::move(key));
        }
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        throw db_error(db_);
    }
    return Statement(*this, stmt, std::string(sql));
}

// The latest returned goes to the front, so the one dropped when the cache is full is the one
// returned longest ago.
void AuditDb::give_back(std::string sql, sqlite3_stmt* stmt) {
    cache_.emplace_front(std::move(sql), stmt);
    while (cache_.size() > kStatementCacheSize) {
        sqlite3_finalize(cache_.back().second);
        cache_.pop_back();
    }
}

void AuditDb::exec(std::string_view sql) {
    // sqlite3_exec needs a zero-terminated string, which a view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throw db_error(db_);
}

std::int64_t AuditDb::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t AuditDb::changes() const { return sqlite3_changes64(db_); }

// ---- Transaction ----

Transaction::Transaction(AuditDb& db) : db_(db) { db_.exec("BEGIN IMMEDIATE"); }

// The result is ignored: a destructor has nowhere to report it, and SQLite may already have rolled
// back by itself after some errors.
Transaction::~Transaction() {
    if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    db_.exec("COMMIT");  // a failed commit leaves open_ set, so the destructor rolls back
    open_ = false;
    // The head is recorded only after an append, and only for a database that has a folder, which
    // open_audit_db_in sets.
    if (!appended_ || db_.folder().empty()) return;
    try {
        record_chain_head(db_.folder(), *appended_);
    } catch (const AppError& e) {
        // The entry is already committed at this point. Throwing would tell the caller that it
        // failed and could lead to it being written twice, so the problem is only reported.
        std::fprintf(stderr, "audit log: entry %lld was stored, but could not be recorded as the last one: %s\n",
                     static_cast<long long>(appended_->id), e.display().c_str());
    }
}

// ---- schema ----

namespace {

// A row means that the column exists. An error while stepping counts as absent, and the ALTER
// TABLE that follows then reports its own failure.
bool has_column(AuditDb& db, const char* sql) {
    Statement st = db.prepare(sql);  // a failure to prepare ends the migration
    try {
        return st.step();
    } catch (const AppError&) {
        return false;
    }
}

}  // namespace

// Runs each time the database is opened, so each step must be harmless when repeated. WAL mode is
// remembered in the file, but foreign_keys holds for one connection and has to be set every time.
void migrate_schema(AuditDb& db) {
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA foreign_keys=ON");
    db.exec(
        "CREATE TABLE IF NOT EXISTS audit_entries ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "file_name TEXT NOT NULL, "
        "file_path TEXT NOT NULL, "
        "file_size INTEGER NOT NULL, "
        "file_type TEXT NOT NULL, "
        "sha256 TEXT NOT NULL, "
        "timestamp TEXT NOT NULL, "
        "status TEXT NOT NULL, "
        "prev_hash TEXT, "
        "chain_hash TEXT NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_audit_timestamp ON audit_entries(timestamp DESC)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_audit_sha256 ON audit_entries(sha256)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_audit_file_path ON audit_entries(file_path)");
    db.exec("CREATE TABLE IF NOT EXISTS dismissed_cards (card_id TEXT PRIMARY KEY)");
    db.exec("CREATE TABLE IF NOT EXISTS app_settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    // SQLite has no IF NOT EXISTS for ADD COLUMN, hence the question first. The CREATE TABLE above
    // lacks the column, so a new database gets it here too.
    if (!has_column(db, "SELECT 1 FROM pragma_table_info('audit_entries') WHERE name='analysis_json'"))
        db.exec("ALTER TABLE audit_entries ADD COLUMN analysis_json TEXT");
    // The CHECK on the primary key limits the table to a single identity.
    db.exec(
        "CREATE TABLE IF NOT EXISTS crypto_identity ("
        "id INTEGER PRIMARY KEY CHECK (id = 1), "
        "public_key_hex TEXT NOT NULL, "
        "secret_key_hex TEXT NOT NULL, "
        "mnemonic TEXT NOT NULL, "
        "created_at INTEGER NOT NULL)");
    if (!has_column(db, "SELECT 1 FROM pragma_table_info('crypto_identity') WHERE name='certificate_pem'"))
        db.exec("ALTER TABLE crypto_identity ADD COLUMN certificate_pem TEXT");
    db.exec(
        "CREATE TABLE IF NOT EXISTS attestations ("
        "id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "linked_entry_id INTEGER NOT NULL, "
        "kind TEXT NOT NULL, "
        "reason TEXT, "
        "signer_public_key_hex TEXT NOT NULL, "
        "signature_hex TEXT NOT NULL, "
        "created_at INTEGER NOT NULL)");
    db.exec("CREATE INDEX IF NOT EXISTS idx_attestations_entry ON attestations(linked_entry_id)");
    // Replaces only the leading base and keeps the rest: with ?1 "old" and ?2 "new", "old/x" is
    // cut from position 4, "/x", and becomes "new/x". The '/' in the pattern keeps "older/x" from
    // matching.
    db.prepare(
          "UPDATE app_settings SET value = ?2 || substr(value, length(?1) + 1) "
          "WHERE key = 'claimed_handle_url' AND value LIKE ?1 || '/%'")
        .bind(1, service::kFormerPublicWebBase)
        .bind(2, service::kPublicWebBase)
        .run();
}

std::unique_ptr<AuditDb> open_audit_db_in(const std::filesystem::path& folder) {
    // A trailing slash leaves the path without a file name: "a/b/" is first reduced to "a/b", so
    // the parent is "a" in both spellings. The parents are created with default permissions, the
    // folder itself with 0700.
    const auto parent = (folder.has_filename() ? folder : folder.parent_path()).parent_path();
    std::error_code ec;
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());
    if (const int err = platform::make_folder(folder, 0700); err != 0 && err != EEXIST) throw AppError::from_errno(err);
    // Changing the journal mode and adding columns are not covered by the busy timeout.
    const auto lock = lock_data_folder(folder);
    // A file SQLite creates would take the process's default mode; its WAL and shared-memory
    // files copy the mode of the database file.
    const auto file = folder / "audit.db";
    // SQLite takes an empty file for a new database, so creating it beforehand fixes its mode.
    // EEXIST is the normal case on later starts.
    if (const int err = platform::create_new_file(file, 0600); err != 0 && err != EEXIST)
        throw AppError::from_errno(err);
    auto db = AuditDb::open(file);
    migrate_schema(*db);  // on failure the connection is closed as db unwinds
    // Set only once the schema is ready; from then on commits that append an entry record the
    // chain head in this folder.
    db->folder_ = folder;
    return db;
}

std::unique_ptr<AuditDb> open_audit_db() {
    auto base = platform::local_data_dir();
    if (!base) throw AppError::internal("could not find local data dir");
    return open_audit_db_in(*base / platform::kAppIdentifier);
}

}  // namespace kestrin
