#pragma once
// The verdict that counts for a log entry: the model's until someone declares otherwise, then the
// one declared by the latest attestation.

#include <cstdint>
#include <optional>
#include <vector>

#include "attestations/attestation.hpp"
#include "audit/db/records.hpp"
#include "base/json.hpp"

namespace kestrin {

class SharedDb;

struct EffectiveVerdict {
    enum class Source { Model, Human, HumanOnly };
    Source source = Source::Model;
    Verdict model = Verdict::Inconclusive;  // Model and Human
    Verdict human = Verdict::Inconclusive;  // Human and HumanOnly
    std::int64_t attestation_id = 0;        // Human and HumanOnly
};

// {"source": "model", "verdict"}, {"source": "human", "model", "human", "attestationId"} or
// {"source": "humanOnly", "human", "attestationId"}.
Json effective_verdict_to_json(const EffectiveVerdict& v);

// The verdict a declaration of this kind stands for, given the model's.
Verdict declared_verdict_of(AttestationKind kind, std::optional<Verdict> model);

// From the model verdict (nullopt without analysis) and the entry's attestations in the order
// attestations_for_entry gives them; the latest is latest_attestation's (the greatest created-at,
// the last listed among equals).
EffectiveVerdict effective_verdict(std::optional<Verdict> model, const std::vector<Attestation>& attestations);

// The effective verdict of a stored entry, read under the lock: get_entry's error when there is
// no such entry, Internal "entry has no analysis result" when it has no analysis.
EffectiveVerdict effective_verdict_for_entry(SharedDb& db, std::int64_t entry_id);
// The same for an entry already read (for example CreatedAttestation::linked_entry): its
// analysis verdict, none without analysis, and its attestations as stored now. Only those are
// read; a failure to read them is a Database error.
EffectiveVerdict effective_verdict_for_entry(SharedDb& db, const AuditEntry& entry);

}  // namespace kestrin
