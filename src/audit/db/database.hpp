#pragma once
// The evidence database: one SQLite connection with a small prepared-statement cache.
// Callers serialise all use through the database lock of the application state.

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "audit/db/chain_head.hpp"
#include "base/app_error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin {

class AuditDb;

// A prepared statement borrowed from the cache; reset and returned when it goes out of scope.
class Statement {
public:
    Statement(AuditDb& db, sqlite3_stmt* stmt, std::string sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view value);
    Statement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
    Statement& bind(int index, const std::optional<std::string>& value);
    Statement& bind_null(int index);

    // True when a row is ready, false when done; a failure throws AppError (Database).
    bool step();
    // Runs to completion (for statements that return no rows).
    void run();
    // The same for a write that must change exactly one row; any other count is a Database error.
    void run_one();

    bool is_null(int col) const;
    bool is_integer(int col) const;
    std::int64_t column_int64(int col) const;
    // The column as UTF-8 text; nullopt unless its storage type is TEXT.
    std::optional<std::string> column_text(int col) const;
    // The same without a copy: valid until the statement steps again or is reset.
    std::optional<std::string_view> column_text_view(int col) const;
    // Any non-NULL value as text (SQLite's conversion); nullopt for NULL.
    std::optional<std::string> column_as_text(int col) const;

private:
    AuditDb* db_;
    sqlite3_stmt* stmt_;
    std::string sql_;
};

// Column 0 of the first row as an integer, for COUNT queries; no row is database_no_rows.
std::int64_t single_count(Statement& st);

class AuditDb {
public:
    static constexpr std::size_t kStatementCacheSize = 16;

    // Opens (creating when missing) with the connection settings of the application.
    static std::unique_ptr<AuditDb> open(const std::filesystem::path& file);
    ~AuditDb();
    AuditDb(const AuditDb&) = delete;
    AuditDb& operator=(const AuditDb&) = delete;

    Statement prepare(std::string_view sql);
    void exec(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    // Rows changed by the last completed INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    sqlite3* handle() const { return db_; }
    // The data folder whose chain head this connection records; empty when opened as a bare file.
    const std::filesystem::path& folder() const { return folder_; }

private:
    explicit AuditDb(sqlite3* db) : db_(db) {}
    friend class Statement;
    friend std::unique_ptr<AuditDb> open_audit_db_in(const std::filesystem::path& folder);
    void give_back(std::string sql, sqlite3_stmt* stmt);

    sqlite3* db_;
    std::filesystem::path folder_;
    std::list<std::pair<std::string, sqlite3_stmt*>> cache_;  // most recently used first
};

// "BEGIN IMMEDIATE" on construction, so that waiting for another writer falls under the busy
// timeout; rolled back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(AuditDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // After a successful commit the appended entry, if any, is recorded as the chain head; a
    // failure to record it is printed, the entry stays committed.
    void commit();
    AuditDb& db() { return db_; }
    // The entry this transaction appends at the end of the chain.
    void set_appended(ChainHead head) { appended_ = std::move(head); }

private:
    AuditDb& db_;
    bool open_ = true;
    std::optional<ChainHead> appended_;
};

// Creates and migrates the schema in place; idempotent.
void migrate_schema(AuditDb& db);

// audit.db under the local data folder; no fall-back to the current directory.
std::unique_ptr<AuditDb> open_audit_db();
// The same at an explicit folder (created with its parents, the folder itself 0700; audit.db
// is created 0600, and SQLite gives its WAL and shared-memory files the same mode). Opening and
// migrating hold the folder's lock, so that two first starts do not race.
std::unique_ptr<AuditDb> open_audit_db_in(const std::filesystem::path& folder);

}  // namespace kestrin
