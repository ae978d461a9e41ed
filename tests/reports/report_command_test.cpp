// generate_pdf_report through the command layer: identity, scope reading, folders, file names.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "audit/db/entries.hpp"
#include "base/sha256.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "platform/webview/permissions.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/report_fixtures.hpp"
#include "support/command_fixture.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;

// Each test runs against its own temporary home, with the folder variables pointing into it or
// given no value, so the command finds its folders there rather than in the real user's home. The
// order of the members matters: home must come first because the environment guards and both
// folder paths are initialised from it, and since destruction runs in reverse, the guards go
// before the folder they name.
class ReportCommand : public test::CommandFixture {
protected:
    test::TempDir home;
    test::ScopedEnv home_env{"HOME", home.path().string()};
    test::ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").string()};
    test::ScopedEnv download_env{"XDG_DOWNLOAD_DIR", std::nullopt};
    test::ScopedEnv documents_env{"XDG_DOCUMENTS_DIR", std::nullopt};
    fs::path downloads = home / "Downloads";
    fs::path documents = home / "Documents";

    // Only Downloads is created. Documents stays a bare path, so a test that wants the fallback
    // folder has to create it.
    void SetUp() override { fs::create_directories(downloads); }

    // The hash is taken over the name, not over a file, so nothing has to exist under /media, and
    // equal names give equal hashes. The returned id is what single() and add_attestation()
    // expect.
    std::int64_t add_entry(const std::string& name, FileType type) {
        return with_db([&](AuditDb& db) {
            return insert_entry(db, name, "/media/" + name, 2048, type, sha256_hex(name)).id;
        });
    }
    // Writes a declaration directly, with a chosen time and a signer made of 64 'b' characters, so
    // the signer is told apart from the test's own identity. A null reason becomes an absent one
    // rather than an empty string.
    void add_attestation(std::int64_t entry, const char* kind, std::int64_t at, const char* reason) {
        add_declaration(entry, kind, at, reason == nullptr ? std::nullopt : std::optional<std::string>(reason),
                        std::string(64, 'b'), std::string(128, '0'));
    }
    // Every file under the home folder.
    std::vector<fs::path> written() {
        // The walk is recursive and takes in all regular files, so an empty result also rules out
        // leftovers in subfolders such as config. The iteration order is unspecified, so several
        // files have to be compared as a set.
        std::vector<fs::path> out;
        for (const auto& f : fs::recursive_directory_iterator(home.path()))
            if (f.is_regular_file()) out.push_back(f.path());
        return out;
    }
    // A null language leaves the key out of the arguments altogether; a test that wants to send an
    // explicit null must build the arguments itself. A reply that is not a string gives an empty
    // path, which then fails the caller's checks.
    fs::path report(const Json& scope, const Json& language = nullptr) {
        Json args = {{"scope", scope}};
        if (!language.is_null()) args["language"] = language;
        const Json path = ok("generate_pdf_report", args);
        return path.is_string() ? fs::path(path.get<std::string>()) : fs::path();
    }
    static Json single(std::int64_t id) { return {{"kind", "singleEntry"}, {"entry_id", id}}; }
    // The range ends an hour from now, so entries stamped while the test runs fall inside it even
    // when the clock moves on between the calls.
    static Json everything() { return {{"kind", "range"}, {"from_unix", 0}, {"to_unix", unix_seconds_now() + 3600}}; }
    std::string text(const fs::path& pdf) { return test::squeezed_text(pdf); }
};

TEST_F(ReportCommand, WithoutAnIdentityNothingIsWritten) {
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // Entry 999 does not exist, yet it gets the same reply as the entry that does: the missing
    // identity is reported ahead of the missing entry.
    for (const Json& scope : {single(id), single(999), everything()})
        EXPECT_EQ(error("generate_pdf_report", {{"scope", scope}}), "internal error: no cryptographic identity found")
            << scope;
    EXPECT_TRUE(written().empty());
}

