// The evidence log: chained inserts, the chain hash byte layout, verification and its mends.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "audit/db/entries.hpp"
#include "audit/db/settings.hpp"
#include "base/sha256.hpp"
#include "lib/app_state.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using test::TempDir;

// googletest builds a new fixture for every test, so each one starts with an empty log in its own
// directory and the first id is 1. Tests rely on that when they name rows by literal ids.
class ChainTest : public ::testing::Test {
protected:
    void SetUp() override { db = open_audit_db_in(dir.path()); }
    // The digest is taken from the name, not from a file on disk, so no media file has to exist
    // and equal names give equal digests.
    AuditEntry add(const std::string& name, std::int64_t size = 10) {
        return insert_entry(*db, name, "/media/" + name, size, FileType::Image, sha256_hex(name));
    }
    void sql(const std::string& s) { db->exec(s); }
    std::filesystem::path file() const { return dir.path() / "audit.db"; }

    // Declared before db so that it is destroyed after it: the connection closes before the
    // directory object goes away.
    TempDir dir;
    std::unique_ptr<AuditDb> db;
};

TEST_F(ChainTest, ChainHashMatchesIndependentComputationOfTheByteLayout) {
    add("first.png", 0);
    add("zweite Datei – ä.jpg", 123456789);
    add("third.png", 42);
    // Python reads the stored rows and hashes the documented layout itself.
    auto r = test::run_python_script("audit/chain_oracle.py", {file().string()});
    EXPECT_EQ(r.out, "ok\n") << r.err;
}

TEST_F(ChainTest, FirstEntryHasNoPreviousHashAndEachLinksToTheOneBefore) {
    auto a = add("a.png");
    // Same name, size and digest as the first entry, so the differing chain hashes must come from
    // what the insert itself adds, not from the caller's arguments.
    auto b = add("a.png");
    EXPECT_FALSE(a.prev_hash.has_value());
    EXPECT_EQ(b.prev_hash, a.chain_hash);
    EXPECT_NE(a.chain_hash, b.chain_hash);
    EXPECT_EQ(entry_to_json(a)["prevHash"], nullptr);
    EXPECT_EQ(verify_chain(*db), std::nullopt);
}

TEST_F(ChainTest, EditsOfCoveredFieldsAreReportedAndOthersAreNot) {
    struct Case {
        const char* edit;
        bool reported;
    };
    // The edits marked false change columns outside the hash. The upper() case leaves the same hex
    // value in other letters, so the stored hash must match exactly, case included.
    const Case cases[] = {
        {"file_name = 'renamed.png'", true},
        {"file_path = '/elsewhere/b.png'", true},
        {"file_size = file_size + 1", true},
        {"sha256 = 'aa' || substr(sha256, 3)", true},
        {"timestamp = '2020-01-01T00:00:00+00:00'", true},
        // the first two digits always change, whatever they were
        {"prev_hash = (CASE substr(prev_hash, 1, 2) WHEN 'ff' THEN 'ee' ELSE 'ff' END) || substr(prev_hash, 3)", true},
        {"chain_hash = upper(chain_hash)", true},
        {"file_type = 'video'", false},
        {"status = 'falsepositive'", false},
        {"analysis_json = '{\"kind\":\"x\"}'", false},
    };
    for (const auto& c : cases) {
        // Each case needs its own database: an earlier edit left in row 2 would still be reported
        // and hide the result of the next one.
        TempDir d;
        auto fresh = open_audit_db_in(d.path());
        for (const char* n : {"a.png", "b.png", "c.png"})
            insert_entry(*fresh, n, std::string("/m/") + n, 5, FileType::Image, sha256_hex(n));
        // Row 2 sits in the middle, so a changed chain_hash also breaks row 3's link. The expected
        // answer is still 2, because the first broken row is the one reported.
        fresh->exec(std::string("UPDATE audit_entries SET ") + c.edit + " WHERE id = 2");
        const auto broken = verify_chain(*fresh);
        if (c.reported)
            EXPECT_EQ(broken, std::optional<std::int64_t>(2)) << c.edit;
        else
            EXPECT_EQ(broken, std::nullopt) << c.edit;
    }
}

TEST_F(ChainTest, RemovedRowsAreReportedByTheLink) {
    add("a.png");
    add("b.png");
    add("c.png");
    sql("DELETE FROM audit_entries WHERE id = 2");
    // Row 3 still stores the hash of the deleted row 2, while the row now before it is 1, so the
    // mismatch shows at 3.
    EXPECT_EQ(verify_chain(*db), std::optional<std::int64_t>(3));
    sql("DELETE FROM audit_entries WHERE id = 1");
    EXPECT_EQ(verify_chain(*db), std::optional<std::int64_t>(3));  // first row must have no previous hash
}

