/*
 * Surrounds a pipeline run with its database work: it gathers the request beforehand and logs the
 * result afterwards. prepare_stamp fills a StampRequest from the entry, the identity and the
 * declarations; once the pipeline has written the copy, record_stamp_outcome turns the summary
 * into JSON and has record_stamp append a linked entry to the chain. The database is locked
 * separately for each piece of work, so it stays free while the media file is being signed.
 */
#include "stamping/pipeline/stamp_log.hpp"

#include "audit/db/shared_db.hpp"
#include "base/app_error.hpp"
#include "base/sha256.hpp"
#include "base/utf8.hpp"
#include "network/publish/publish.hpp"
#include "platform/files.hpp"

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
    // Writes the id as eight bytes, lowest first, so the hash is the same on any machine: 258
    // gives 2, 1 and six zero bytes. The hash covers id, path and summary text, not the copy's
    // content.
    for (int i = 0; i < 8; ++i) material.push_back(static_cast<char>(id >> (8 * i)));
    material += copy_path;
    material += summary_json;
    const std::string sha = sha256_hex(material);

    Json analysis = Json::object();
    analysis["kind"] = "stamp";
    analysis["linked_entry_id"] = entry_id;
    analysis["output_path"] = copy_path;
    // Parsed back so that the summary is nested as an object, not as quoted text; text that
    // doesn't parse is stored as null.
    auto parsed = json::parse_strict(summary_json);
    analysis["manifest_summary"] = parsed ? *parsed : Json(nullptr);

    Transaction tx(db);
    AuditEntry e = append_chained_entry(tx, "Stamped: " + entry_file_name, copy_path, 0, FileType::Stamp, sha,
                                        EntryStatus::Analyzed, json::dump(analysis));
    tx.commit();
    // Cleared only in the returned object, after the commit; the stored entry keeps its analysis.
    e.analysis.reset();
    return e;
}

StampRequest prepare_stamp(SharedDb& db, std::int64_t entry_id) {
    StampRequest req;
    // Must come first, since the declarations are looked up by this entry's id and the source path
    // is taken from it.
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
        // Uses the original path, because the text in r.output_path may have had bytes replaced
        // and would then name another file.
        platform::remove_file(outcome.output_path);
        throw;
    }
    return r;
}

}  // namespace kestrin
