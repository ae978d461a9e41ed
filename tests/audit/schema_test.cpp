// Opening, migrating and the handle address move.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "audit/db/database.hpp"
#include "audit/db/settings.hpp"
#include "base/service_addresses.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

// Opens audit databases in temporary folders and checks what opening does to them: it creates
// missing folders and tables, adds what older logs lack, moves a stored handle address and sets
// file permissions. Migration tests first build an old layout through AuditDb::open, close it, and
// then go through open_audit_db_in. Whether a later open changed anything is judged by the dump of
// sqlite_master or by SQLite's schema counter. The remaining tests make opening fail and fix the
// kind or text of the error.
std::string schema_of(AuditDb& db) {
    std::string out;
    // Sorted by name, so that two dumps can be compared as plain strings.
    Statement st = db.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    // The sql column is NULL for indexes that SQLite creates by itself, hence the empty fallback.
    while (st.step()) out += st.column_as_text(0).value_or("") + "|" + st.column_as_text(1).value_or("") + "|" +
                             st.column_as_text(2).value_or("") + "\n";
    return out;
}

// Gives one line per column: name, type, NOT NULL flag and place in the primary key, so "id
// INTEGER 0 1" is a key declared without NOT NULL. An unknown table gives an empty string.
std::string columns_of(AuditDb& db, const std::string& table) {
    std::string out;
    Statement st = db.prepare("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1)");
    st.bind(1, table);
    while (st.step())
        out += *st.column_as_text(0) + " " + *st.column_as_text(1) + " " + *st.column_as_text(2) + " " +
               *st.column_as_text(3) + "\n";
    return out;
}

TEST(Schema, FreshDatabaseHasTheTablesColumnsAndIndexes) {
    test::TempDir dir;
    auto db = open_audit_db_in(dir.path() / "nested" / "folder");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "nested" / "folder" / "audit.db"));
    // Only prev_hash and analysis_json may be NULL: the first entry has no predecessor, and an
    // entry can exist before its analysis.
    EXPECT_EQ(columns_of(*db, "audit_entries"),
              "id INTEGER 0 1\nfile_name TEXT 1 0\nfile_path TEXT 1 0\nfile_size INTEGER 1 0\nfile_type TEXT 1 0\n"
              "sha256 TEXT 1 0\ntimestamp TEXT 1 0\nstatus TEXT 1 0\nprev_hash TEXT 0 0\nchain_hash TEXT 1 0\n"
              "analysis_json TEXT 0 0\n");
    EXPECT_EQ(columns_of(*db, "crypto_identity"),
              "id INTEGER 0 1\npublic_key_hex TEXT 1 0\nsecret_key_hex TEXT 1 0\nmnemonic TEXT 1 0\n"
              "created_at INTEGER 1 0\ncertificate_pem TEXT 0 0\n");
    EXPECT_EQ(columns_of(*db, "attestations"),
              "id INTEGER 0 1\nlinked_entry_id INTEGER 1 0\nkind TEXT 1 0\nreason TEXT 0 0\n"
              "signer_public_key_hex TEXT 1 0\nsignature_hex TEXT 1 0\ncreated_at INTEGER 1 0\n");
    const std::string schema = schema_of(*db);
    for (const char* idx : {"idx_audit_timestamp", "idx_audit_sha256", "idx_audit_file_path", "idx_attestations_entry"})
        EXPECT_NE(schema.find(idx), std::string::npos) << idx;
    Statement st = db->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_as_text(0), "wal");
}

