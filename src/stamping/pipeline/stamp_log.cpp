#include "stamping/pipeline/stamp_log.hpp"

#include <unistd.h>

#include "audit/hash/hash.hpp"
#include "lib/app_error.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/registry.hpp"
#include "network/publish/publish.hpp"

namespace kestrin {

// A copy and a published record name the same signer.
static_assert(std::string_view(kNeutralSignerName) == kNeutralHolder);

Json manifest_summary_to_json(const ManifestSummary& s) {
    Json j = Json::object();
    j["manifestId"] = s.manifest_id;
    j["embeddedAssertions"] = Json::array();
    for (const auto& a : s.embedded_assertions) j["embeddedAssertions"].push_back(a);
    j["signatureAlgorithm"] = s.signature_algorithm;
    return j;
}

std::string manifest_summary_json(const ManifestSummary& s) { return json::dump(manifest_summary_to_json(s)); }

AuditEntry record_stamp(AuditDb& db, std::int64_t entry_id, const std::string& entry_file_name,
                        const std::string& copy_path, const std::string& summary_json) {
    std::string material;
    auto id = static_cast<std::uint64_t>(entry_id);
    for (int i = 0; i < 8; ++i) material.push_back(static_cast<char>(id >> (8 * i)));
    material += copy_path;
    material += summary_json;
    const std::string sha = sha256_hex(material);

    Json analysis = Json::object();
    analysis["kind"] = "stamp";
    analysis["linked_entry_id"] = entry_id;
    analysis["output_path"] = copy_path;
    auto parsed = json::parse_strict(summary_json);
    analysis["manifest_summary"] = parsed ? *parsed : Json(nullptr);

    Transaction tx(db);
    AuditEntry e = append_chained_entry(tx, "Stamped: " + entry_file_name, copy_path, 0, FileType::Stamp, sha,
                                        EntryStatus::Analyzed, json::dump(analysis));
    tx.commit();
    e.analysis.reset();
    return e;
}

StampRequest prepare_stamp(SharedDb& db, std::int64_t entry_id) {
    StampRequest req;
    req.entry = db.with([&](AuditDb& d) { return get_entry(d, entry_id); });
    req.identity = db.with([&](AuditDb& d) { return load_stamping_identity(d); });
    req.attestations = db.with([&](AuditDb& d) { return complete_attestations_for_entry(d, req.entry.id); });
    req.source_path = req.entry.file_path;
    req.signer_name = db.with([](AuditDb& d) { return record_holder(d); });
    return req;
}

RecordedStamp record_stamp_outcome(SharedDb& db, const AuditEntry& entry, const StampOutcome& outcome) {
    RecordedStamp r;
    try {
        r.output_path = sanitize_utf8(outcome.output_path.string());
        try {
            r.summary_json = manifest_summary_json(outcome.summary);
        } catch (const std::exception& e) {
            throw AppError::internal(std::string("serialize manifest: ") + e.what());
        }
        r.log_entry = db.with([&](AuditDb& d) { return record_stamp(d, entry.id, entry.file_name, r.output_path, r.summary_json); });
    } catch (...) {
        ::unlink(outcome.output_path.c_str());
        throw;
    }
    return r;
}

void register_stamping_commands(CommandTable& t) {
    t.bind("stamp_audit_entry", [](const CommandContext& c, const Json& a) {
        const std::int64_t entry_id = arg_integer(a, "entryId");
        auto& db = *c.state->db;
        StampRequest req = prepare_stamp(db, entry_id);
        StampOutcome outcome;
        try {
            outcome = run_stamp_pipeline(req);
        } catch (const StampError& e) {
            throw AppError::internal("stamping failed: " + e.display());
        }
        const RecordedStamp logged = record_stamp_outcome(db, req.entry, outcome);
        Json reply = Json::object();
        reply["outputPath"] = logged.output_path;
        reply["auditEventId"] = logged.log_entry.id;
        reply["manifestSummary"] = manifest_summary_to_json(outcome.summary);
        return reply;
    });
    t.bind("check_has_stamp", [](const CommandContext& c, const Json& a) {
        const std::int64_t entry_id = arg_integer(a, "entryId");
        return Json(c.state->db->with([&](AuditDb& d) { return count_stamps_for_entry(d, entry_id); }));
    });
}

}  // namespace kestrin
