// The report texts: table conventions that the layout relies on, and the lookups.

#include <gtest/gtest.h>

#include <set>

#include "reports/layout/report_texts.hpp"

namespace kestrin::reports {
namespace {

// Checks the report text table as a whole and the functions that read it. The first test walks the
// table language by language and picks the rules for a text from its key, such as a closing colon
// for value labels or a leading dash for scope texts. Its checks are non-fatal, so one run goes on
// past a broken text and reports the others too. The later tests call the lookups with known,
// unknown and wrongly cased arguments and pin down the fallbacks.
bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Keys of labels that stand before a value.
bool is_value_label(std::string_view key) {
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "l_file" passes, "sig_l_x" does not.
    return key.rfind("l_", 0) == 0 || key == "sig_signed_by" || key == "sig_signature" || key == "sig_generated" ||
           key == "sig_algorithm";
}

TEST(ReportTexts, TableFollowsItsConventionsInEveryLanguage) {
    std::set<std::string> keys;
    for (const ReportText& t : report_text_table()) {
        const std::string key = t.key;
        EXPECT_TRUE(keys.insert(key).second) << "duplicate " << key;
        for (char c : key) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') << key;
        for (std::size_t lang = 0; lang < 5; ++lang) {
            const std::string_view text = t.text[lang];
            SCOPED_TRACE(key + " in " + kReportLanguages[lang] + ": \"" + std::string(text) + "\"");
            // The one gap the table may have: this key must be empty in English and filled in the
            // other four languages.
            if (key == "sig_verify_3" && lang == 0)
                EXPECT_TRUE(text.empty());
            else
                EXPECT_FALSE(text.empty());
            const bool french = lang == 2;
            if (is_value_label(key)) {
                EXPECT_TRUE(ends_with(text, ":"));
                // Checked in both directions: French must have the blank before the colon, and a
                // blank there in another language fails as well.
                EXPECT_EQ(ends_with(text, " :"), french);
            }
            if (key == "full" || key == "w_note" || key == "w_bytes" || key == "w_kb") {
                EXPECT_EQ(text.find(':'), std::string_view::npos);
            }
            if (french) {
                // Every colon and semicolon has a blank before it.
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == ':' || text[i] == ';') {
                        EXPECT_TRUE(i > 0 && text[i - 1] == ' ') << i;
                    }
                }
            }
            if (key == "signed_by_band" || key == "generated_band") {
                // Only ASCII letters are compared. The bytes of an accented small letter in UTF-8
                // lie outside a to z and pass unnoticed.
                for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z');
            }
            if (key == "scope_to") {
                EXPECT_TRUE(text.size() > 2 && text.front() == ' ' && text.back() == ' ');
            }
            if (key.rfind("scope_", 0) == 0 && key != "scope_to") {
                EXPECT_EQ(text.rfind(lang == 1 ? " – " : " — ", 0), 0u);
            }
            if (key.rfind("doc_title_", 0) == 0) {
                EXPECT_EQ(text.rfind("Kestrin ", 0), 0u);
            }
        }
    }
    // A text added to or removed from the table needs this number changed too. A repeated key is
    // not counted twice.
    EXPECT_EQ(keys.size(), 85u);
}

TEST(ReportTexts, LanguageCodes) {
    const struct {
        const char* code;
        const char* column;
    } cases[] = {{"en", "en"}, {"de", "de"}, {"fr", "fr"}, {"it", "it"}, {"es", "es"}, {"", "en"},
                 {"EN", "en"}, {"De", "en"}, {"es-ES", "en"}, {"de-DE", "en"}, {"pt", "en"}, {"deu", "en"}};
    for (const auto& c : cases) {
        // Codes match exactly: other capitals, a region suffix or a longer code all end in the
        // English column.
        EXPECT_EQ(report_language(c.code), c.column) << c.code;
        EXPECT_EQ(report_label(c.code, "l_file"), report_label(c.column, "l_file")) << c.code;
    }
    EXPECT_EQ(report_label("De", "title_entry"), "Audit Report");
    EXPECT_EQ(report_label("de", "title_entry"), "Prüfbericht");
}

TEST(ReportTexts, Lookups) {
    EXPECT_EQ(report_label("en", "no_such_key"), "?");
    EXPECT_EQ(report_label("fr", ""), "?");
    EXPECT_EQ(report_label("en", "L_FILE"), "?");

    EXPECT_EQ(report_result_row_label("en", Verdict::PartialAi), "Partially AI:");
    EXPECT_EQ(report_result_row_label("fr", Verdict::LikelyAi), "Probablement IA :");
    EXPECT_EQ(report_result_row_label("en", Verdict::LikelyAi), "Likely AI-generated:");
    EXPECT_EQ(report_result_row_label("de", Verdict::PartialAi), "Teilweise KI:");
    EXPECT_EQ(report_result_row_label("it", std::nullopt), "Non analizzato:");

    EXPECT_EQ(report_kind_label("en", "confirm"), "Result confirmed by the author");
    EXPECT_EQ(report_kind_label("de", "annotate"), "Mit Anmerkung");
    EXPECT_EQ(report_kind_label("es", "correct_to_authentic"), report_label("es", "kind_correct_to_authentic"));
    // An unknown kind gives an empty text, unlike report_label with its "?". The full table key
    // "kind_confirm" is not a kind either.
    for (const char* other : {"", "Confirm", "correctToAi", "kind_confirm", "confirm "})
        EXPECT_EQ(report_kind_label("en", other), "") << other;

    EXPECT_EQ(report_verdict_label_long("it", Verdict::LeansAuthentic), "Tendenza autentico");
    EXPECT_EQ(report_verdict_label_short("es", Verdict::PartialAi), "Parc. IA");
    EXPECT_EQ(report_verdict_label_short("xx", Verdict::LikelyAuthentic), "Likely Auth.");
    EXPECT_EQ(report_colon("fr"), " :");
    EXPECT_EQ(report_colon("FR"), ":");
}

}  // namespace
}  // namespace kestrin::reports