TEST_F(ReportCommand, EntryReportIsSavedInDownloadsAndItsPrintedSignatureVerifies) {
    ok("generate_identity");
    const std::string public_key = ok("get_public_key").get<std::string>();
    const std::int64_t id = add_entry("sunset.jpg", FileType::Image);
    // The newer declaration is inserted first (1750000200 before 1750000100), so "latest shown"
    // holds only if the report picks by creation time; taking the last inserted row would show the
    // plain confirmation.
    add_attestation(id, "correct_to_ai", 1750000200, "Made with a generator.");
    add_attestation(id, "confirm", 1750000100, nullptr);

    // The two clock readings bracket the call, so the second in the file name can be checked
    // without knowing it exactly.
    const std::int64_t before = unix_seconds_now();
    const fs::path path = report(single(id));
    const std::int64_t after = unix_seconds_now();
    EXPECT_EQ(path.parent_path(), downloads);
    std::smatch m;
    const std::string name = path.filename().string();
    ASSERT_TRUE(std::regex_match(name, m, std::regex("kestrin-report-entry-" + std::to_string(id) + R"(-(\d+)\.pdf)")))
        << name;
    EXPECT_GE(std::stoll(m.str(1)), before);
    EXPECT_LE(std::stoll(m.str(1)), after);
    // One file in the whole home folder means that no temporary or partial file is left beside the
    // report.
    EXPECT_EQ(written(), std::vector<fs::path>{path});

    EXPECT_EQ(test::qpdf_check(path).status, 0);
    const Json check = test::check_signature(path);
    // The signature is checked by a separate script on the saved file, and the key it reports must
    // equal the one the command layer hands out. The script's three tampered results must all be
    // false, so a checker that accepts everything would fail here.
    EXPECT_EQ(check["valid"], true) << check;
    EXPECT_EQ(check["public_key"], public_key);
    EXPECT_EQ(check["tampered_valid"], Json::array({false, false, false}));

    const std::string t = text(path);
    EXPECT_NE(t.find("File: sunset.jpg"), std::string::npos) << t;
    // The declarations read from the log: the later one, and the count.
    EXPECT_NE(t.find("Kind: Corrected by the author: made with AI"), std::string::npos) << t;
    EXPECT_NE(t.find("Note: Made with a generator."), std::string::npos);
    EXPECT_NE(t.find("2 declarations on record; latest shown."), std::string::npos);
    EXPECT_NE(t.find("Signer: " + std::string(32, 'b') + "…"), std::string::npos);
    // Signed by the key's short form while no handle is claimed, else by the handle.
    EXPECT_NE(t.find("key " + public_key.substr(0, 16)), std::string::npos) << t;
    // Claiming a handle changes how the next report names its signer. The squeezed text holds both
    // labels before the value, as they are laid out on the page, hence "SIGNED BY GENERATED ada".
    ok("set_app_setting", {{"key", "claimed_handle"}, {"value", "ada"}});
    EXPECT_NE(text(report(single(id))).find("SIGNED BY GENERATED ada"), std::string::npos);
}

TEST_F(ReportCommand, DeclarationsMadeWithTheCommandAreReported) {
    ok("generate_identity");
    const std::string public_key = ok("get_public_key").get<std::string>();
    const std::int64_t id = add_entry("portrait.png", FileType::Image);
    // The stored verdict says AI while the declaration below says authentic, so the report has to
    // show the two side by side and cannot pass by printing one in place of the other.
    AnalysisResult analysis;
    analysis.model_name = "detector";
    analysis.model_version = "1";
    analysis.ai_probability = 0.9f;
    analysis.authentic_probability = 0.1f;
    analysis.verdict = Verdict::LikelyAi;
    with_db([&](AuditDb& db) { save_analysis(db, id, analysis); });
    ok("create_attestation", {{"entryId", id}, {"kind", "correctToAuthentic"}, {"reason", "Shot on film."}});
    const std::string t = text(report(single(id)));
    EXPECT_NE(t.find("Kind: Corrected by the author: made by a person"), std::string::npos) << t;
    // Squeezed text joins neighbouring lines, so this longer match also fixes the order: the AI
    // result comes directly after the kind.
    EXPECT_NE(t.find("Kind: Corrected by the author: made by a person AI check result: Likely AI-generated"),
              std::string::npos);
    EXPECT_NE(t.find("Declared as: Likely authentic"), std::string::npos);
    EXPECT_NE(t.find("Signer: " + public_key.substr(0, 32) + "…"), std::string::npos);
    EXPECT_NE(t.find("Note: Shot on film."), std::string::npos);
    // With a single declaration the count line is left out; with two, as in the test before, it
    // appears.
    EXPECT_EQ(t.find("declarations on record"), std::string::npos);
    // The declaration's own log entry counts in a range report.
    const std::string r = text(report(everything()));
    // The total of 2 is the image entry plus the entry that the declaration itself added to the
    // log.
    EXPECT_NE(r.find("Total entries: 2"), std::string::npos) << r;
    EXPECT_NE(r.find("Declarations: 1"), std::string::npos);
}

