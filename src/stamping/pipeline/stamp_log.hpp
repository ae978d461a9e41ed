#pragma once
// The stamp log entry and the stamp commands.

#include <cstdint>
#include <string>

#include "audit/db/entries.hpp"
#include "stamping/pipeline/pipeline.hpp"

namespace kestrin {

class CommandTable;

// Compact JSON with manifestId, embeddedAssertions, signatureAlgorithm.
std::string manifest_summary_json(const ManifestSummary& summary);
Json manifest_summary_to_json(const ManifestSummary& summary);

// Appends the chained "Stamped: " entry linked to the stamped entry (caller holds the lock).
AuditEntry record_stamp(AuditDb& db, std::int64_t entry_id, const std::string& entry_file_name,
                        const std::string& copy_path, const std::string& summary_json);

void register_stamping_commands(CommandTable& table);

}  // namespace kestrin
