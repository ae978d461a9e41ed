// Display texts, wrapping and the diagnostic form of the application error.

#include <gtest/gtest.h>

#include "base/app_error.hpp"
#include "base/json.hpp"

namespace kestrin {
namespace {

// Compares the text forms of the application error as whole strings: display text, diagnostic form
// and JSON reply, along with the cutting of long caller text that the not-found errors share.
// Errors are built through the factory functions and turned into text at once, so the tests hold
// no common state and can run in any order. A change to a message's wording has to be made in the
// expected strings too.
TEST(AppError, DisplayTexts) {
    struct Case {
        AppError error;
        const char* display;
    };
    // Wrapping stacks the prefixes: the inner display text becomes the message of the outer error.
    // An empty message still leaves the prefix with its colon and space, and the 13 given to `io`
    // does not show in the display text.
    const Case cases[] = {
        {AppError::database_no_rows(), "database error: Query returned no rows"},
        {AppError::hash_chain_broken(42), "hash chain broken at entry 42"},
        {AppError::internal(""), "internal error: "},
        {AppError::analysis_failed(AppError::model_not_found("/m.onnx").display()),
         "analysis failed: model not found: /m.onnx"},
        {AppError::watcher("w"), "watcher error: w"},
        {AppError::invalid_file_type("X"), "invalid file type: X"},
        {AppError::file_not_found("/p"), "file not found: /p"},
        {AppError::io("Permission denied", 13), "io error: Permission denied"},
    };
    for (const auto& c : cases) EXPECT_EQ(app_error_display(c.error), c.display);
}

// Repeats a whole string, which the fill constructor of std::string can do for single bytes only;
// the multi-byte characters below need it.
std::string times(std::string_view s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Up to 300 characters whole, else the first 300 and an ellipsis; a character is a whole UTF-8
// sequence, or one byte of a broken one.
TEST(EchoUntrusted, FirstThreeHundredCharacters) {
    const std::string dots = "\xe2\x80\xa6";
    struct Case {
        const char* name;
        std::string text, shown;
    };
    // In the broken sequence, e2 announces three bytes but "z" comes third, so e2 alone is
    // character 300 and the cut falls before 82. The literal before "b" is split because "\x80b"
    // would be read as one longer hex escape.
    const Case cases[] = {
        {"empty", "", ""},
        {"300_ascii_whole", std::string(300, 'a'), std::string(300, 'a')},
        {"301_ascii_cut", std::string(301, 'a'), std::string(300, 'a') + dots},
        {"two_byte_last_whole", std::string(299, 'a') + "\xc3\xa9", std::string(299, 'a') + "\xc3\xa9"},
        {"two_byte_after_the_cut", std::string(300, 'a') + "\xc3\xa9", std::string(300, 'a') + dots},
        {"four_byte_at_the_cut_kept_whole", std::string(299, 'a') + "\xf0\x9f\x98\x80" "b",
         std::string(299, 'a') + "\xf0\x9f\x98\x80" + dots},
        {"300_three_byte_whole", times("\xe2\x82\xac", 300), times("\xe2\x82\xac", 300)},
        {"301_three_byte_cut", times("\xe2\x82\xac", 301), times("\xe2\x82\xac", 300) + dots},
        {"stray_continuation_bytes_count_one_each", std::string(400, '\x80'), std::string(300, '\x80') + dots},
        {"broken_sequence_counts_by_byte", std::string(299, 'a') + "\xe2\x82zz", std::string(299, 'a') + "\xe2" + dots},
        {"ten_megabytes", std::string(10u << 20, 'p'), std::string(300, 'p') + dots},
    };
    for (const auto& c : cases) EXPECT_EQ(echo_untrusted(c.text), c.shown) << c.name;
}

TEST(EchoUntrusted, PathOfTheNotFoundErrors) {
    const std::string path = "/" + std::string(10u << 20, 'p');
    // The slash counts as the first of the 300 characters, so 299 letters follow it.
    const std::string shown = "/" + std::string(299, 'p') + "\xe2\x80\xa6";
    EXPECT_EQ(AppError::file_not_found(path).display(), "file not found: " + shown);
    EXPECT_EQ(AppError::model_not_found(path).display(), "model not found: " + shown);
}

TEST(AppError, ReplyIsOneEscapedJsonString) {
    const auto v = app_error_to_value(AppError::network("bad \"quote\""));
    EXPECT_EQ(json::dump(v), "\"network error: bad \\\"quote\\\"\"");
}

TEST(AppError, DiagnosticForm) {
    EXPECT_EQ(AppError::internal("could not find local data dir").diagnostic(),
              "Internal(\"could not find local data dir\")");
    EXPECT_EQ(AppError::database("unable to open database file", 14, 14).diagnostic(),
              "Database(SqliteFailure { code: 14, extended_code: 14, message: \"unable to open database file\" })");
    EXPECT_EQ(AppError::hash_chain_broken(3).diagnostic(), "HashChainBroken(3)");
}

}  // namespace
}  // namespace kestrin