TEST_F(ReportCommand, EntryWithoutDeclarationsHasNoDeclarationSection) {
    ok("generate_identity");
    const std::int64_t id = add_entry("plain.png", FileType::Image);
    // The id is shifted by 100 so that a lookup which ignored the entry would find this
    // declaration and print the section.
    add_attestation(id + 100, "confirm", 5, nullptr);  // about another entry
    const std::string t = text(report(single(id)));
    // Finding this sentence shows that text was extracted at all; without it, the absence checked
    // next would also hold for an empty page.
    EXPECT_NE(t.find("No analysis recorded."), std::string::npos);
    EXPECT_EQ(t.find("Declaration"), std::string::npos) << t;
}

TEST_F(ReportCommand, RangeReportsFilterByTypeAndNameTheirScope) {
    ok("generate_identity");
    add_entry("a.jpg", FileType::Image);
    add_entry("b.wav", FileType::Audio);
    add_entry("c.bin", FileType::Other);
    add_entry("stamped.jpg", FileType::Stamp);
    add_entry("Compliance Assessment", FileType::Assessment);
    const std::int64_t to = unix_seconds_now() + 3600;
    const std::string to_date = reports::format_utc(to, "%Y-%m-%d");
    // One entry of each of five types, so an unfiltered range totals 5 and a matching filter 1,
    // while attestation finds 0. Stamp, other and attestation narrow the count without adding a
    // phrase to the scope line. The filter 0 is a variant index and selects images, just as
    // "image" does.
    const struct {
        Json filter;
        const char* language;
        int total;
        std::string scope;
    } cases[] = {
        {nullptr, "en", 5, "Scope: 1970-01-01 to " + to_date + " Total entries: 5"},
        {"image", "en", 1, "Scope: 1970-01-01 to " + to_date + " — images only Total entries: 1"},
        {"audio", "de", 1, "Umfang: 1970-01-01 bis " + to_date + " – nur Audio Einträge gesamt: 1"},
        {"assessment", "en", 1, "Scope: 1970-01-01 to " + to_date + " — assessments only Total"},
        {"stamp", "en", 1, "Scope: 1970-01-01 to " + to_date + " Total entries: 1"},
        {"other", "en", 1, "Scope: 1970-01-01 to " + to_date + " Total entries: 1"},
        {"attestation", "en", 0, "Scope: 1970-01-01 to " + to_date + " Total entries: 0"},
        {0, "en", 1, "Scope: 1970-01-01 to " + to_date + " — images only Total entries: 1"},
    };
    for (const auto& c : cases) {
        // The type_filter key is sent in every case, so the first one also shows that an explicit
        // null means no filter.
        Json scope = {{"kind", "range"}, {"from_unix", 0}, {"to_unix", to}, {"type_filter", c.filter}};
        const std::int64_t before = unix_seconds_now();
        const fs::path path = report(scope, c.language);
        const std::string name = path.filename().string();
        std::smatch m;
        // Reports of the same second take the next free name.
        ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(kestrin-report-range-(\d+)-(\d+)( \(\d+\))?\.pdf)")))
            << name;
        // The first number in the name is not from_unix, which is 0 here: it is at least the time
        // read just before the call. The second number may equal it but not be lower.
        EXPECT_GE(std::stoll(m.str(1)), before);
        EXPECT_LE(std::stoll(m.str(1)), std::stoll(m.str(2)));
        EXPECT_NE(text(path).find(c.scope), std::string::npos) << c.filter << "\n" << text(path);
    }
    // A start after the end selects nothing but still reports.
    Json backwards = {{"kind", "range"}, {"from_unix", to}, {"to_unix", 0}};
    EXPECT_NE(text(report(backwards)).find("Total entries: 0"), std::string::npos);
}

