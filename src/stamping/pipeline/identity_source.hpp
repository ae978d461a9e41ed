#pragma once
// What stamping reads from the signing identity and the declarations: by default the stored
// identity of this installation; tests may install another source.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/records.hpp"
#include "audit/db/database.hpp"

namespace kestrin::stamping {

enum class AttestationKind { Confirm, CorrectToAi, CorrectToAuthentic, Annotate };
const char* attestation_kind_db_name(AttestationKind k);  // "confirm", "correct_to_ai", ...

struct Attestation {
    std::int64_t id = 0;
    std::int64_t linked_entry_id = 0;
    AttestationKind kind = AttestationKind::Confirm;
    std::optional<std::string> reason;
    std::string signer_public_key_hex;
    std::string signature_hex;
    std::int64_t created_at = 0;
};

// The latest declaration: greatest created_at, the later in the list among equals.
const Attestation* latest_attestation(const std::vector<Attestation>& list);
// The declared verdict of the latest declaration (Confirm repeats the model verdict, or
// Inconclusive without one); nullopt without declarations.
std::optional<Verdict> declared_verdict(std::optional<Verdict> model, const std::vector<Attestation>& list);

// Each operation runs with the database lock held by the caller. Failures are thrown as
// exceptions whose text is the identity error's display text.
class IdentitySource {
public:
    virtual ~IdentitySource() = default;
    virtual bool has_identity(AuditDb& db) = 0;
    virtual bool has_certificate(AuditDb& db) = 0;
    virtual void create_certificate(AuditDb& db) = 0;
    virtual std::string load_secret_key_hex(AuditDb& db) = 0;
    virtual std::string load_certificate_pem(AuditDb& db) = 0;
    virtual std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) = 0;
};

std::shared_ptr<IdentitySource> identity_source();
void set_identity_source(std::shared_ptr<IdentitySource> source);

// The entry's declarations, oldest first, from the installed source (caller holds the lock).
inline std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) {
    return identity_source()->attestations_for_entry(db, entry_id);
}

}  // namespace kestrin::stamping