TEST(Schema, OldDatabaseMigratesAndASecondOpenChangesNothing) {
    test::TempDir dir;
    {
        // This handle does no migration, so the tables can be created here in their old form,
        // without analysis_json and certificate_pem. The block closes it before the real open.
        auto raw = AuditDb::open(dir.path() / "audit.db");
        raw->exec(
            "CREATE TABLE audit_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, file_name TEXT NOT NULL, "
            "file_path TEXT NOT NULL, file_size INTEGER NOT NULL, file_type TEXT NOT NULL, sha256 TEXT NOT NULL, "
            "timestamp TEXT NOT NULL, status TEXT NOT NULL, prev_hash TEXT, chain_hash TEXT NOT NULL)");
        raw->exec(
            "CREATE TABLE crypto_identity (id INTEGER PRIMARY KEY CHECK (id = 1), public_key_hex TEXT NOT NULL, "
            "secret_key_hex TEXT NOT NULL, mnemonic TEXT NOT NULL, created_at INTEGER NOT NULL)");
        raw->exec(
            "INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, timestamp, status, "
            "chain_hash) VALUES ('old.png', '/old.png', 1, 'image', 'x', '2024-01-01T00:00:00+00:00', 'recorded', 'c')");
    }
    std::string first;
    {
        auto db = open_audit_db_in(dir.path());
        Statement st = db->prepare("SELECT analysis_json FROM audit_entries WHERE id = 1");
        ASSERT_TRUE(st.step());
        // The row from before the migration is kept, with NULL in the column it gained.
        EXPECT_TRUE(st.is_null(0));
        EXPECT_NE(columns_of(*db, "crypto_identity").find("certificate_pem"), std::string::npos);
        first = schema_of(*db);
    }
    auto again = open_audit_db_in(dir.path());
    EXPECT_EQ(schema_of(*again), first);
    // SQLite raises this counter with each schema change. It therefore also shows an object
    // dropped and created again with the same text, which the comparison of dumps would miss.
    Statement st = again->prepare("PRAGMA schema_version");
    ASSERT_TRUE(st.step());
    const auto version = st.column_int64(0);
    // The earlier connection is still open here, so opening also has to work beside another user
    // of the same file.
    auto third = open_audit_db_in(dir.path());
    Statement st2 = third->prepare("PRAGMA schema_version");
    ASSERT_TRUE(st2.step());
    EXPECT_EQ(st2.column_int64(0), version);
}

// A log made before the path index gets it on its next open, once; SQLite itself (through
// Python) then plans the preview's path lookup as a search of that index.
TEST(Schema, PathIndexIsAddedOnceAndServesThePathLookup) {
    test::TempDir dir;
    {
        auto raw = AuditDb::open(dir.path() / "audit.db");
        raw->exec(
            "CREATE TABLE audit_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, file_name TEXT NOT NULL, "
            "file_path TEXT NOT NULL, file_size INTEGER NOT NULL, file_type TEXT NOT NULL, sha256 TEXT NOT NULL, "
            "timestamp TEXT NOT NULL, status TEXT NOT NULL, prev_hash TEXT, chain_hash TEXT NOT NULL)");
        raw->exec("CREATE INDEX idx_audit_timestamp ON audit_entries(timestamp DESC)");
        // The paths run from /m/0.png to /m/49.png, each used once, so the lookup of /m/7.png
        // below has exactly one match.
        for (int i = 0; i < 50; ++i)
            raw->exec("INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, timestamp, "
                      "status, chain_hash) VALUES ('a.png', '/m/" + std::to_string(i) +
                      ".png', 1, 'image', 'x', '2024-01-01T00:00:00+00:00', 'recorded', 'c')");
    }
    auto count_index = [](AuditDb& db) {
        Statement st = db.prepare(
            "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'idx_audit_file_path' "
            "AND tbl_name = 'audit_entries'");
        return single_count(st);
    };
    std::int64_t version = 0;
    {
        auto db = open_audit_db_in(dir.path());
        EXPECT_EQ(count_index(*db), 1);
        Statement st = db->prepare("PRAGMA schema_version");
        ASSERT_TRUE(st.step());
        version = st.column_int64(0);
    }
    {
        auto again = open_audit_db_in(dir.path());
        EXPECT_EQ(count_index(*again), 1);
        Statement st = again->prepare("PRAGMA schema_version");
        ASSERT_TRUE(st.step());
        // An unchanged counter shows that the second open left the index alone instead of building
        // it again.
        EXPECT_EQ(st.column_int64(0), version);
    }
    // The last column of each EXPLAIN QUERY PLAN row is its readable text. The plan goes on the
    // first line of output and the number of matches on the second.
    const char* plan = R"PY(
import sqlite3, sys
con = sqlite3.connect(sys.argv[1])
rows = con.execute("EXPLAIN QUERY PLAN SELECT 1 FROM audit_entries WHERE file_path = ?1 LIMIT 1", ("/m/7.png",))
print(" / ".join(r[-1] for r in rows))
print(con.execute("SELECT COUNT(*) FROM audit_entries WHERE file_path = '/m/7.png'").fetchone()[0])
)PY";
    auto r = test::run_python(plan, {(dir.path() / "audit.db").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // The index is covering because SELECT 1 needs no column besides the path, so the table itself
    // isn't read.
    EXPECT_NE(r.out.find("USING COVERING INDEX idx_audit_file_path (file_path=?)"), std::string::npos) << r.out;
    // The newlines on both sides keep a count such as 11 from matching.
    EXPECT_NE(r.out.find("\n1\n"), std::string::npos) << r.out;
}

TEST(Schema, HandleAddressMovesOnlyMatchingValues) {
    const std::string former = service::kFormerPublicWebBase, current = service::kPublicWebBase;
    std::string upper_former = former;
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (auto& c : upper_former) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string stored, expected;
    };
    const Case cases[] = {
        {former + "/h/alice", current + "/h/alice"},
        {upper_former + "/h/bob", current + "/h/bob"},  // LIKE ignores ASCII case
        {former, former},                                // no "/" after the base
        {current + "/h/carol", current + "/h/carol"},
        {"https://example.org/h/x", "https://example.org/h/x"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        {
            // The values are stored after this open has finished, because the move happens while
            // opening. The second open, below the block, is the one that meets them.
            auto db = open_audit_db_in(dir.path());
            set_setting(*db, "claimed_handle_url", c.stored);
            // This value would match too, but it sits under another key and has to stay as it is.
            set_setting(*db, "other", former + "/h/alice");
        }
        auto db = open_audit_db_in(dir.path());
        EXPECT_EQ(get_setting(*db, "claimed_handle_url"), c.expected) << c.stored;
        EXPECT_EQ(get_setting(*db, "other"), former + "/h/alice");
    }
}

TEST(Schema, NoLocalDataFolderIsAnInternalErrorWithoutFallback) {
    // With both variables unset there is nothing to derive a folder from, and the home directory
    // in the user database must not be used in their place.
    test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv home("HOME", std::nullopt);
    try {
        open_audit_db();
        FAIL() << "opened without a data folder";
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "internal error: could not find local data dir");
        EXPECT_EQ(e.diagnostic(), "Internal(\"could not find local data dir\")");
    }
}