TEST_F(ReportCommand, LanguageChoosesTheTextsAndFallsBackToEnglish) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // The present flag separates a missing language key from one sent as null; both give English.
    // "DE" and "de-DE" give English too, so a code must match exactly, with no folding of case and
    // no cutting off of the region.
    const struct {
        Json language;
        bool present;
        const char* column;
    } cases[] = {{nullptr, false, "en"}, {nullptr, true, "en"}, {"", true, "en"},     {"DE", true, "en"},
                 {"de-DE", true, "en"},  {"en", true, "en"},    {"de", true, "de"},   {"fr", true, "fr"},
                 {"it", true, "it"},     {"es", true, "es"},    {"xx", true, "en"}};
    for (const auto& c : cases) {
        Json args = {{"scope", single(id)}};
        if (c.present) args["language"] = c.language;
        const Json path = ok("generate_pdf_report", args);
        ASSERT_TRUE(path.is_string());
        const std::string info = test::pdf_info(path.get<std::string>());
        // The blanks after "Title:" are the column padding of pdfinfo, and the closing newline
        // makes the match cover the whole title, so a longer title that merely starts the same way
        // does not pass.
        EXPECT_NE(info.find("Title:           " + std::string(reports::report_label(c.column, "doc_title_entry")) + "\n"),
                  std::string::npos)
            << c.language << "\n" << info;
    }
}

TEST_F(ReportCommand, FallsBackToDocumentsAndFailsWithoutEither) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // fs::remove deletes a directory only when it is empty, which holds here because no report has
    // been made yet. Documents holds one by the time it goes, hence remove_all there.
    fs::remove(downloads);
    fs::create_directories(documents);
    EXPECT_EQ(report(single(id)).parent_path(), documents);
    fs::remove_all(documents);
    EXPECT_EQ(error("generate_pdf_report", {{"scope", single(id)}}),
              "internal error: could not find downloads or documents directory");
    // The report saved in Documents went with its folder, so a file found now could only come from
    // the failed call.
    EXPECT_TRUE(written().empty());
    // A folder named by the user-dirs settings is used when it exists.
    test::ScopedEnv named("XDG_DOWNLOAD_DIR", (home / "Elsewhere").string());
    // Downloads and Documents are both gone at this point, so the named folder is the one place
    // left that can take the report.
    fs::create_directories(home / "Elsewhere");
    EXPECT_EQ(report(single(id)).parent_path(), home / "Elsewhere");
}

