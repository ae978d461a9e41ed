#pragma once
// Recording a file on disk as an entry of the evidence log.

#include <string>

#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"

namespace kestrin {

// The "invalid file type" detail for an extension (nullopt or empty: "Unknown").
std::string unsupported_type_text(const std::optional<std::string>& extension);

// Checks a regular file of a supported kind, hashes it without the lock and appends its
// `recorded` entry under the lock. FileNotFound, InvalidFileType, Io or Database on failure.
AuditEntry record_file(AppState& state, const std::string& file_path);

// The scan_file body: allows previews of the path, then record_file.
AuditEntry scan_file(AppState& state, const std::string& file_path);

}  // namespace kestrin
