/*
 * Decides which verdict counts for a log entry and turns the result into JSON. The calls that take
 * an entry or its id read the attestations under the database lock, then release it and pass them
 * with the model's verdict to effective_verdict. That picks the latest attestation and maps its
 * kind to a verdict. The source it sets tells the JSON writer which of the other fields mean
 * something.
 */
#include "attestations/effective_verdict.hpp"

#include "audit/db/shared_db.hpp"

namespace kestrin {

Json effective_verdict_to_json(const EffectiveVerdict& v) {
    Json j = Json::object();
    // HumanOnly leaves the model's verdict out because v.model is then just the Inconclusive
    // filler, not something a model said.
    switch (v.source) {
        case EffectiveVerdict::Source::Model:
            j["source"] = "model";
            j["verdict"] = verdict_wire_name(v.model);
            break;
        case EffectiveVerdict::Source::Human:
            j["source"] = "human";
            j["model"] = verdict_wire_name(v.model);
            j["human"] = verdict_wire_name(v.human);
            j["attestationId"] = v.attestation_id;
            break;
        case EffectiveVerdict::Source::HumanOnly:
            j["source"] = "humanOnly";
            j["human"] = verdict_wire_name(v.human);
            j["attestationId"] = v.attestation_id;
            break;
    }
    return j;
}

Verdict declared_verdict_of(AttestationKind kind, std::optional<Verdict> model) {
    switch (kind) {
        // Without a model verdict there is nothing to confirm, so the result is Inconclusive.
        case AttestationKind::Confirm: return model.value_or(Verdict::Inconclusive);
        case AttestationKind::CorrectToAi: return Verdict::LikelyAi;
        case AttestationKind::CorrectToAuthentic: return Verdict::LikelyAuthentic;
        // The model's verdict plays no part: an annotation on a LikelyAuthentic entry also gives
        // PartialAi.
        case AttestationKind::Annotate: return Verdict::PartialAi;
    }
    return Verdict::Inconclusive;
}

EffectiveVerdict effective_verdict(std::optional<Verdict> model, const std::vector<Attestation>& attestations) {
    EffectiveVerdict v;
    if (attestations.empty()) {
        v.source = EffectiveVerdict::Source::Model;
        v.model = model.value_or(Verdict::Inconclusive);
        return v;
    }
    // Not null, since the empty list has returned above. Older attestations have no influence on
    // the result.
    const Attestation* latest = latest_attestation(attestations);
    v.source = model ? EffectiveVerdict::Source::Human : EffectiveVerdict::Source::HumanOnly;
    v.model = model.value_or(Verdict::Inconclusive);
    v.human = declared_verdict_of(latest->kind, model);
    v.attestation_id = latest->id;
    return v;
}

EffectiveVerdict effective_verdict_for_entry(SharedDb& shared, std::int64_t entry_id) {
    AuditEntry entry;
    std::vector<Attestation> list;
    shared.with([&](AuditDb& db) {
        entry = get_entry(db, entry_id);
        list = attestations_for_entry(db, entry_id);
    });
    if (!entry.analysis) throw AppError::internal("entry has no analysis result");
    return effective_verdict(entry.analysis->verdict, list);
}

EffectiveVerdict effective_verdict_for_entry(SharedDb& shared, const AuditEntry& entry) {
    // Unlike the overload by id, this one accepts an entry without analysis, which leads to Model
    // with Inconclusive or to HumanOnly.
    auto list = shared.with([&](AuditDb& db) { return attestations_for_entry(db, entry.id); });
    return effective_verdict(entry.analysis ? std::optional<Verdict>(entry.analysis->verdict) : std::nullopt, list);
}

}  // namespace kestrin