TEST_F(ReportCommand, ReportsOfTheSameSecondNeverReplaceEachOther) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // Rebuilds the name the command gives an entry report for a given second, so that the test can
    // occupy it beforehand.
    const auto name = [id](std::int64_t second, const std::string& tail) {
        return "kestrin-report-entry-" + std::to_string(id) + "-" + std::to_string(second) + tail;
    };
    // Every name of the next minute is taken, by an earlier report or by a dangling link.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling links" : "earlier reports");
        test::TempDir elsewhere;
        const std::int64_t from = unix_seconds_now();
        // The second in which the report will be made is not known in advance, so sixty
        // consecutive names are taken. Whichever of them applies, the plain name is occupied and
        // the report must end in " (2)".
        for (std::int64_t s = from; s < from + 60; ++s) {
            // The link points to a file that does not exist. A check that follows links would call
            // the name free, and opening it for writing would create the target in the other
            // folder.
            if (dangling) fs::create_symlink(elsewhere / std::to_string(s), downloads / name(s, ".pdf"));
            else test::write_file(downloads / name(s, ".pdf"), "earlier report");
        }
        const fs::path path = report(single(id));
        std::smatch m;
        const std::string got = path.filename().string();
        ASSERT_TRUE(std::regex_match(got, m, std::regex(R"(kestrin-report-entry-\d+-(\d+) \(2\)\.pdf)"))) << got;
        EXPECT_EQ(path.parent_path(), downloads);
        EXPECT_EQ(test::qpdf_check(path).status, 0);
        EXPECT_TRUE(webview::path_in_report_scope(path.string(), {downloads}));  // the window may open it
        // Each occupied name must be as it was: the link still has its target, the file its text.
        // Removing them, and the report after them, gives the next pass and the final part an
        // empty Downloads.
        for (std::int64_t s = from; s < from + 60; ++s) {
            const fs::path earlier = downloads / name(s, ".pdf");
            if (dangling) EXPECT_EQ(fs::read_symlink(earlier), elsewhere / std::to_string(s));
            else EXPECT_EQ(test::read_file(earlier), "earlier report");
            fs::remove(earlier);
        }
        // Nothing may have been written through a link into the folder it points to.
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));
        fs::remove(path);
    }

    // Six at once through the command layer: six replies, six complete files.
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Reply> replies;
    // The callbacks hold references to the mutex, the condition and the vector on this stack
    // frame, so the function has to stay until all six have replied.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(dispatcher.invoke("generate_pdf_report", {{"scope", single(id)}}, [&](Reply r) {
            std::lock_guard<std::mutex> lock(mutex);
            replies.push_back(std::move(r));
            // Notifying while the lock is held keeps the waiting thread from going on, and from
            // destroying the condition, before the call has finished.
            done.notify_all();
        }));
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate also covers replies that arrived before the wait began and wake-ups without a
    // notification.
    done.wait(lock, [&] { return replies.size() == 6; });
    std::set<fs::path> paths;
    for (const auto& r : replies) {
        ASSERT_TRUE(r.ok) << json::dump(r.value);
        paths.insert(r.value.get<std::string>());
    }
    // A set drops duplicates, so six members mean that no two replies named the same file.
    EXPECT_EQ(paths.size(), 6u);
    const auto files = written();
    // Comparing as sets ignores directory order, and equality also rules out any extra file left
    // by the concurrent writers.
    EXPECT_EQ(std::set<fs::path>(files.begin(), files.end()), paths);
    for (const auto& p : paths) {
        EXPECT_EQ(test::qpdf_check(p).status, 0) << p;
        EXPECT_EQ(test::check_signature(p)["valid"], true) << p;
    }
}

TEST_F(ReportCommand, FailuresReplyTheirErrorAndWriteNothing) {
    ok("generate_identity");
    // rfind with position 0 can match only at the start, so this tests the prefix; the text after
    // the colon is left open.
    EXPECT_EQ(error("generate_pdf_report", {{"scope", single(42)}}).rfind("internal error: entry 42 not found: ", 0), 0u);
    // The extreme values fit an i64 but are refused as timestamps. The other bound is 0 in both
    // calls, so the message has to name the field that is out of range.
    EXPECT_EQ(error("generate_pdf_report",
                    {{"scope", {{"kind", "range"}, {"from_unix", INT64_MAX}, {"to_unix", 0}}}}),
              "internal error: invalid from_unix timestamp");
    EXPECT_EQ(error("generate_pdf_report",
                    {{"scope", {{"kind", "range"}, {"from_unix", 0}, {"to_unix", INT64_MIN}}}}),
              "internal error: invalid to_unix timestamp");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // "zz" is not hexadecimal at all, while "abcd" decodes properly but to 2 bytes instead of 32,
    // so the two reach different checks.
    for (const auto& [stored, reply] :
         {std::pair<const char*, const char*>{"zz", "internal error: key operation failed: invalid secret key hex"},
          {"abcd", "internal error: key operation failed: secret key must be 32 bytes"}}) {
        with_db([&](AuditDb& db) {
            // The value goes through protect(), as a stored key does, so reading it back succeeds
            // and the failure comes from its content.
            db.prepare("UPDATE crypto_identity SET secret_key_hex = ?1").bind(1, platform::protect(stored)).run();
        });
        EXPECT_EQ(error("generate_pdf_report", {{"scope", single(id)}}), reply);
    }
    EXPECT_TRUE(written().empty());
}

TEST_F(ReportCommand, AReportWhosePrintedKeyWouldNotVerifyIsRefused) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // Only the public half is replaced. The secret key still signs, but the result does not match
    // the key that would be printed, and the command must refuse instead of leaving a report that
    // no reader could verify.
    with_db([](AuditDb& db) {
        db.prepare("UPDATE crypto_identity SET public_key_hex = ?1").bind(1, std::string(64, 'd')).run();
    });
    EXPECT_EQ(error("generate_pdf_report", {{"scope", single(id)}}),
              "internal error: the report signature does not verify with the identity's public key");
    EXPECT_TRUE(written().empty());
}

