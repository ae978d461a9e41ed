/*
 * Publishes the record of one log entry. publish_entry derives the record's values from the entry
 * and its declarations, builds the record with the signing keys and adds the holder, all under one
 * hold of the database lock. The lock is released before the request is sent, then taken again to
 * mark the entry as published. Failures up to the checked reply are thrown.
 */
#include "network/publish/publish.hpp"

#include <cstdio>

#include "attestations/effective_verdict.hpp"
#include "audit/db/entries.hpp"
#include "audit/db/settings.hpp"
#include "audit/db/shared_db.hpp"
#include "crypto/identity/signing_keys.hpp"
#include "network/handle/handle.hpp"

namespace kestrin {

RecordInputs record_inputs(AuditDb& db, std::int64_t entry_id) {
    const AuditEntry entry = get_entry(db, entry_id);
    const auto declarations = attestations_for_entry(db, entry_id);

    // An unreadable stored time is refused, never replaced by another.
    std::optional<std::string> analyzed_at;
    if (entry.timestamp_read) analyzed_at = utc_seconds_text(entry.timestamp.seconds);
    if (!analyzed_at)
        throw AppError::internal("cannot publish entry " + std::to_string(entry_id) +
                                 ": its recorded time cannot be read");

    RecordInputs in;
    in.fingerprint = entry.sha256;
    // An entry without an analysis is published as Inconclusive with the model "unknown".
    in.analysis = entry.analysis ? entry.analysis->verdict : Verdict::Inconclusive;
    in.analysis_model = entry.analysis ? entry.analysis->model_name : "unknown";
    in.analyzed_at = *analyzed_at;
    in.attested = !declarations.empty();
    const Attestation* latest = latest_attestation(declarations);
    if (latest != nullptr) in.kind = latest->kind;
    // The latest declaration decides the effective verdict, while the analysis verdict is kept
    // beside it. Without a declaration the two are equal and kind stays empty.
    in.effective = latest != nullptr ? declared_verdict_of(latest->kind, in.analysis) : in.analysis;
    return in;
}

std::string record_holder(AuditDb& db) {
    try {
        auto handle = get_setting(db, "claimed_handle");
        // validate_handle gives nullopt for an acceptable name, hence the negation. A stored
        // handle that breaks a rule falls through to the neutral holder.
        if (handle && !validate_handle(*handle)) return *handle;
    } catch (const AppError&) {
        // The holder is a display name only; without a readable handle the neutral one serves.
    }
    return kNeutralHolder;
}

Json publish_entry(SharedDb& db, std::int64_t entry_id, const network::ServiceConfig& service) {
    // The entry, its declarations, the keys and the holder are read under the same hold, so no
    // change made through the shared database can fall between them.
    PublishRecord record = db.with([&](AuditDb& d) {
        const RecordInputs in = record_inputs(d, entry_id);
        const SigningKeys keys = load_signing_keys(d, std::nullopt);
        PublishRecord r = core_error_reply([&] {
            return build_publish_record(in.fingerprint, in.effective, in.analysis, in.attested, in.kind,
                                        in.analysis_model, in.analyzed_at, keys.secret_key_hex.view(),
                                        keys.public_key_hex);
        });
        // Set after build_publish_record has returned, so the holder takes no part in that call,
        // which is the one given the secret key.
        r.holder_id = record_holder(d);
        return r;
    });

    std::string body;
    try {
        body = publish_body(record);
    } catch (const std::exception& e) {
        throw AppError::internal(std::string("serialization failed: ") + e.what());
    }

    auto reply = network::post_json(service, "/publish", body);
    const int status = reply->status();
    // These two statuses have fixed messages and are settled without reading the body.
    if (status == 429) throw network::too_many_requests();
    if (status == 422) throw AppError::network("The verification network rejected this record \xe2\x80\x94 signature invalid.");
    std::string why;
    const std::optional<std::string> text = network::read_reply_text(*reply, why);
    if (status < 200 || status > 299) throw network::network_returned(status, text.value_or(""));
    Json result = network::success_fields(
        text, why,
        {{"id", network::FieldType::Text}, {"url", network::FieldType::Text}, {"stored", network::FieldType::Boolean}});

    try {
        // By now the service has accepted the record, so throwing here would report a finished
        // publication as failed.
        db.with([&](AuditDb& d) { mark_published(d, entry_id, result["id"].get<std::string>()); });
    } catch (const AppError& e) {
        std::fprintf(stderr, "publish: could not remember entry %lld as published: %s\n",
                     static_cast<long long>(entry_id), e.display().c_str());
    }
    return result;
}

}  // namespace kestrin