TEST(Schema, UnusableFolderIsAnIoError) {
    test::TempDir dir;
    test::write_file(dir.path() / "file", "x");
    try {
        // A regular file stands where a parent folder is needed, so the folder can't be created.
        open_audit_db_in(dir.path() / "file" / "sub");
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::Io);
        // rfind from position 0 tests for a prefix. The system's error code and wording after it
        // are left open.
        EXPECT_EQ(e.display().rfind("io error: ", 0), 0u);
        EXPECT_EQ(e.diagnostic().rfind("Io(Os { code: ", 0), 0u) << e.diagnostic();
    }
}

TEST(Schema, DataFolderIsTheOwnersOnlyAndSoAreTheDatabaseFiles) {
    test::TempDir dir;
    // A fixed mask makes the result independent of the caller's. Since 022 would let others read,
    // the modes 0700 and 0600 below can't come from the mask and must be set by the code. The old
    // mask is put back right after the open.
    const mode_t old_mask = ::umask(022);
    auto db = open_audit_db_in(dir.path() / "data" / "eu.kestrin.app");
    ::umask(old_mask);
    const auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        // Drops the file type and keeps the permission bits together with setuid, setgid and
        // sticky.
        return st.st_mode & 07777;
    };
    const auto folder = dir.path() / "data" / "eu.kestrin.app";
    EXPECT_EQ(mode(dir.path() / "data"), 0755u);  // folders above it are left as usual
    EXPECT_EQ(mode(folder), 0700u);
    // db has to be open still: SQLite normally deletes the -wal and -shm files when the last
    // connection closes.
    for (const char* name : {"audit.db", "audit.db-wal", "audit.db-shm"}) EXPECT_EQ(mode(folder / name), 0600u) << name;
}

// A tmpfs of 64 KiB over a temporary folder; mounting needs root (as in CI).
TEST(Schema, AFullDiskAtStartIsSaidToBeFull) {
    test::TempDir dir;
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): " << std::strerror(errno);
    // Declared after dir and so destroyed first, which takes the mount away before the folder is
    // cleaned up, also when the test returns early. MNT_DETACH lets that succeed even if something
    // still uses the mount.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.path()};
    // Wholly full, and full but for a few pages, which SQLite meets while growing its
    // shared-memory file.
    for (std::size_t free_bytes : {std::size_t{0}, std::size_t{16384}}) {
        // Clears what the round before left, so that the filler alone decides how much space
        // remains.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
        // The second round writes 65536 - 16384 = 49152 bytes, which leaves four pages of 4 KiB.
        test::write_file(dir / "filler", std::string(65536 - free_bytes, 'x'));
        // Both rounds must end in the same message, though the space runs out at different points.
        EXPECT_EQ(test::error_text<AppError>([&] { open_audit_db_in(dir / "eu.kestrin.app"); }),
                  "database error: the disk is full")
            << free_bytes << " bytes free";
    }
}

}  // namespace
}  // namespace kestrin
