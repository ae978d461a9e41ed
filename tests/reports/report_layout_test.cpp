// Where the reports put things, read back from the saved files with pdftotext, and the text
// helpers of the layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "reports/layout/page_builder.hpp"
#include "reports/layout/report_texts.hpp"
#include "reports/report_fixtures.hpp"

namespace kestrin {
namespace {

using reports::report_label;

// Height of an A4 page in points: 297 mm × 72 / 25.4. Word positions count down from the top edge,
// so the row test subtracts a bottom distance from it: 88 mm is about 249.4 pt, so no word may
// reach below about 592.4 pt.
constexpr double kPageHeightPt = 841.8898;

// Renders and signs real reports, saves them in a temporary folder and hands back the path, so the
// tests judge positions and wording in the finished PDF. GoogleTest builds a new fixture for each
// test, so folder, identity and counter are not shared between tests.
class ReportLayout : public ::testing::Test {
protected:
    test::TempDir dir;
    test::TestIdentity identity;
    // Numbers the saved files of one test. Entry and range reports share it, so an entry followed
    // by a range gives entry-1.pdf and range-2.pdf, and cases rendered in a loop do not overwrite
    // each other.
    int files = 0;

    // The identity is passed twice, as the hex key to print and as the signer, so the printed key
    // belongs to the signature. The signer's name can be replaced for the tests of the header
    // bands.
    std::filesystem::path entry(std::string_view lang, const AuditEntry& e, const std::vector<Attestation>& atts,
                                std::string_view signer = "Ada Example") {
        auto r = reports::render_signed_entry_report(e, atts, signer, lang, identity.public_key_hex(), identity);
        return test::write_pdf(dir, "entry-" + std::to_string(++files) + ".pdf", r.bytes);
    }
    // Mind the argument order: here the key comes before the signer's name, while the entry report
    // takes it after the language. The scope is plain text and is not worked out from the entries,
    // so an empty range carries the same dates.
    std::filesystem::path range(std::string_view lang, const std::vector<AuditEntry>& entries) {
        auto r = reports::render_signed_range_report(entries, identity.public_key_hex(), "Ada Example",
                                                     "2025-06-15 to 2025-06-16", lang, identity);
        return test::write_pdf(dir, "range-" + std::to_string(++files) + ".pdf", r.bytes);
    }
    // Runs of blanks and line ends become one blank, which lets an expected string run from a
    // label to its value, or from the end of one section into the next heading.
    std::string text(const std::filesystem::path& pdf) { return test::squeezed_text(pdf); }
};

// Takes the kind by its text name, so the case tables stay readable. The time is in Unix seconds:
// 10 is printed as 1970-01-01 00:00:10 UTC.
Attestation attestation(const char* kind, std::int64_t at, std::optional<std::string> reason = std::nullopt) {
    return test::sample_attestation(parse_attestation_kind(kind).value(), at, std::move(reason));
}

// Labels begin at 20 mm in all the tested languages, while the value column moves with the
// language. The tolerance of 0.6 pt is about 0.2 mm, so a shift of one millimetre fails.
TEST_F(ReportLayout, ValuesStartAtTheLanguagesColumn) {
    const struct {
        const char* lang;
        double x_mm;
    } cases[] = {{"en", 60}, {"de", 76}, {"fr", 76}, {"it", 74}, {"es", 74}, {"pt", 60}};
    for (const auto& c : cases) {
        const auto words = test::pdf_words(entry(c.lang, test::sample_entry(1, FileType::Image, "value.jpg", true), {}));
        // The name has no blank, so it comes back as a single word. Requiring exactly one hit
        // makes sure that the measured word is the value in the file row.
        const auto found = test::find_words(words, "value.jpg");
        ASSERT_EQ(found.size(), 1u) << c.lang;
        EXPECT_NEAR(found[0].x_min, c.x_mm * test::kPt, 0.6) << c.lang;
        // The label column.
        const std::string first_label_word = test::squeeze(report_label(c.lang, "l_file")).substr(0, 4);
        // rfind with start 0 is a prefix test. The first match in word order is taken, so the file
        // label has to come before any other word that begins with the same four bytes, or the
        // check would measure the wrong word.
        auto label = std::find_if(words.begin(), words.end(),
                                  [&](const test::PdfWord& w) { return w.text.rfind(first_label_word, 0) == 0; });
        ASSERT_NE(label, words.end()) << c.lang;
        EXPECT_NEAR(label->x_min, 20 * test::kPt, 0.6) << c.lang;
    }
}

// With neither analysis nor declaration, the analysis section holds one sentence and the context
// section follows at once.
TEST_F(ReportLayout, EntryWithoutAnalysisOrDeclarationGoesStraightToTheContext) {
    const std::string t = text(entry("en", test::sample_entry(5, FileType::Other, "plain.bin", false), {}));
    const auto at = [&](const std::string& s) { return t.find(s); };
    ASSERT_NE(at("Entry File: plain.bin"), std::string::npos) << t;
    // find gives npos, the largest value, for missing text, so this comparison alone would also
    // hold if the analysis sentence were absent. The next check demands that sentence.
    EXPECT_LT(at("Entry File:"), at("Analysis No analysis recorded."));
    // The string spans the end of one section and the start of the next, so anything printed
    // between them breaks the match.
    EXPECT_NE(at("Analysis No analysis recorded. About this report This report records"), std::string::npos) << t;
    EXPECT_LT(at("About this report"), at("Cryptographic signature"));
    EXPECT_EQ(at("Declaration"), std::string::npos);
    EXPECT_EQ(at("AI check result"), std::string::npos);
    // The entry's own rows.
    EXPECT_NE(at("Chain position: #5"), std::string::npos);
    EXPECT_NE(at("File type: Other"), std::string::npos);
    // A KB is 1024 bytes here: 123461 / 1024 = 120.57, shown with one decimal as 120.6.
    EXPECT_NE(at("File size: 123461 bytes (120.6 KB)"), std::string::npos);
    EXPECT_NE(at("Recorded: 2025-06-15 15:11:45 UTC"), std::string::npos) << t;
}

// The declaration with the greatest time is shown, wherever it stands in the list. When times are
// equal, the one listed last wins.
TEST_F(ReportLayout, TheLatestDeclarationIsShown) {
    AuditEntry analyzed = test::sample_entry(3, FileType::Image, "x.jpg", true);
    // A confirmation repeats the analysis result as the declared one, while a correction or
    // annotation brings its own. With Inconclusive here, "Declared as" tells these apart.
    analyzed.analysis->verdict = Verdict::Inconclusive;
    // All strings in present must occur in the report and none of those in absent. The absent ones
    // catch an older declaration that is printed as well.
    struct Case {
        const char* name;
        AuditEntry entry;
        std::vector<Attestation> attestations;
        std::vector<std::string> present, absent;
    };
    // The times 30 and 20 show that the first listed can win, and 20 and 20 settle the tie. The
    // count line appears with two declarations but not with one. A confirmation without an
    // analysis is declared Inconclusive, and a time beyond the calendar is printed as its bare
    // number.
    const Case cases[] = {
        {"one",
         analyzed,
         {attestation("correct_to_authentic", 10)},
         {"Kind: Corrected by the author: made by a person", "AI check result: Inconclusive",
          "Declared as: Likely authentic", "Declared at: 1970-01-01 00:00:10 UTC", "Signer: " + std::string(32, 'a') + "…"},
         {"declarations on record"}},
        {"two, later second",
         analyzed,
         {attestation("confirm", 10), attestation("annotate", 20, "Sky replaced.")},
         {"Kind: Annotate", "Declared as: Partially AI (creator's declaration)", "Note: Sky replaced.",
          "2 declarations on record; latest shown."},
         {"Result confirmed"}},
        {"two, later first",
         analyzed,
         {attestation("correct_to_ai", 30), attestation("confirm", 20)},
         {"Kind: Corrected by the author: made with AI", "Declared as: Likely AI-generated"},
         {"Result confirmed"}},
        {"same time: the last listed",
         analyzed,
         {attestation("correct_to_ai", 20), attestation("confirm", 20)},
         {"Kind: Result confirmed by the author", "Declared as: Inconclusive"},
         {"made with AI"}},
        {"confirm without analysis",
         test::sample_entry(4, FileType::Image, "y.jpg", false),
         {attestation("confirm", 1750000000)},
         {"AI check result: analysis did not complete — not available", "Declared as: Inconclusive",
          "Declared at: 2025-06-15 15:06:40 UTC"},
         {}},
        {"time outside the calendar",
         analyzed,
         {attestation("confirm", INT64_MAX)},
         {"Declared at: 9223372036854775807"},
         {}},
    };
    for (const auto& c : cases) {
        const std::string t = text(entry("en", c.entry, c.attestations));
        for (const auto& s : c.present) EXPECT_NE(t.find(s), std::string::npos) << c.name << ": " << s << "\n" << t;
        for (const auto& s : c.absent) EXPECT_EQ(t.find(s), std::string::npos) << c.name << ": " << s;
        // The heading is followed directly by the Kind row, and the sentence about the creator's
        // own statement closes the section before the context begins.
        EXPECT_LT(t.find("Declaration Kind:"), t.find("This declaration is the creator's own statement")) << c.name;
        EXPECT_LT(t.find("This declaration is the creator's own statement"), t.find("About this report")) << c.name;
    }
}

// Each media kind adds rows of its own after the common ones: audio has segments and sample rate,
// video has analyzed frames, and neither shows the other's.
TEST_F(ReportLayout, AnalysisRowsPerMediaKind) {
    AuditEntry audio = test::sample_entry(2, FileType::Audio, "a.wav", true);
    audio.analysis->verdict = Verdict::LeansAi;
    audio.analysis->metadata = AudioMetadata{61.54f, 30.0f, 6, 16000};
    audio.analysis->note = "Only part analysed.";
    AuditEntry video = test::sample_entry(6, FileType::Video, "v.mp4", true);
    // 12.25 is exact in binary, so one decimal is a true tie. The expected 12.2 is the even
    // neighbour; rounding halves up would print 12.3.
    video.analysis->metadata = VideoMetadata{12.25f, 24, 2.0f, {}};
    // Two long words with a single blank between them: the name can only break there, and the
    // squeezed text joins both lines again.
    video.analysis->model_name = "first-part-of-a-very-long-model-name-that-goes-on second-part-of-the-name";
    const std::string a = text(entry("en", audio, {}));
    for (const char* s : {"AI check result: Leans AI-generated", "Model: community-forensics-vit (int8-1.0)",
                          "AI probability: 81.2%", "Auth. probability: 18.8%", "Inference time: 412 ms",
                          "Duration: 61.5s", "Segments: 6", "Sample rate: 16000 Hz", "Note: Only part analysed."})
        EXPECT_NE(a.find(s), std::string::npos) << s << "\n" << a;
    EXPECT_EQ(a.find("Frames analyzed"), std::string::npos);
    const std::string v = text(entry("en", video, {}));
    for (const char* s : {"Duration: 12.2s", "Frames analyzed: 24",
                          "Model: first-part-of-a-very-long-model-name-that-goes-on second-part-of-the-name (int8-1.0)"})
        EXPECT_NE(v.find(s), std::string::npos) << s << "\n" << v;
    EXPECT_EQ(v.find("Segments"), std::string::npos);
    // The model's second line stands in the value column.
    const auto words = test::pdf_words(entry("de", video, {}));
    // German is used because its value column, 76 mm, differs from the 60 mm of English. A
    // continuation line with a fixed indent would show up here.
    const auto cont = test::find_words(words, "second-part-of-the-name");
    ASSERT_EQ(cont.size(), 1u);
    EXPECT_NEAR(cont[0].x_min, 76 * test::kPt, 0.6);
}

// The layout adds colons itself after "complet" and after both kinds of note, and French wants a
// blank before each. The English report at the end shows that the blank depends on the language.
TEST_F(ReportLayout, FrenchPutsABlankBeforeEveryAddedColon) {
    AuditEntry e = test::sample_entry(2, FileType::Image, "f.jpg", true);
    e.analysis->note = "flou";
    const std::string t = text(entry("fr", e, {attestation("annotate", 5, "retouché")}));
    EXPECT_NE(t.find("(complet : " + e.sha256.substr(0, 32)), std::string::npos) << t;
    EXPECT_NE(t.find("Remarque : flou"), std::string::npos) << t;
    EXPECT_NE(t.find("Remarque : retouché"), std::string::npos) << t;
    const std::string en = text(entry("en", e, {}));
    EXPECT_NE(en.find("(full: " + e.sha256.substr(0, 32)), std::string::npos) << en;
}

// The limit for names in the band is counted in bytes: 36 still fit, and anything longer is cut to
// at most 35 bytes plus an ellipsis, never inside a letter.
TEST_F(ReportLayout, HeaderBandsShortenLongSignerNames) {
    const struct {
        std::string name, shown;
    } cases[] = {
        {std::string(36, 'n'), std::string(36, 'n')},
        {std::string(40, 'n'), std::string(35, 'n') + "…"},
        // 20 two-byte letters: byte 35 falls inside the 18th, so 17 are kept.
        {[] { std::string s; for (int i = 0; i < 20; ++i) s += "é"; return s; }(),
         [] { std::string s; for (int i = 0; i < 17; ++i) s += "é"; return s + "…"; }()},
    };
    for (const auto& c : cases) {
        const auto words = test::pdf_words(entry("en", test::sample_entry(1, FileType::Image, "h.jpg", true), {}, c.name));
        const auto found = test::find_words(words, c.shown);
        ASSERT_EQ(found.size(), 1u) << c.shown;
        EXPECT_NEAR(found[0].x_min, 72 * test::kPt, 0.6);
    }
    const std::string t = text(entry("en", test::sample_entry(1, FileType::Image, "h.jpg", true), {}));
    // The time of creation comes from the clock, so only its shape is checked. The Recorded row
    // cannot match by accident, because its time has seconds before "UTC".
    EXPECT_TRUE(std::regex_search(t, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d UTC)"))) << t;
    const auto words = test::pdf_words(entry("en", test::sample_entry(1, FileType::Image, "h.jpg", true), {}));
    for (const auto& [word, x_mm] : {std::pair<const char*, double>{"SIGNED", 72}, {"GENERATED", 143}}) {
        const auto found = test::find_words(words, word);
        ASSERT_EQ(found.size(), 1u) << word;
        EXPECT_NEAR(found[0].x_min, x_mm * test::kPt, 0.6) << word;
    }
    const auto title = test::find_words(words, "Audit");
    ASSERT_FALSE(title.empty());
    EXPECT_NEAR(title[0].x_min, 20 * test::kPt, 0.8);
}

// The lowest word on the last page must be the last word of the verification text. That shows that
// a third line is printed where the language has one, and that nothing follows the block.
TEST_F(ReportLayout, SignatureBlockHasAThirdVerificationLineWhereTheLanguageNeedsIt) {
    for (const char* lang : {"en", "de", "fr", "it", "es"}) {
        const auto words = test::pdf_words(entry(lang, test::sample_entry(5, FileType::Other, "p.bin", false), {}));
        const int last_page = words.back().page;
        double lowest = 0;
        std::string lowest_word;
        // Finds the last word of the lowest line. The slack of 0.01 lets later words on the same
        // line replace earlier ones, and max keeps the slack from adding up. The comma puts both
        // assignments under the if.
        for (const auto& w : words)
            if (w.page == last_page && w.y_max >= lowest - 0.01) lowest = std::max(lowest, w.y_max), lowest_word = w.text;
        const std::string v3(report_label(lang, "sig_verify_3"));
        const std::string v2(report_label(lang, "sig_verify_2"));
        // Takes the text after the last blank, from the third line or, if that is empty, from the
        // second. Without any blank, npos + 1 wraps to 0 and the whole text is used.
        const std::string expected_last = (v3.empty() ? v2 : v3).substr((v3.empty() ? v2 : v3).rfind(' ') + 1);
        EXPECT_EQ(lowest_word, expected_last) << lang;
        // The verification lines are indented by fifteen monospace cells.
        const std::string first_v2 = v2.substr(0, v2.find(' '));
        const auto v2_words = test::find_words(words, first_v2);
        ASSERT_FALSE(v2_words.empty()) << lang;
        // Fifteen cells of 7.5 pt type, each 0.6 em wide, make 67.5 pt, so the line starts about
        // 124.2 pt from the left edge. The last hit is measured, since the same word may occur
        // earlier in the report.
        EXPECT_NEAR(v2_words.back().x_min, (20 + 15 * 7.5 * 0.6 / test::kPt) * test::kPt, 0.6) << lang;
    }
}

TEST_F(ReportLayout, RangeSummaryCountsByTypeAndResult) {
    std::vector<AuditEntry> entries;
    // Ids run from 1 in the order of the calls. Without a verdict the entry gets no analysis at
    // all, which is what the "Not analyzed" count depends on.
    auto add = [&](FileType t, std::optional<Verdict> v) {
        AuditEntry e = test::sample_entry(static_cast<std::int64_t>(entries.size() + 1), t, "e.jpg", v.has_value());
        if (v) e.analysis->verdict = *v;
        entries.push_back(e);
    };
    add(FileType::Image, Verdict::LikelyAi);
    add(FileType::Image, Verdict::LikelyAi);
    add(FileType::Image, std::nullopt);
    add(FileType::Audio, Verdict::LeansAuthentic);
    add(FileType::Video, Verdict::PartialAi);
    add(FileType::Other, std::nullopt);
    add(FileType::Stamp, std::nullopt);
    add(FileType::Attestation, std::nullopt);
    add(FileType::Assessment, std::nullopt);
    add(FileType::Assessment, std::nullopt);
    const std::string t = text(range("en", entries));
    EXPECT_NE(t.find("Scope: 2025-06-15 to 2025-06-16 Total entries: 10"), std::string::npos) << t;
    EXPECT_NE(t.find("By media type Images: 3 Audio: 1 Video: 1 Assessments: 2 Stamped copies: 1 Declarations: 1 "
                     "Other: 1 By result"),
              std::string::npos)
        << t;
    // Each entry is counted once: 2 + 1 + 1 with a verdict, 2 not analyzed (an image and the Other
    // file) and 4 not applicable (stamp, declaration, two assessments), together the total of 10.
    EXPECT_NE(t.find("By result Likely AI-generated: 2 Leans AI-generated: 0 Inconclusive: 0 Leans authentic: 1 "
                     "Likely authentic: 0 Partially AI: 1 Not analyzed: 2 Not applicable: 4 Not applicable: stamped"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Creator identity Public key: " + identity.public_key_hex().substr(0, 32) + "…"),
              std::string::npos);
}

// An empty range still gets its table page with headings and the signature block, so a reader can
// see that nothing was left out by mistake.
TEST_F(ReportLayout, EmptyRangeHasASummaryPageAndAnEntriesPage) {
    const auto pdf = range("en", {});
    const std::string t = text(pdf);
    EXPECT_NE(t.find("Total entries: 0"), std::string::npos);
    EXPECT_NE(t.find("Images: 0 Audio: 0 Video: 0 Assessments: 0 Stamped copies: 0 Declarations: 0 By result"),
              std::string::npos)
        << t;
    // Unlike the other media rows, which print a zero, the row for other files is dropped when
    // there are none.
    EXPECT_EQ(t.find("Other:"), std::string::npos);
    EXPECT_NE(t.find("Not analyzed: 0 Not applicable: 0"), std::string::npos);
    const auto words = test::pdf_words(pdf);
    ASSERT_EQ(words.back().page, 2);
    for (const char* w : {"Entries", "Timestamp", "Filename", "Type", "Result", "Cryptographic"}) {
        const auto found = test::find_words(words, w);
        ASSERT_FALSE(found.empty()) << w;
        EXPECT_EQ(found.back().page, 2) << w;
    }
    // The column headings.
    const struct {
        const char* word;
        double x_mm;
    } columns[] = {{"Timestamp", 20}, {"Filename", 50}, {"Type", 105}, {"Result", 130}, {"Hash", 155}};
    for (const auto& c : columns) EXPECT_NEAR(test::find_words(words, c.word).back().x_min, c.x_mm * test::kPt, 0.6);
}

// Names are cut at 22 characters, not bytes: 23 letters become 21 plus an ellipsis, 22 stay whole,
// and the name with "ä" stays whole too although it has 23 bytes.
TEST_F(ReportLayout, RangeTableRowsAndPageBreaks) {
    std::vector<AuditEntry> entries = test::sample_entries(40);
    entries[0].file_name = "abcdefghijklmnopqrstuvw";  // 23 characters
    entries[1].file_name = "abcdefghijklmnopqrstuv";   // 22
    entries[2].file_name = "äbcdefghijklmnopqrstuv";   // 22 characters, 23 bytes
    const auto pdf = range("en", entries);
    const auto words = test::pdf_words(pdf);
    EXPECT_EQ(test::find_words(words, "abcdefghijklmnopqrstu…").size(), 1u);
    EXPECT_EQ(test::find_words(words, "abcdefghijklmnopqrstuv").size(), 1u);
    EXPECT_EQ(test::find_words(words, "äbcdefghijklmnopqrstuv").size(), 1u);
    const std::string t = text(pdf);
    // time, name, type, short verdict or a dash, and 16 hex digits of the fingerprint
    EXPECT_NE(t.find("06-15 15:07 abcdefghijklmnopqrstu… Image — " + entries[0].sha256.substr(0, 16) + " "),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Audio Inconclusive " + entries[1].sha256.substr(0, 16)), std::string::npos) << t;
    // Rows and the signature block stay above the bottom margin of 86 mm.
    for (const auto& w : words)
        EXPECT_LT(w.y_max, kPageHeightPt - 88 * test::kPt) << w.text << " on page " << w.page;
    // The table continues on a new page without its headings.
    ASSERT_EQ(words.back().page, 3);
    // One hit in the whole file means that the headings stand on the first table page and are not
    // repeated on page 3.
    EXPECT_EQ(test::find_words(words, "Timestamp").size(), 1u);
    const auto row = test::find_words(words, entries[39].sha256.substr(0, 16));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].page, 3);
    EXPECT_NEAR(row[0].x_min, 155 * test::kPt, 0.6);
}

// The width counts bytes and includes the blanks between words: "one two" has 7 and fits 7, but
// not 6. Blank input gives no lines, and a word wider than the limit gets a line to itself without
// being cut.
TEST(ReportText, WrapWords) {
    const struct {
        std::string text;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {}},
        {" \t\n ", 10, {}},
        {"one two three", 7, {"one two", "three"}},
        {"one two three", 6, {"one", "two", "three"}},
        {"  runs   of \n blanks  ", 20, {"runs of blanks"}},
        {"short averyveryverylongword end", 8, {"short", "averyveryverylongword", "end"}},
        {"averyveryverylongword", 4, {"averyveryverylongword"}},
        {"ää ää", 5, {"ää", "ää"}},  // bytes, not characters
        {"ab cd", 5, {"ab cd"}},
    };
    for (const auto& c : cases) EXPECT_EQ(reports::wrap_words(c.text, c.width), c.lines) << c.text;
}

TEST(ReportText, Shortening) {
    EXPECT_EQ(reports::shorten_hash(std::string(64, 'f')), std::string(32, 'f') + "…");
    // The limit includes the ellipsis: four characters with a limit of 3 leave two and the
    // ellipsis. "äöüß" has 8 bytes but only 4 characters, so it fits a limit of 4.
    EXPECT_EQ(reports::shorten_chars("abc", 3), "abc");
    EXPECT_EQ(reports::shorten_chars("abcd", 3), "ab…");
    EXPECT_EQ(reports::shorten_chars("äöüß", 4), "äöüß");
    EXPECT_EQ(reports::shorten_display_name(std::string(37, 'x')), std::string(35, 'x') + "…");
    EXPECT_EQ(reports::format_utc(0, "%Y-%m-%d %H:%M:%S UTC"), "1970-01-01 00:00:00 UTC");
    // One second before the epoch is 1969-12-31 23:59:59, so negative times must round towards the
    // past.
    EXPECT_EQ(reports::format_utc(-1, "%m-%d %H:%M"), "12-31 23:59");
    // The last second of the year 9999. The two blanks in the pattern are kept as they are.
    EXPECT_EQ(reports::format_utc(253402300799, "%Y-%m-%d  %H:%M UTC"), "9999-12-31  23:59 UTC");
}

}  // namespace
}  // namespace kestrin
