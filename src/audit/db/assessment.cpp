/*
 * Builds the JSON text of a self-assessment and appends it to the evidence log as a chained entry.
 */
#include "audit/db/assessment.hpp"
#include "base/sha256.hpp"


namespace kestrin {

std::string build_assessment_json(const std::string& answers_json, const std::string& assessment_text) {
    Json j = Json::object();
    j["kind"] = "assessment";
    auto answers = json::parse_strict(answers_json);
    j["answers"] = answers ? std::move(*answers) : Json(nullptr);
    j["assessmentText"] = assessment_text;
    return json::dump(j);
}

// The text is hashed and stored exactly as passed, so the hash can be recomputed from the stored
// text. An exception before commit() rolls the entry back.
AuditEntry record_assessment(AuditDb& db, const std::string& assessment_json) {
    Transaction tx(db);
    AuditEntry e = append_chained_entry(tx, "Compliance Assessment", "", 0, FileType::Assessment,
                                        sha256_hex(assessment_json), EntryStatus::Analyzed, assessment_json);
    tx.commit();
    return e;
}

}  // namespace kestrin