TEST_F(ReportCommand, DeclarationsThatCannotBeReadFailTheReport) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    // The entry stays readable and only the declaration lookup fails. That must not be taken for
    // an entry without declarations, which would give a report that silently omits them.
    with_db([](AuditDb& db) { db.exec("DROP TABLE attestations"); });
    EXPECT_EQ(error("generate_pdf_report", {{"scope", single(id)}}).rfind("database error: ", 0), 0u);
    EXPECT_TRUE(written().empty());
}

// A range report of many pages, written to the file page by page and signed over the digest
// taken while writing: its printed signature verifies over the first revision (Python's
// cryptography), the tools accept it, the totals stand on the first page and the rows follow
// in order on the pages after it.
TEST_F(ReportCommand, ALongRangeReportWrittenAsItIsMadeVerifies) {
    ok("generate_identity");
    const std::string public_key = ok("get_public_key").get<std::string>();
    with_db([](AuditDb& db) {
        // All rows are appended in one transaction, which spares SQLite a commit for each of the
        // 400.
        Transaction tx(db);
        for (int i = 0; i < 400; ++i) {
            // Numbering from 1000 to 1399 keeps every name at four digits, which the substr(4, 4)
            // below relies on.
            const std::string name = "row-" + std::to_string(1000 + i) + ".jpg";
            append_chained_entry(tx, name, "/media/" + name, 2048, i % 2 ? FileType::Image : FileType::Audio,
                                 sha256_hex(name), EntryStatus::Recorded, std::nullopt);
        }
        tx.commit();
    });
    const fs::path path = report(everything());
    EXPECT_EQ(written(), std::vector<fs::path>{path});
    const auto check_file = test::qpdf_check(path);
    EXPECT_EQ(check_file.status, 0) << check_file.out << check_file.err;
    const Json check = test::check_signature(path);
    EXPECT_EQ(check["valid"], true) << check;
    // The signature covers a leading part of the file and not the whole, so checking it over all
    // bytes must fail; the prefix length below must accordingly be smaller than the file.
    EXPECT_EQ(check["whole_file_valid"], false);
    EXPECT_EQ(check["public_key"], public_key);
    EXPECT_EQ(check["tampered_valid"], Json::array({false, false, false}));
    EXPECT_LT(check["prefix_length"].get<std::uint64_t>(), fs::file_size(path));

    const auto words = test::pdf_words(path);
    // Words come in reading order, so the first "400" found must already stand on page 1.
    const auto total = test::find_words(words, "400");
    ASSERT_FALSE(total.empty());
    EXPECT_EQ(total.front().page, 1);
    // Starting at 999 makes 1000 the first row expected. Each row must be one above its
    // predecessor, so a missing, repeated or swapped row fails.
    int last_page = 0, last_row = 999;
    for (const auto& w : words) {
        if (w.text.rfind("row-", 0) != 0) continue;
        const int row = std::stoi(w.text.substr(4, 4));
        EXPECT_EQ(row, last_row + 1) << w.text;
        // The lower bound of 2 keeps rows off the first page, and last_page keeps the page numbers
        // from going back.
        EXPECT_GE(w.page, std::max(2, last_page));
        last_row = row;
        last_page = w.page;
    }
    // Ending at 1399 shows that the rows were not cut short, which the step-by-step check alone
    // would not notice.
    EXPECT_EQ(last_row, 1399);
    EXPECT_GT(last_page, 5);
}

