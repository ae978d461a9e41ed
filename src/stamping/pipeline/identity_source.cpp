#include "stamping/pipeline/identity_source.hpp"

#include <mutex>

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

class NoIdentity : public IdentitySource {
public:
    bool has_identity(AuditDb&) override { return false; }
    bool has_certificate(AuditDb&) override { return false; }
    void create_certificate(AuditDb&) override { throw std::runtime_error("no cryptographic identity found"); }
    std::string load_secret_key_hex(AuditDb&) override { throw std::runtime_error("no cryptographic identity found"); }
    std::string load_certificate_pem(AuditDb&) override {
        throw std::runtime_error("no certificate found \u2014 generate one first");
    }
    std::vector<Attestation> attestations_for_entry(AuditDb&, std::int64_t) override { return {}; }
};

std::mutex g_mutex;
std::shared_ptr<IdentitySource> g_source;

}  // namespace

std::shared_ptr<IdentitySource> identity_source() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_source) g_source = std::make_shared<NoIdentity>();
    return g_source;
}

void set_identity_source(std::shared_ptr<IdentitySource> source) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_source = std::move(source);
}

}  // namespace kestrin::stamping
