#pragma once
// Declarations (attestations): a person's signed statement about one log entry, kept as a row of
// `attestations` and, in the same transaction, as a chained log entry of type `attestation`.
//
// The signed text binds the linked entry id, the kind, the reason, the signer's public key, the
// time and the linked entry's chain hash, one line each, every line ended by "\n".
//
// Functions that take an AuditDb expect the caller to hold the database lock; those that take
// a SharedDb take it themselves, for as short a time as they can. Failures are AppError.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/db/entries.hpp"
#include "base/json.hpp"
#include "crypto/identity/signing_keys.hpp"

namespace kestrin {

class SharedDb;

enum class AttestationKind { Confirm, CorrectToAi, CorrectToAuthentic, Annotate };

// "confirm", "correctToAi", "correctToAuthentic", "annotate".
const char* attestation_kind_name(AttestationKind k);
// "confirm", "correct_to_ai", "correct_to_authentic", "annotate".
const char* attestation_kind_db_name(AttestationKind k);
// The command name, its capitalised form and, for the corrections, the database name; exact
// and case-sensitive. nullopt for anything else.
std::optional<AttestationKind> parse_attestation_kind(std::string_view text);

// The reason rules: an annotation needs a reason that is not blank (Unicode white space only),
// and any reason has at most 500 characters (scalar values, as passed). The error text, or
// nullopt when the reason is acceptable.
std::optional<std::string> validate_attestation(AttestationKind kind, const std::optional<std::string>& reason);

struct Attestation {
    std::int64_t id = 0;
    std::int64_t linked_entry_id = 0;
    AttestationKind kind = AttestationKind::Confirm;
    std::optional<std::string> reason;
    std::string signer_public_key_hex;
    std::string signature_hex;
    std::int64_t created_at = 0;
};

// {"id", "linkedEntryId", "kind", "reason", "signerPublicKeyHex", "signatureHex", "createdAt"}
Json attestation_to_json(const Attestation& a);
Json attestations_to_json(const std::vector<Attestation>& list);

// The canonical signed text.
std::string attestation_payload(std::int64_t linked_entry_id, AttestationKind kind,
                                const std::optional<std::string>& reason, std::string_view signer_public_key_hex,
                                std::int64_t created_at, std::string_view entry_chain_hash);

// Signs the canonical text with sign_message; its IdentityError passes through unaltered.
std::string sign_attestation(std::string_view secret_key_hex, std::int64_t linked_entry_id, AttestationKind kind,
                             const std::optional<std::string>& reason, std::string_view signer_public_key_hex,
                             std::int64_t created_at, std::string_view entry_chain_hash);

// Stores the row and its chained log entry in one transaction; on failure neither stays.
Attestation record_attestation(AuditDb& db, std::int64_t linked_entry_id, const std::string& entry_chain_hash,
                               const std::string& entry_file_name, AttestationKind kind,
                               const std::optional<std::string>& reason, const std::string& signer_public_key_hex,
                               const std::string& signature_hex, std::int64_t created_at);

// The entry's attestations, oldest first (by time, then id: the last one is the latest);
// unreadable rows, an unknown kind among them, are left out, and a failure while reading ends
// the list there. Empty when there are none.
std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id);
// The same list, but complete or an error: a failure while reading is thrown (Database) rather
// than ending the list, since a shortened list could name an older declaration as the latest.
std::vector<Attestation> complete_attestations_for_entry(AuditDb& db, std::int64_t entry_id);
// The latest of a list: the greatest created-at, the last listed among equals; nullptr when empty.
const Attestation* latest_attestation(const std::vector<Attestation>& list);
// Every attestation, by linked entry id and then by time.
std::vector<Attestation> list_attestations(AuditDb& db);
// Internal "attestation <id> not found: <detail>" when there is no readable row, Internal
// "unknown attestation kind: <text>" when the stored kind is not recognised.
Attestation get_attestation(AuditDb& db, std::int64_t id);

// What create_attestation does where its two callers differ. The command refuses an entry
// without analysis; the guided flow declares such an entry too (its analysis may have failed),
// and each names a missing identity in its own words.
struct AttestationRules {
    bool require_analysis = true;
    std::string_view missing_identity = kNoIdentityCreateFirst;
};
inline constexpr AttestationRules kCommandAttestationRules{};
inline constexpr AttestationRules kGuidedFlowAttestationRules{
    false, "no cryptographic identity \xe2\x80\x94 generate one first"};

// A declaration just signed and stored, with the linked entry as it was read for signing.
struct CreatedAttestation {
    Attestation attestation;
    AuditEntry linked_entry;
};

// Signs and stores a declaration about an entry with the current identity. In this order:
// an unknown kind text is Internal "unknown attestation kind: <text>"; a refused reason is
// Internal with validate_attestation's text; a missing identity is Internal with the rules'
// text, an unreadable one Internal with the identity error's text; a missing entry is
// get_entry's error; an entry without analysis (when the rules ask for one) is Internal
// "cannot attest an entry with no analysis result". The identity and the entry are read under
// the lock, the text is signed without it, and the row and its log entry are written under it
// again; every failure leaves the database as it was.
CreatedAttestation create_attestation(SharedDb& db, std::int64_t entry_id, std::string_view kind_text,
                                      const std::optional<std::string>& reason,
                                      const AttestationRules& rules = kCommandAttestationRules);
CreatedAttestation create_attestation(SharedDb& db, std::int64_t entry_id, AttestationKind kind,
                                      const std::optional<std::string>& reason,
                                      const AttestationRules& rules = kCommandAttestationRules);

// Whether the stored declaration still checks: its signature over the text rebuilt from the row
// and the linked entry's current chain hash, made by the current identity's key (any key when
// there is no identity). Malformed stored hex is an Internal error with the identity error text.
bool verify_attestation(SharedDb& db, std::int64_t attestation_id);

}  // namespace kestrin
