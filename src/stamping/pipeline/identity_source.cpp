#include "stamping/pipeline/identity_source.hpp"

#include <mutex>

#include "crypto/identity/identity.hpp"
#if __has_include("crypto/certificate/certificate.hpp")
#include "crypto/certificate/certificate.hpp"
#endif
#include "lib/app_error.hpp"

namespace kestrin::stamping {

const char* attestation_kind_db_name(AttestationKind k) {
    switch (k) {
        case AttestationKind::Confirm: return "confirm";
        case AttestationKind::CorrectToAi: return "correct_to_ai";
        case AttestationKind::CorrectToAuthentic: return "correct_to_authentic";
        case AttestationKind::Annotate: return "annotate";
    }
    return "confirm";
}

const Attestation* latest_attestation(const std::vector<Attestation>& list) {
    const Attestation* best = nullptr;
    for (const auto& a : list)
        if (!best || a.created_at >= best->created_at) best = &a;
    return best;
}

std::optional<Verdict> declared_verdict(std::optional<Verdict> model, const std::vector<Attestation>& list) {
    const Attestation* a = latest_attestation(list);
    if (!a) return std::nullopt;
    switch (a->kind) {
        case AttestationKind::Confirm: return model.value_or(Verdict::Inconclusive);
        case AttestationKind::CorrectToAi: return Verdict::LikelyAi;
        case AttestationKind::CorrectToAuthentic: return Verdict::LikelyAuthentic;
        case AttestationKind::Annotate: return Verdict::PartialAi;
    }
    return std::nullopt;
}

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
    throw IdentityError::no_certificate();
}
#endif

AttestationKind kind_from_db_name(const std::string& kind) {
    if (kind == "confirm") return AttestationKind::Confirm;
    if (kind == "correct_to_ai") return AttestationKind::CorrectToAi;
    if (kind == "correct_to_authentic") return AttestationKind::CorrectToAuthentic;
    if (kind == "annotate") return AttestationKind::Annotate;
    throw AppError::internal("unknown attestation kind: " + kind);
}

// The signing identity of this installation, its stored certificate and its declarations.
class StoredIdentity : public IdentitySource {
public:
    bool has_identity(AuditDb& db) override { return kestrin::has_identity(db); }
    bool has_certificate(AuditDb& db) override { return stored_has_certificate(db); }
    void create_certificate(AuditDb& db) override { stored_create_certificate(db); }
    std::string load_secret_key_hex(AuditDb& db) override { return kestrin::load_secret_key_hex(db).str(); }
    std::string load_certificate_pem(AuditDb& db) override { return stored_certificate_pem(db); }
    // Oldest first; a database failure is a Database AppError.
    std::vector<Attestation> attestations_for_entry(AuditDb& db, std::int64_t entry_id) override {
        std::vector<Attestation> out;
        Statement st = db.prepare(
            "SELECT id, linked_entry_id, kind, reason, signer_public_key_hex, signature_hex, created_at "
            "FROM attestations WHERE linked_entry_id = ?1 ORDER BY created_at ASC, id ASC");
        st.bind(1, entry_id);
        while (st.step()) {
            Attestation a;
            a.id = st.column_int64(0);
            a.linked_entry_id = st.column_int64(1);
            a.kind = kind_from_db_name(st.column_text(2).value_or(""));
            a.reason = st.column_text(3);
            a.signer_public_key_hex = st.column_text(4).value_or("");
            a.signature_hex = st.column_text(5).value_or("");
            a.created_at = st.column_int64(6);
            out.push_back(std::move(a));
        }
        return out;
    }
};

std::mutex g_mutex;
std::shared_ptr<IdentitySource> g_source;

}  // namespace

std::shared_ptr<IdentitySource> identity_source() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_source) g_source = std::make_shared<StoredIdentity>();
    return g_source;
}

void set_identity_source(std::shared_ptr<IdentitySource> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_source = std::move(source);
}

}  // namespace kestrin::stamping
