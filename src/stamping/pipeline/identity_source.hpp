#pragma once
// What stamping reads from the signing identity and the declarations: by default the stored
// identity of this installation; tests may install another source.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audit/attestations/attestation.hpp"
#include "audit/db/database.hpp"

namespace kestrin::stamping {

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

// The entry's declarations, oldest first, from the installed source (caller holds the lock);
// the stored source reads them with complete_attestations_for_entry.
inline std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) {
    return identity_source()->attestations_for_entry(db, entry_id);
}

}  // namespace kestrin::stamping
