#pragma once
// The application error: one variant per failure kind, each with a display text that
// is also the error string sent to the front end.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrin {

// Outside input (a path, a server's reply, a name a caller gave) as an error text shows it:
// whole up to kEchoMaxChars characters, else its first kEchoMaxChars and "…". A character is a
// well-formed UTF-8 sequence or one byte of a malformed one; no sequence is cut apart.
inline constexpr std::size_t kEchoMaxChars = 300;
std::string echo_untrusted(std::string_view text);

class AppError : public std::exception {
public:
    enum class Kind {
        Io,
        Database,
        FileNotFound,
        InvalidFileType,
        HashChainBroken,
        Watcher,
        ModelNotFound,
        AnalysisFailed,
        Network,
        Internal,
    };

    // Io and Database keep the lower error's text and its diagnostic form.
    static AppError io(std::string message, int os_code);
    static AppError database(std::string message, int code, int extended_code);
    // A single-row query that found nothing.
    static AppError database_no_rows();
    // The path is shown as echo_untrusted gives it.
    static AppError file_not_found(std::string_view path) { return {Kind::FileNotFound, echo_untrusted(path)}; }
    static AppError invalid_file_type(std::string detail) { return {Kind::InvalidFileType, std::move(detail)}; }
    static AppError hash_chain_broken(std::int64_t id);
    static AppError watcher(std::string detail) { return {Kind::Watcher, std::move(detail)}; }
    static AppError model_not_found(std::string_view path) { return {Kind::ModelNotFound, echo_untrusted(path)}; }
    static AppError analysis_failed(std::string detail) { return {Kind::AnalysisFailed, std::move(detail)}; }
    static AppError network(std::string detail) { return {Kind::Network, std::move(detail)}; }
    static AppError internal(std::string detail) { return {Kind::Internal, std::move(detail)}; }
    // An Io error from errno.
    static AppError from_errno(int err);

    Kind kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }
    std::int64_t entry_id() const noexcept { return entry_id_; }
    // Prefix and detail, e.g. "file not found: /x.png".
    const std::string& display() const noexcept { return display_; }
    // Variant name and the detail's diagnostic form, e.g. Internal("could not find local data dir").
    std::string diagnostic() const;
    const char* what() const noexcept override { return display_.c_str(); }

private:
    AppError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
    std::string detail_diagnostic_;
    std::int64_t entry_id_ = 0;
    std::string display_;
};

const char* app_error_kind_name(AppError::Kind kind);
const char* app_error_prefix(AppError::Kind kind);

std::string app_error_display(const AppError& e);
nlohmann::ordered_json app_error_to_value(const AppError& e);

}  // namespace kestrin