TEST_F(ChainTest, DeletingTheLastRowLetsTheNextInsertLinkToTheNewLast) {
    auto a = add("a.png");
    add("b.png");
    sql("DELETE FROM audit_entries WHERE id = 2");
    auto c = add("c.png");
    // Id 2 is not handed out again after the delete. The remaining ids 1 and 3 verify as intact
    // because the check follows the hashes, not the numbering.
    EXPECT_EQ(c.id, 3);
    EXPECT_EQ(c.prev_hash, a.chain_hash);
    EXPECT_EQ(verify_chain(*db), std::nullopt);
}

TEST_F(ChainTest, UnreadableRowIsReportedAtItsId) {
    add("a.png");
    add("b.png");
    add("c.png");
    // The cast keeps the same bytes and changes only the storage type, so it is the type that
    // makes the row unreadable.
    sql("UPDATE audit_entries SET file_name = CAST('b.png' AS BLOB) WHERE id = 2");
    EXPECT_EQ(verify_chain(*db), std::optional<std::int64_t>(2));
    // Listings leave the row out without an error.
    auto list = list_recent_entries(*db, 100);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 3);
    EXPECT_EQ(list[1].id, 1);
}

// The check reads only the covered columns' values, yet a row that listings cannot read, for a
// wrong storage type in any column, is still reported at its id.
TEST_F(ChainTest, RowsListingsCannotReadAreReportedWhateverColumnIsWrong) {
    // status and analysis_json are not covered by the hash, so recomputing it could not reveal
    // these edits; the storage type has to be checked as well. 'five' stays text even in an
    // integer column because SQLite cannot convert it.
    const char* edits[] = {"file_path = CAST('/m/b.png' AS BLOB)", "file_size = 'five'", "status = X'05'",
                           "analysis_json = CAST('{}' AS BLOB)", "prev_hash = X'07'", "chain_hash = NULL"};
    for (const char* edit : edits) {
        TempDir d;
        auto fresh = open_audit_db_in(d.path());
        for (const char* n : {"a.png", "b.png", "c.png"})
            insert_entry(*fresh, n, std::string("/m/") + n, 5, FileType::Image, sha256_hex(n));
        try {
            fresh->exec(std::string("UPDATE audit_entries SET ") + edit + " WHERE id = 2");
        } catch (const AppError&) {
            continue;  // refused by a NOT NULL constraint: nothing to read
        }
        EXPECT_EQ(list_recent_entries(*fresh, 10).size(), 2u) << edit;
        EXPECT_EQ(verify_chain(*fresh), std::optional<std::int64_t>(2)) << edit;
    }
}

TEST_F(ChainTest, TimestampWithAnotherOffsetVerifiesAndGarbageDoesNot) {
    add("a.png");
    // Rewrite entry 1's timestamp as the same instant at +02:00.
    Statement st = db->prepare("SELECT timestamp FROM audit_entries WHERE id = 1");
    ASSERT_TRUE(st.step());
    const std::string ts = *st.column_text(0);
    auto t = parse_rfc3339(ts);
    ASSERT_TRUE(t);
    // Moving the clock forward two hours and then relabelling the offset keeps the instant:
    // 10:00:00+00:00 becomes 12:00:00+02:00. The nanoseconds must be carried over, or the instant
    // would differ.
    Instant shifted{t->seconds + 7200, t->nanos};
    std::string text = format_rfc3339(shifted, false);
    // Relies on the offset being the last six characters of the formatted text, as in +00:00.
    text.replace(text.size() - 6, 6, "+02:00");
    db->prepare("UPDATE audit_entries SET timestamp = ?1 WHERE id = 1").bind(1, text).run();
    EXPECT_EQ(verify_chain(*db), std::nullopt);
    sql("UPDATE audit_entries SET timestamp = 'yesterday' WHERE id = 1");
    EXPECT_EQ(verify_chain(*db), std::optional<std::int64_t>(1));
}

