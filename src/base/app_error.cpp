/*
 * Builds the application's errors and their two text forms. The constructor sets a display text
 * from the kind's prefix and the detail, plus a quoted diagnostic form; the factories for Io,
 * Database and broken-chain errors then replace the diagnostic with a more structured one. Display
 * text goes out through app_error_to_value, while diagnostic() wraps the other form in the kind's
 * name.
 */
#include "base/app_error.hpp"
#include "base/utf8.hpp"

#include <cstring>


namespace kestrin {

std::string echo_untrusted(std::string_view text) {
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size(); ++chars) {
        // Reached only while text remains, so exactly 300 characters come back whole and a 301st
        // brings the cut. The escaped bytes are the UTF-8 form of the ellipsis.
        if (chars == kEchoMaxChars) return std::string(text.substr(0, at)) + "\xe2\x80\xa6";
        std::size_t len = 1;
        // A malformed byte counts as one character, which also keeps the loop moving forward.
        if (!utf8_scalar_at(text, at, len)) len = 1;
        at += len;
    }
    return std::string(text);
}

namespace {

std::string quote_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Escapes quotes and backslashes alone; other bytes, line breaks included, pass through
        // unchanged.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace

const char* app_error_kind_name(AppError::Kind kind) {
    switch (kind) {
        case AppError::Kind::Io: return "Io";
        case AppError::Kind::Database: return "Database";
        case AppError::Kind::FileNotFound: return "FileNotFound";
        case AppError::Kind::InvalidFileType: return "InvalidFileType";
        case AppError::Kind::HashChainBroken: return "HashChainBroken";
        case AppError::Kind::Watcher: return "Watcher";
        case AppError::Kind::ModelNotFound: return "ModelNotFound";
        case AppError::Kind::AnalysisFailed: return "AnalysisFailed";
        case AppError::Kind::Network: return "Network";
        case AppError::Kind::Internal: return "Internal";
    }
    // The switch has no default, so compilers can warn when a new kind lacks a case. This line
    // serves values outside the enumerators.
    return "Internal";
}

const char* app_error_prefix(AppError::Kind kind) {
    switch (kind) {
        case AppError::Kind::Io: return "io error: ";
        case AppError::Kind::Database: return "database error: ";
        case AppError::Kind::FileNotFound: return "file not found: ";
        case AppError::Kind::InvalidFileType: return "invalid file type: ";
        case AppError::Kind::HashChainBroken: return "hash chain broken at entry ";
        case AppError::Kind::Watcher: return "watcher error: ";
        case AppError::Kind::ModelNotFound: return "model not found: ";
        case AppError::Kind::AnalysisFailed: return "analysis failed: ";
        case AppError::Kind::Network: return "network error: ";
        case AppError::Kind::Internal: return "internal error: ";
    }
    return "internal error: ";
}

// Members are initialised in declaration order, so detail_ is filled before the two texts that
// read it. They must use the member, as the parameter has been moved from.
AppError::AppError(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), detail_diagnostic_(quote_text(detail_)),
      display_(std::string(app_error_prefix(kind)) + detail_) {}

AppError AppError::io(std::string message, int os_code) {
    AppError e(Kind::Io, std::move(message));
    // Code 2 with message "gone" gives Os { code: 2, message: "gone" }, which diagnostic() wraps
    // as Io(...).
    e.detail_diagnostic_ = "Os { code: " + std::to_string(os_code) + ", message: " + quote_text(e.detail_) + " }";
    return e;
}

AppError AppError::from_errno(int err) { return io(std::strerror(err), err); }

AppError AppError::database(std::string message, int code, int extended_code) {
    AppError e(Kind::Database, std::move(message));
    e.detail_diagnostic_ = "SqliteFailure { code: " + std::to_string(code) +
                           ", extended_code: " + std::to_string(extended_code) +
                           ", message: " + quote_text(e.detail_) + " }";
    return e;
}

AppError AppError::database_no_rows() {
    AppError e(Kind::Database, "Query returned no rows");
    e.detail_diagnostic_ = "QueryReturnedNoRows";
    return e;
}

AppError AppError::hash_chain_broken(std::int64_t id) {
    AppError e(Kind::HashChainBroken, std::to_string(id));
    e.entry_id_ = id;
    // The id stands unquoted here: entry 7 gives HashChainBroken(7).
    e.detail_diagnostic_ = e.detail_;
    return e;
}

std::string AppError::diagnostic() const {
    return std::string(app_error_kind_name(kind_)) + "(" + detail_diagnostic_ + ")";
}

std::string app_error_display(const AppError& e) { return e.display(); }

nlohmann::ordered_json app_error_to_value(const AppError& e) { return e.display(); }

}  // namespace kestrin
