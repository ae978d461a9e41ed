/*
 * Turns a path given by a caller into a log entry. record_file normalises the path, checks the
 * file and its extension, hashes the content and only then takes the database lock to insert the
 * row, so a long hash does not hold up other users of the connection.
 */
#include "audit/intake/intake.hpp"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "audit/hash/hash.hpp"
#include "base/file_names.hpp"
#include "platform/files.hpp"

namespace kestrin {

std::string unsupported_type_text(const std::optional<std::string>& extension) {
    std::string shown = "Unknown";
    if (extension && !extension->empty()) {
        shown = *extension;
        // Only ASCII letters are raised: "pdf" reads "PDF files aren't supported yet."
        for (auto& c : shown)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return shown + " files aren't supported yet. Try image, audio, or video.";
}

std::string intake_path(const std::string& file_path) {
    const std::filesystem::path given(file_path);
    if (given.empty()) return file_path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());
    // For example, "/a/./b/../c.png" becomes "/a/c.png".
    return absolute.lexically_normal().string();
}

AuditEntry record_file(SharedDb& db, const std::string& given_path) {
    const std::string file_path = intake_path(given_path);
    const std::filesystem::path path(file_path);
    auto name = file_name_of(path);
    if (!name) throw AppError::file_not_found(file_path);
    platform::FileStatus st;
    if (const int err = platform::status_of(path, st)) {
        // These codes mean the path cannot be reached as given, so they count as file not found;
        // others stay Io errors.
        if (err == ENOENT || err == ENOTDIR || err == EACCES || err == ELOOP || err == ENAMETOOLONG)
            throw AppError::file_not_found(file_path);
        throw AppError::from_errno(err);
    }
    // Only regular files are taken: a FIFO or a device would block or never end.
    if (!st.regular) throw AppError::file_not_found(file_path);
    const auto size = static_cast<std::int64_t>(st.size);
    const auto ext = extension_of(path);
    const FileType type = file_type_from_extension(ext.value_or(""));
    // Refusing the type before hashing avoids reading a whole file that would not be recorded.
    if (type == FileType::Other) throw AppError::invalid_file_type(unsupported_type_text(ext));
    const std::string sha = hash_file(path);
    return db.with([&](AuditDb& d) { return insert_entry(d, *name, file_path, size, type, sha); });
}

}  // namespace kestrin