TEST_F(ChainTest, ConcurrentInsertsFormOneLinearChain) {
    // Only the application's database lock keeps the threads apart; they all start together.
    SharedDb shared(std::move(db));
    // The count must equal the number of threads started below; with fewer arrivals they would all
    // wait forever.
    std::latch start(50);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            const std::string name = "f" + std::to_string(i) + ".png";
            try {
                shared.with([&](AuditDb& d) {
                    return insert_entry(d, name, "/media/" + name, 10, FileType::Image, sha256_hex(name));
                });
            } catch (const AppError&) {
                // An exception leaving a thread function would terminate the whole test program,
                // so failures are counted and checked after the joins.
                ++failures;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    auto entries = shared.with([](AuditDb& d) { return list_recent_entries(d, 100); });
    ASSERT_EQ(entries.size(), 50u);
    // The listing is newest first, so entry i must link to entry i + 1. Writing the bound as i + 1
    // < size avoids unsigned wraparound on an empty list.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) EXPECT_EQ(entries[i].prev_hash, entries[i + 1].chain_hash);
    EXPECT_EQ(shared.with([](AuditDb& d) { return verify_chain(d); }), std::nullopt);
}

TEST_F(ChainTest, InsertThatFailsHalfWayLeavesNoRow) {
    add("a.png");
    // Make the chain-hash update fail after the row was inserted.
    sql("CREATE TRIGGER no_chain BEFORE UPDATE OF chain_hash ON audit_entries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(add("b.png"), AppError);
    sql("DROP TRIGGER no_chain");
    EXPECT_EQ(count_entries(*db), 1);
    Statement st = db->prepare("SELECT COUNT(*) FROM audit_entries WHERE chain_hash = 'placeholder'");
    st.step();
    EXPECT_EQ(st.column_int64(0), 0);
    auto c = add("c.png");  // the connection is usable and the chain continues
    EXPECT_EQ(verify_chain(*db), std::nullopt);
    EXPECT_EQ(c.id, 2);  // the rolled-back insert left nothing behind, not even its id
}

// RAISE(IGNORE) drops the row change while SQLite still reports success, so the writer has to
// notice that nothing was written. In the second case the INSERT does go through and only the hash
// update is skipped, so the unchanged count also shows a rollback.
TEST_F(ChainTest, WritesThatATriggerSkipsAreErrors) {
    const auto a = add("a.png");
    const std::string head = test::read_file(dir / kChainHeadFileName);
    struct Case {
        const char* trigger;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"BEFORE INSERT ON audit_entries", [&] { add("b.png"); }},
        {"BEFORE UPDATE OF chain_hash ON audit_entries", [&] { add("b.png"); }},
        {"BEFORE INSERT ON app_settings", [&] { set_setting(*db, "k", "v"); }},
    };
    for (const auto& c : cases) {
        sql(std::string("CREATE TRIGGER skip ") + c.trigger + " BEGIN SELECT RAISE(IGNORE); END");
        EXPECT_EQ(test::error_text<AppError>(c.write), "database error: the row was not written") << c.trigger;
        sql("DROP TRIGGER skip");
        EXPECT_EQ(count_entries(*db), 1) << c.trigger;
        EXPECT_EQ(get_setting(*db, "k"), std::nullopt);
        EXPECT_EQ(test::read_file(dir / kChainHeadFileName), head) << c.trigger;
    }
    // Linking to a shows that none of the refused writes became a predecessor.
    EXPECT_EQ(add("c.png").prev_hash, a.chain_hash);
    EXPECT_EQ(verify_chain(*db), std::nullopt);
}

TEST_F(ChainTest, HeadFileNamesTheLastEntryAndNeverGoesBack) {
    EXPECT_FALSE(std::filesystem::exists(dir / kChainHeadFileName));
    add("a.png");
    const auto b = add("b.png");
    EXPECT_EQ(test::read_file(dir / kChainHeadFileName), "2 " + b.chain_hash + "\n");
    // A process that committed entry 1 and records it late leaves the later head in place.
    record_chain_head(dir.path(), {1, "00"});
    EXPECT_EQ(test::read_file(dir / kChainHeadFileName), "2 " + b.chain_hash + "\n");
    // Entries appended in one transaction: the last one is the head.
    Transaction tx(*db);
    append_chained_entry(tx, "c.png", "/c.png", 1, FileType::Image, "x", EntryStatus::Recorded, std::nullopt);
    const auto d = append_chained_entry(tx, "d.png", "/d.png", 1, FileType::Image, "x", EntryStatus::Recorded,
                                        std::nullopt);
    tx.commit();
    EXPECT_EQ(test::read_file(dir / kChainHeadFileName), "4 " + d.chain_hash + "\n");
}

TEST_F(ChainTest, ReadFailurePartWayIsAnErrorNotIntact) {
    for (int i = 0; i < 3; ++i) add("f" + std::to_string(i) + ".png");
    // Corrupt the file under the connection: a fresh connection then fails while stepping.
    db.reset();
    {
        auto handle = AuditDb::open(file());
        // Moves everything from the write-ahead log into the main file and empties the log;
        // otherwise intact pages could still be read from there after the damage.
        handle->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    std::string bytes = test::read_file(file());
    ASSERT_GT(bytes.size(), 8192u);
    // Page 1, with the file header and the schema, stays whole so that the database can still be
    // opened and the failure comes while rows are read.
    for (std::size_t i = 4096 + 100; i < bytes.size(); ++i) bytes[i] = '\x7f';  // pages 2.. become garbage
    test::write_file(file(), bytes);
    auto broken = AuditDb::open(file());
    bool failed = false;
    try {
        // A normal return, whether intact or naming a row, leaves failed false; so does an
        // AppError of another kind.
        verify_chain(*broken);
    } catch (const AppError& e) {
        failed = e.kind() == AppError::Kind::Database;
    }
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace kestrin
