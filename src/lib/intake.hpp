#pragma once
// Recording a file on disk as an entry of the evidence log.

#include <string>

#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"

namespace kestrin {

// The "invalid file type" detail for an extension (nullopt or empty: "Unknown").
std::string unsupported_type_text(const std::optional<std::string>& extension);

// The scan_file body: allow preview, check, hash without the lock, insert under it.
AuditEntry scan_file(AppState& state, const std::string& file_path);

}  // namespace kestrin
