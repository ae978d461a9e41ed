/*
 * Gives the process one shared source for the signing identity, its certificate and its
 * attestations. identity_source creates the database-backed default on first use, and
 * set_identity_source swaps in another under the same mutex. The default forwards to the identity
 * functions; its certificate calls go through three helpers picked at compile time, depending on
 * whether the certificate header exists.
 */
#include "stamping/pipeline/identity_source.hpp"

#include <mutex>

#include "crypto/identity/identity.hpp"
#if __has_include("crypto/certificate/certificate.hpp")
#include "crypto/certificate/certificate.hpp"
#endif
#include "lib/app_error.hpp"

namespace kestrin::stamping {

namespace {

// The certificate store of the identity row. The certificate module replaces this reader when
// it is part of the build.
#if __has_include("crypto/certificate/certificate.hpp")
bool stored_has_certificate(AuditDb& db) { return kestrin::has_certificate(db); }
void stored_create_certificate(AuditDb& db) { kestrin::create_certificate(db); }
std::string stored_certificate_pem(AuditDb& db) { return kestrin::load_certificate_pem(db); }
#else
bool stored_has_certificate(AuditDb& db) {
    try {
        Statement st = db.prepare("SELECT COUNT(*) FROM crypto_identity WHERE id = 1 AND certificate_pem IS NOT NULL");
        // A missing row and a null column both count as 0 and mean no certificate. A database
        // failure is thrown instead, so it is not mistaken for that answer.
        return st.step() && st.column_int64(0) > 0;
    } catch (const AppError& e) {
        throw IdentityError::database(e);
    }
}
void stored_create_certificate(AuditDb&) {
    throw IdentityError::certificate_generation("no certificate generator is installed");
}
std::string stored_certificate_pem(AuditDb& db) {
    try {
        Statement st = db.prepare("SELECT certificate_pem FROM crypto_identity WHERE id = 1");
        if (st.step())
            if (auto pem = st.column_text(0)) return *pem;
    } catch (const AppError&) {
    }
    // A missing row, a null column and a database failure all end here with the same error.
    throw IdentityError::no_certificate();
}
#endif

// The signing identity of this installation, its stored certificate and its declarations.
class StoredIdentity : public IdentitySource {
public:
    // The kestrin:: prefix is required: inside the class the bare name finds this member, which
    // would then call itself.
    bool has_identity(AuditDb& db) override { return kestrin::has_identity(db); }
    bool has_certificate(AuditDb& db) override { return stored_has_certificate(db); }
    void create_certificate(AuditDb& db) override { stored_create_certificate(db); }
    std::string load_secret_key_hex(AuditDb& db) override { return kestrin::load_secret_key_hex(db).str(); }
    std::string load_certificate_pem(AuditDb& db) override { return stored_certificate_pem(db); }
    // Oldest first; a database failure is a Database AppError.
    std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) override {
        return complete_attestations_for_entry(db, entry_id);
    }
};

std::mutex g_mutex;
std::shared_ptr<IdentitySource> g_source;

}  // namespace

// Returns its own shared_ptr, so a source in use stays alive even if another thread replaces it.
std::shared_ptr<IdentitySource> identity_source() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_source) g_source = std::make_shared<StoredIdentity>();
    return g_source;
}

void set_identity_source(std::shared_ptr<IdentitySource> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Setting null brings back the default at the next identity_source call. The old source may be
    // destroyed here with the mutex held, so its destructor must not call either function.
    g_source = std::move(source);
}

}  // namespace kestrin::stamping
