// Display texts, wrapping and the diagnostic form of the application error.

#include <gtest/gtest.h>

#include "lib/app_error.hpp"
#include "lib/json.hpp"

namespace kestrin {
namespace {

// Each case pairs an error with the exact text shown to the user. An empty message keeps its
// prefix with the colon and space, the number 13 given to the io error does not appear, and an
// error wrapped as text in another shows both prefixes, outer one first.
TEST(AppError, DisplayTexts) {
    struct Case {
        AppError error;
        const char* display;
    };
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

// The reply is a bare JSON string, not an object: the outer quotes come from the dump, and the
// quotes inside the message are escaped once.
TEST(AppError, ReplyIsOneEscapedJsonString) {
    const auto v = app_error_to_value(AppError::network("bad \"quote\""));
    EXPECT_EQ(json::dump(v), "\"network error: bad \\\"quote\\\"\"");
}

// The diagnostic form names the kind of error and puts text in quotes, but leaves a number bare. A
// database error also carries both of its codes beside the message.
TEST(AppError, DiagnosticForm) {
    EXPECT_EQ(AppError::internal("could not find local data dir").diagnostic(),
              "Internal(\"could not find local data dir\")");
    EXPECT_EQ(AppError::database("unable to open database file", 14, 14).diagnostic(),
              "Database(SqliteFailure { code: 14, extended_code: 14, message: \"unable to open database file\" })");
    EXPECT_EQ(AppError::hash_chain_broken(3).diagnostic(), "HashChainBroken(3)");
}

}  // namespace
}  // namespace kestrin
