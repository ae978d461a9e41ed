#pragma once
// Settings, dismissed cards and published markers. The caller holds the database lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/database.hpp"

namespace kestrin {

std::optional<std::string> get_setting(AuditDb& db, const std::string& key);
void set_setting(AuditDb& db, const std::string& key, const std::string& value);
std::vector<std::string> dismissed_card_ids(AuditDb& db);
void dismiss_card(AuditDb& db, const std::string& card_id);
void mark_published(AuditDb& db, std::int64_t entry_id, const std::string& value);
std::vector<std::int64_t> published_entry_ids(AuditDb& db);

// Parses an optional sign and one or more digits within the signed 64-bit range.
std::optional<std::int64_t> parse_i64_strict(std::string_view text);

}  // namespace kestrin
