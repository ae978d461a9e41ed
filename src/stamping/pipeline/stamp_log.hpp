#pragma once
// The stamp log entry and the stamp commands.

#include <cstdint>
#include <string>

#include "audit/db/entries.hpp"
#include "stamping/pipeline/pipeline.hpp"

namespace kestrin {


// Compact JSON with manifestId, embeddedAssertions, signatureAlgorithm.
std::string manifest_summary_json(const ManifestSummary& summary);
Json manifest_summary_to_json(const ManifestSummary& summary);

// Appends the chained "Stamped: " entry linked to the stamped entry (caller holds the lock).
AuditEntry record_stamp(AuditDb& db, std::int64_t entry_id, const std::string& entry_file_name,
                        const std::string& copy_path, const std::string& summary_json);

class SharedDb;

// The steps a stamp takes, for the stamp command and the guided flow. Each takes the database
// lock only for its own database work.
//
// 1. The entry, the signing material, the entry's declarations (AppError on failure) and the
//    signer's name: the claimed handle when it is valid, else the neutral name.
StampRequest prepare_stamp(SharedDb& db, std::int64_t entry_id);
// 2. run_stamp_pipeline(request), with no lock held (StampError on failure).
// 3. Logs the stamp: the summary's JSON text ("serialize manifest: " Internal on failure) and
//    the stamp entry under the lock. When either fails the copy is deleted, so that no stamped
//    copy exists without its log entry, and the error is rethrown.
struct RecordedStamp {
    AuditEntry log_entry;      // the new stamp entry (without analysis)
    std::string output_path;   // the copy's path as text (invalid UTF-8 replaced)
    std::string summary_json;  // manifest_summary_json of the outcome
};
RecordedStamp record_stamp_outcome(SharedDb& db, const AuditEntry& entry, const StampOutcome& outcome);

}  // namespace kestrin