// A log with one unreadable page among its entries: the range report and the listing fail
// with a database error instead of going on with the entries read before that page.
TEST_F(ReportCommand, AnUnreadablePageFailsTheRangeReportAndTheListing) {
    ok("generate_identity");
    with_db([](AuditDb& db) {
        Transaction tx(db);
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "photo-" + std::to_string(i) + ".jpg";
            append_chained_entry(tx, name, "/media/" + name, 2048, FileType::Image, sha256_hex(name),
                                 EntryStatus::Recorded, std::nullopt);
        }
        tx.commit();
        // The checkpoint moves the write-ahead log into the main file and truncates it, so reading
        // audit.db alone gets every row.
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    // In a copy of the file, garbage over the table page that holds a row in the middle.
    std::string bytes = test::read_file(dir / "audit.db");
    // SQLite keeps the page size as two big-endian bytes at offset 16 of its header: 0x10 0x00
    // gives 4096. A size of 65536 is stored as 1 and would stop at the assertion below.
    const std::size_t page_size = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    ASSERT_GE(page_size, 512u);
    std::size_t page = 0;
    // The path may occur on pages of other kinds too, so the search goes on until it hits a table
    // leaf. Integer division finds the start of the page: offset 10000 with pages of 4096 bytes
    // gives page 2, starting at 8192.
    for (std::size_t at = bytes.find("/media/photo-1500.jpg"); at != std::string::npos;
         at = bytes.find("/media/photo-1500.jpg", at + 1)) {
        if (bytes[at / page_size * page_size] == '\x0d') {  // a leaf page of a table
            page = at / page_size;
            break;
        }
    }
    // If no leaf was found, page is still 0 and this fails. Otherwise the page must lie in the
    // middle half of the file, so that there are readable rows before the damage.
    ASSERT_GT(page * page_size, bytes.size() / 4);
    ASSERT_LT(page * page_size, bytes.size() * 3 / 4);
    for (std::size_t i = 0; i < page_size; ++i) bytes[page * page_size + i] = static_cast<char>(0xa5 ^ (i * 7));
    test::TempDir copy;
    test::write_file(copy / "audit.db", bytes);
    // A second dispatcher works on the damaged copy, which also carries the identity, so the
    // report gets past that check. The fixture's own log stays intact for the comparison at the
    // end.
    Dispatcher broken{CommandTable::with_handlers(),
                      CommandContext{make_app_state(open_audit_db_in(copy.path())), std::make_shared<SetupRuntime>()}};

    const struct {
        const char* command;
        Json args;
    } cases[] = {
        {"generate_pdf_report", {{"scope", everything()}}},
        {"generate_pdf_report", {{"scope", {{"kind", "range"}, {"from_unix", 0}, {"to_unix", unix_seconds_now() + 3600},
                                            {"type_filter", "image"}}}}},
        {"get_audit_entries", {{"limit", 10000}}},
    };
    for (const auto& c : cases) {
        const Reply r = broken.call(c.command, c.args);
        // A call that wrongly succeeds could return thousands of entries, so a reply that is not a
        // string is cut to 200 characters before it is printed.
        const std::string reply = r.value.is_string() ? r.value.get<std::string>() : json::dump(r.value).substr(0, 200);
        EXPECT_FALSE(r.ok) << c.command;
        EXPECT_EQ(reply.rfind("database error: ", 0), 0u) << c.command << ": " << reply;
    }
    EXPECT_TRUE(written().empty());
    // The same calls on the intact log read every entry.
    EXPECT_EQ(ok("get_audit_entries", {{"limit", 10000}}).size(), 3000u);
    EXPECT_NE(text(report(everything())).find("Total entries: 3000"), std::string::npos);
}

TEST_F(ReportCommand, ScopeIsReadStrictlyWithTheReadersMessage) {
    const std::string prefix = "invalid args `scope` for command `generate_pdf_report`: ";
    // No identity is generated in this test, so these messages also show that the scope is read
    // before the identity is looked up. 9223372036854775808 is one above the largest i64 and is an
    // invalid value, not an invalid type. In array form the length counts the elements after the
    // tag: ["range", 0, 1] has 2 of 3, so the filter must be present there, although an object may
    // omit it.
    const struct {
        Json scope;
        std::string message;
    } cases[] = {
        {{{"entry_id", 1}}, "missing field `kind`"},
        {{{"kind", "SingleEntry"}, {"entry_id", 1}}, "unknown variant `SingleEntry`, expected `singleEntry` or `range`"},
        {{{"kind", "single_entry"}, {"entry_id", 1}}, "unknown variant `single_entry`, expected `singleEntry` or `range`"},
        {{{"kind", "Range"}, {"from_unix", 0}, {"to_unix", 1}}, "unknown variant `Range`, expected `singleEntry` or `range`"},
        {{{"kind", 5}}, "invalid type: integer `5`, expected variant identifier"},
        {{{"kind", "singleEntry"}}, "missing field `entry_id`"},
        {{{"kind", "range"}, {"to_unix", 1}}, "missing field `from_unix`"},
        {{{"kind", "range"}, {"from_unix", 0}}, "missing field `to_unix`"},
        {{{"kind", "singleEntry"}, {"entry_id", "1"}}, "invalid type: string \"1\", expected i64"},
        {{{"kind", "singleEntry"}, {"entry_id", 1.5}}, "invalid type: floating point `1.5`, expected i64"},
        {{{"kind", "singleEntry"}, {"entry_id", nullptr}}, "invalid type: null, expected i64"},
        {{{"kind", "singleEntry"}, {"entry_id", 9223372036854775808ull}},
         "invalid value: integer `9223372036854775808`, expected i64"},
        {{{"kind", "range"}, {"from_unix", 0}, {"to_unix", 1}, {"type_filter", "Image"}},
         "unknown variant `Image`, expected one of `image`, `audio`, `video`, `other`, `assessment`, `stamp`, "
         "`attestation`"},
        {{{"kind", "range"}, {"from_unix", 0}, {"to_unix", 1}, {"type_filter", 7}},
         "invalid value: integer `7`, expected variant index 0 <= i < 7"},
        {{{"kind", "range"}, {"from_unix", 0}, {"to_unix", 1}, {"type_filter", true}},
         "invalid type: boolean `true`, expected enum FileType"},
        {"range", "invalid type: string \"range\", expected internally tagged enum ReportScope"},
        {5, "invalid type: integer `5`, expected internally tagged enum ReportScope"},
        {Json::array(), "invalid length 0, expected internally tagged enum ReportScope"},
        {Json::array({"singleEntry"}), "invalid length 0, expected struct variant ReportScope::SingleEntry with 1 element"},
        {Json::array({"singleEntry", 1, 2}),
         "invalid length 2, expected struct variant ReportScope::SingleEntry with 1 element"},
        {Json::array({"range", 0, 1}), "invalid length 2, expected struct variant ReportScope::Range with 3 elements"},
        {Json::array({"single", 1}), "unknown variant `single`, expected `singleEntry` or `range`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error("generate_pdf_report", {{"scope", c.scope}}), prefix + c.message) << c.scope;
    // Leaving out the scope key gives a different message, without the prefix used for a scope
    // that is present but malformed.
    EXPECT_EQ(error("generate_pdf_report", Json::object()), "command generate_pdf_report missing required key scope");
    // The scope is well formed here, so the reply is about the language, and it too comes ahead of
    // the missing identity.
    EXPECT_EQ(error("generate_pdf_report", {{"scope", single(1)}, {"language", 5}}).rfind(
                  "invalid args `language` for command `generate_pdf_report`", 0),
              0u);
    EXPECT_TRUE(written().empty());
}

TEST_F(ReportCommand, ArrayFormsAndExtraKeysAreAccepted) {
    ok("generate_identity");
    const std::int64_t id = add_entry("a.jpg", FileType::Image);
    add_entry("b.wav", FileType::Audio);
    const std::int64_t to = unix_seconds_now() + 3600;
    EXPECT_NE(text(report(Json::array({"singleEntry", id}))).find("File: a.jpg"), std::string::npos);
    EXPECT_NE(text(report(Json::array({"range", 0, to, "audio"}))).find("Total entries: 1"), std::string::npos);
    // An array must have its filter element, but null is accepted there and counts both entries.
    EXPECT_NE(text(report(Json::array({"range", 0, to, nullptr}))).find("Total entries: 2"), std::string::npos);
    // from_unix belongs to the other kind of scope and would be the wrong type even there, yet it
    // is ignored like the unknown key.
    const Json extra = {{"kind", "singleEntry"}, {"entry_id", id}, {"from_unix", "ignored"}, {"colour", 1}};
    EXPECT_NE(text(report(extra)).find("File: a.jpg"), std::string::npos);
}

}  // namespace
}  // namespace kestrin
