// Entry text forms, queries, settings and the assessment entry.

#include <gtest/gtest.h>

#include "audit/db/assessment.hpp"
#include "audit/db/entries.hpp"
#include "audit/db/settings.hpp"
#include "base/sha256.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

// Runs the audit log's entry layer against a real database in a temporary folder: timestamp text,
// lookups, range queries, analysis and assessment rows, settings and published markers. Each
// fixture test opens a new, empty log, so ids count up from 1 and tests can name them literally.
// Rows arrive in two ways. insert_entry and record_assessment go through the code under test and
// yield real chain hashes, while raw_entry and plain SQL plant chosen timestamps, broken JSON or
// unknown texts under a made-up hash. The chain is verified only in a test that has no planted
// rows.
class EntriesTest : public ::testing::Test {
protected:
    void SetUp() override { db = open_audit_db_in(dir.path()); }
    // Inserts a row with a chosen timestamp text directly.
    void raw_entry(const std::string& ts, const std::string& type = "image",
                   const std::optional<std::string>& analysis = std::nullopt) {
        // The placeholders are bound by number, not by place: ?2, the type, stands before ?1, the
        // timestamp, in the VALUES list. An absent analysis leaves that column NULL.
        db->prepare(
              "INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, timestamp, status, "
              "chain_hash, analysis_json) VALUES ('n', '/n', 0, ?2, 's', ?1, 'recorded', 'c', ?3)")
            .bind(1, ts)
            .bind(2, type)
            .bind(3, analysis)
            .run();
    }
    // Declared before db and so destroyed after it: the database closes while its folder still
    // exists.
    test::TempDir dir;
    std::unique_ptr<AuditDb> db;
};

// A fraction takes 0, 3, 6 or 9 digits, the shortest of these that loses nothing: 5'000'000 ns
// gives .005, while 123'456'700 ns needs all nine digits.
TEST(Timestamp, FractionDigitsFollowTheNanoseconds) {
    struct Case {
        std::uint32_t nanos;
        const char* column;
    };
    const Case cases[] = {
        {0, "2026-12-31T10:20:30+00:00"},
        {5'000'000, "2026-12-31T10:20:30.005+00:00"},
        {123'456'000, "2026-12-31T10:20:30.123456+00:00"},
        {123'456'700, "2026-12-31T10:20:30.123456700+00:00"},
        {1, "2026-12-31T10:20:30.000000001+00:00"},
    };
    const std::int64_t secs = 1798712430;  // 2026-12-31T10:20:30Z
    for (const auto& c : cases) {
        Instant t{secs, c.nanos};
        EXPECT_EQ(format_rfc3339(t, false), c.column);
        std::string zulu = c.column;
        // The column form ends in the six characters "+00:00"; swapping them for Z gives the
        // second expected text without another table.
        zulu.replace(zulu.size() - 6, 6, "Z");
        EXPECT_EQ(format_rfc3339(t, true), zulu);
        EXPECT_EQ(parse_rfc3339(c.column), std::optional<Instant>(t));
    }
    // The offset is taken off the local time, so 12:20:30+02:00 is the same instant as 10:20:30Z.
    EXPECT_EQ(parse_rfc3339("2026-12-31T12:20:30+02:00"), std::optional<Instant>(Instant{secs, 0}));
    // Before the epoch the seconds round down and the nanoseconds stay positive: half a second
    // before it is -1 s plus 500'000'000 ns.
    EXPECT_EQ(parse_rfc3339("1969-12-31T23:59:59.5Z"), std::optional<Instant>(Instant{-1, 500'000'000}));
    // A thirteenth month, a 30 February, a missing offset and an offset without its colon are all
    // refused rather than repaired.
    for (const char* bad : {"", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z", "2026-12-31T10:20:30", "garbage",
                            "2026-12-31T10:20:30+0200"})
        EXPECT_FALSE(parse_rfc3339(bad)) << bad;
}

