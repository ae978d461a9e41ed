#pragma once
// The self-assessment log entry.

#include <string>

#include "audit/db/entries.hpp"

namespace kestrin {

// The compact assessment JSON text; answers that are not one JSON value become null.
std::string build_assessment_json(const std::string& answers_json, const std::string& assessment_text);
// Writes the assessment entry with the chained insert. The caller holds the database lock.
AuditEntry record_assessment(AuditDb& db, const std::string& assessment_json);

}  // namespace kestrin
