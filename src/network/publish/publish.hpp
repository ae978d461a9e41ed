#pragma once
// Publishing the verification record of one log entry, and the entries published so far.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/records.hpp"
#include "base/json.hpp"
#include "network/publish/record.hpp"
#include "network/service.hpp"

namespace kestrin {

class AuditDb;
class SharedDb;

// The holder of every record when no valid claimed handle is stored.
inline constexpr const char* kNeutralHolder = "Kestrin Lumet user";

// The values a record is built from, derived from the entry and its declarations.
struct RecordInputs {
    std::string fingerprint;
    Verdict effective = Verdict::Inconclusive;
    Verdict analysis = Verdict::Inconclusive;
    bool attested = false;
    std::optional<AttestationKind> kind;
    std::string analysis_model;
    std::string analyzed_at;
};

// Loads and derives the inputs; AppError for a missing entry, and Internal when the entry's
// stored time cannot be read. The caller holds the database lock.
RecordInputs record_inputs(AuditDb& db, std::int64_t entry_id);

// The claimed handle when one is stored and valid, else the neutral text.
std::string record_holder(AuditDb& db);

// Builds, signs and sends the record; writes the published marker (a failure to write it is
// printed on standard error and ignored) and gives the PublishResult {id, url, stored}.
Json publish_entry(SharedDb& db, std::int64_t entry_id, const network::ServiceConfig& service);

}  // namespace kestrin