TEST(Timestamp, NanosecondsOutsideTheSigned64BitRangeHashAsZero) {
    EXPECT_EQ(nanos_since_epoch_or_zero(Instant{1, 2}), 1'000'000'002);
    // 9.3e9 seconds are 9.3e18 ns, just above the signed 64-bit limit of about 9.22e18.
    EXPECT_EQ(nanos_since_epoch_or_zero(Instant{9'300'000'000LL, 0}), 0);  // after 2262
    EXPECT_EQ(nanos_since_epoch_or_zero(Instant{-9'300'000'000LL, 0}), 0);
}

TEST_F(EntriesTest, FreshEntryReadsBackAsTheHashedInstant) {
    auto e = insert_entry(*db, "A.PNG", "rel/../A.PNG", 7, FileType::Image, sha256_hex(""));
    auto back = get_entry(*db, e.id);
    // The chain hash covers the instant in nanoseconds, so a digit lost on the way through the
    // text column would leave a hash that can't be recomputed from the row.
    EXPECT_EQ(back.timestamp, e.timestamp);
    EXPECT_EQ(back.file_path, "rel/../A.PNG");
    EXPECT_EQ(back.chain_hash, e.chain_hash);
    EXPECT_EQ(back.status, EntryStatus::Recorded);
    const auto j = entry_to_json(back);
    // Compared as a vector, so the order of the keys is fixed along with their names.
    EXPECT_EQ(test::json_keys(j), (std::vector<std::string>{"id", "fileName", "filePath", "fileSize", "fileType", "sha256",
                                                            "timestamp", "status", "prevHash", "chainHash", "analysis"}));
    EXPECT_EQ(j["timestamp"].get<std::string>().back(), 'Z');
}

TEST_F(EntriesTest, GetEntryOfAMissingIdIsInternal) {
    try {
        get_entry(*db, 99);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "internal error: entry 99 not found: Query returned no rows");
    }
}

TEST_F(EntriesTest, UnknownTypeAndStatusTextsReadAsDefaults) {
    // 'IMAGE' is unknown because stored type texts match by exact case, unlike file extensions.
    // Neither odd text makes the read throw.
    db->exec(
        "INSERT INTO audit_entries (file_name, file_path, file_size, file_type, sha256, timestamp, status, "
        "chain_hash) VALUES ('n', '/n', 0, 'IMAGE', 's', '2026-01-01T00:00:00+00:00', 'weird', 'c')");
    auto e = get_entry(*db, 1);
    EXPECT_EQ(e.file_type, FileType::Other);
    EXPECT_EQ(e.status, EntryStatus::Recorded);
}

TEST_F(EntriesTest, RangeBoundsIncludeTheStartSecondAndExcludeLaterInstantsOfTheEndSecond) {
    raw_entry("2026-01-01T00:00:10+00:00");      // id 1, whole second
    raw_entry("2026-01-01T00:00:10.250+00:00");  // id 2, fraction
    raw_entry("2026-01-01T00:00:11+00:00", "audio");
    const std::int64_t t10 = 1767225610;
    auto ids = [&](std::int64_t from, std::int64_t to, std::optional<std::string> type = std::nullopt) {
        std::vector<std::int64_t> out;
        for (auto& e : entries_in_range(*db, from, to, type)) out.push_back(e.id);
        return out;
    };
    // The end bound is the instant t10 itself, so id 2, a quarter of a second later, falls outside
    // it. Moving the end to t10 + 1 takes in both id 2 and id 3.
    EXPECT_EQ(ids(t10, t10), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids(t10, t10 + 1), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(ids(t10, t10 + 1, "audio"), (std::vector<std::int64_t>{3}));
    // A reversed range gives an empty list, not an error.
    EXPECT_TRUE(ids(t10 + 1, t10).empty());
    try {
        // Such extreme seconds have no calendar date; the error names the bound that failed.
        entries_in_range(*db, INT64_MIN, 0, std::nullopt);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "internal error: invalid from_unix timestamp");
    }
    try {
        entries_in_range(*db, 0, INT64_MAX, std::nullopt);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "internal error: invalid to_unix timestamp");
    }
}

TEST_F(EntriesTest, StampCountSkipsInvalidJsonRows) {
    raw_entry("2026-01-01T00:00:00+00:00", "stamp", "{\"kind\":\"stamp\"}");
    raw_entry("2026-01-01T00:00:00+00:00", "stamp", "not json");
    // Neither a stamp without a linked id nor a stamp with unreadable JSON may match or make the
    // query fail. Both rows stay in the table for the checks below.
    EXPECT_FALSE(count_stamps_for_entry(*db, 7));
    raw_entry("2026-01-01T00:00:00+00:00", "stamp", "{\"kind\":\"stamp\",\"linked_entry_id\":7}");
    raw_entry("2026-01-01T00:00:00+00:00", "image", "{\"linked_entry_id\":8}");
    EXPECT_TRUE(count_stamps_for_entry(*db, 7));
    EXPECT_FALSE(count_stamps_for_entry(*db, 8));  // only stamp entries count
}

TEST_F(EntriesTest, SavedAnalysisReplacesTheOldOneAndCountsAsScanned) {
    auto e = insert_entry(*db, "a.png", "/a.png", 1, FileType::Image, "x");
    // The assessment is an entry of its own, so it raises the total to 2 but not the count of
    // analyzed media.
    record_assessment(*db, build_assessment_json("{}", "t"));
    EXPECT_EQ(count_entries(*db), 2);
    EXPECT_EQ(count_analyzed_media(*db), 0);
    AnalysisResult r;
    r.model_name = "m";
    r.model_version = "v";
    r.ai_probability = 0.9f;
    r.authentic_probability = 1.0f - 0.9f;
    r.verdict = Verdict::LikelyAi;
    save_analysis(*db, e.id, r);
    r.verdict = Verdict::LeansAi;
    save_analysis_if_missing(*db, e.id, r);
    auto back = get_entry(*db, e.id);
    ASSERT_TRUE(back.analysis);
    EXPECT_EQ(back.analysis->verdict, Verdict::LeansAi);
    EXPECT_EQ(back.status, EntryStatus::Recorded);
    EXPECT_EQ(count_analyzed_media(*db), 1);
    // An unreadable analysis still counts as analyzed, yet reading the entry gives no analysis
    // instead of an error.
    db->exec("UPDATE audit_entries SET analysis_json = 'broken' WHERE id = 1");
    EXPECT_EQ(count_analyzed_media(*db), 1);
    EXPECT_FALSE(get_entry(*db, 1).analysis);
}

TEST_F(EntriesTest, ListingIsNewestFirstWithLimit) {
    for (int i = 0; i < 150; ++i) insert_entry(*db, "f.png", "/f.png", 1, FileType::Image, "x");
    auto list = list_recent_entries(*db, 100);
    ASSERT_EQ(list.size(), 100u);
    // Of the ids 1 to 150 the newest 100 are 150 down to 51.
    EXPECT_EQ(list.front().id, 150);
    EXPECT_EQ(list.back().id, 51);
    EXPECT_TRUE(list_recent_entries(*db, 0).empty());
}

TEST_F(EntriesTest, SettingsAndCards) {
    EXPECT_EQ(get_setting(*db, "k"), std::nullopt);
    // An empty value is a stored value, distinct from the nullopt of a key that was never set.
    set_setting(*db, "k", "");
    EXPECT_EQ(get_setting(*db, "k"), "");
    set_setting(*db, "k", "2");
    EXPECT_EQ(get_setting(*db, "k"), "2");
    dismiss_card(*db, "c1");
    dismiss_card(*db, "c1");
    EXPECT_EQ(dismissed_card_ids(*db), std::vector<std::string>{"c1"});
}

TEST_F(EntriesTest, PublishedIdsAreParsedStrictlyAndSortedNumerically) {
    for (auto id : {12, 3, 7}) mark_published(*db, id, "rec");
    mark_published(*db, -2, "neg");
    // None of these may raise an error. An empty number, letters, a leading space, a different
    // prefix and a number beyond 64 bits add nothing to the list, and 5 appears once although two
    // keys end in it.
    for (const char* key : {"published_entry:", "published_entry:abc", "published_entry: 4", "PUBLISHED_ENTRY:5",
                            "publishedXentry:6", "published_entry:+5", "published_entry:99999999999999999999"})
        set_setting(*db, key, "v");
    // As text, 12 would sort before 3; a negative id is accepted and comes first.
    EXPECT_EQ(published_entry_ids(*db), (std::vector<std::int64_t>{-2, 3, 5, 7, 12}));
    EXPECT_EQ(get_setting(*db, "published_entry:12"), "rec");

    // Reading the key of marker 7 overflows while the rows are stepped.
    db->exec("ALTER TABLE app_settings RENAME TO stored_settings");
    // The smallest 64-bit integer has no positive counterpart, so SQLite's abs() fails on it. The
    // CASE confines that to one row, and the error therefore comes up while stepping, not while
    // preparing.
    db->exec("CREATE VIEW app_settings AS SELECT CASE WHEN key = 'published_entry:7' "
             "THEN abs(-9223372036854775807 - 1) ELSE key END AS key, value FROM stored_settings");
    // A failed step must not pass for the end of the rows, which would give a shorter list that
    // looks complete.
    try {
        published_entry_ids(*db);
        ADD_FAILURE() << "a failed step gave a list";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), AppError::Kind::Database) << e.detail();
    }
}

TEST_F(EntriesTest, AssessmentEntryStoresTheCompactTextItHashed) {
    struct Case {
        const char* answers;
        const char* expected;
    };
    // Valid answers lose their whitespace but keep their key order, q before a. Text that isn't
    // exactly one JSON value becomes null, as "1 2" does, while a bare 0.1 is valid.
    const Case cases[] = {
        {" {\"q\": [1, [2, 3]], \"a\": \"x\"}\n", "{\"kind\":\"assessment\",\"answers\":{\"q\":[1,[2,3]],\"a\":\"x\"},\"assessmentText\":\"T\"}"},
        {"not json", "{\"kind\":\"assessment\",\"answers\":null,\"assessmentText\":\"T\"}"},
        {"", "{\"kind\":\"assessment\",\"answers\":null,\"assessmentText\":\"T\"}"},
        {"1 2", "{\"kind\":\"assessment\",\"answers\":null,\"assessmentText\":\"T\"}"},
        {"0.1", "{\"kind\":\"assessment\",\"answers\":0.1,\"assessmentText\":\"T\"}"},
    };
    for (const auto& c : cases) {
        const std::string text = build_assessment_json(c.answers, "T");
        EXPECT_EQ(text, c.expected) << c.answers;
        auto e = record_assessment(*db, text);
        EXPECT_EQ(e.sha256, sha256_hex(c.expected));
        EXPECT_EQ(e.file_name, "Compliance Assessment");
        EXPECT_EQ(e.file_type, FileType::Assessment);
        EXPECT_EQ(e.status, EntryStatus::Analyzed);
        // The column is read directly because get_entry reports no analysis for an assessment, as
        // checked below.
        Statement st = db->prepare("SELECT analysis_json FROM audit_entries WHERE id = ?1");
        st.bind(1, e.id);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.column_text(0), text);
        EXPECT_FALSE(get_entry(*db, e.id).analysis);
    }
    EXPECT_EQ(verify_chain(*db), std::nullopt);
}

}  // namespace
}  // namespace kestrin
