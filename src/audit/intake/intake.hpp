#pragma once
// Recording a file on disk as an entry of the evidence log.

#include <string>

#include "audit/db/entries.hpp"
#include "audit/db/shared_db.hpp"

namespace kestrin {

// The "invalid file type" detail for an extension (nullopt or empty: "Unknown").
std::string unsupported_type_text(const std::optional<std::string>& extension);

// The path as it is checked, hashed and stored: made absolute against the working folder and
// lexically normal ("." and ".." components and repeated separators resolved as text). An
// empty path stays empty.
std::string intake_path(const std::string& file_path);

// Checks a regular file of a supported kind at intake_path(file_path), hashes it without the
// lock and appends its `recorded` entry under the lock. FileNotFound, InvalidFileType, Io or
// Database on failure.
AuditEntry record_file(SharedDb& db, const std::string& file_path);

}  // namespace kestrin
