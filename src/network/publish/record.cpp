/*
 * Turns one analysis result into a signed record and that record into the JSON body for the
 * service. Building goes in a fixed order: verdict names, record id, check of the free texts,
 * payload, signature, and last the plain copies of the inputs. The functions share no state; the
 * finished record carries what the body needs. The signature covers the joined payload and not the
 * JSON, so a change to the field order or to a verdict name changes what is signed, while the JSON
 * layout does not.
 */
#include "network/publish/record.hpp"

#include <vector>

#include "base/app_error.hpp"
#include "base/encoding.hpp"
#include "base/json.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"

namespace kestrin {

namespace {

// Without this check, model "a SEP b" with time "c" would join to the same bytes as model "a" with
// time "b SEP c". The error names the field but does not repeat its value.
void refuse_separator(std::string_view field, std::string_view value) {
    if (value.find(kRecordSeparator) != std::string_view::npos)
        throw AppError::internal("cannot sign the record: " + std::string(field) + " holds the separator byte");
}

}  // namespace

const char* record_verdict_name(Verdict v) {
    switch (v) {
        case Verdict::LikelyAi: return "likely_ai";
        case Verdict::LikelyAuthentic: return "likely_authentic";
        case Verdict::Inconclusive: return "inconclusive";
        case Verdict::LeansAi: return "leans_ai";
        case Verdict::LeansAuthentic: return "leans_authentic";
        case Verdict::PartialAi: return "partial_ai";
    }
    return "inconclusive";
}

// The decoded bytes are hashed, not the digits: "ab" and "cd" give the two bytes 0xAB 0xCD, so the
// case of the hex does not change the id.
std::string publish_record_id(std::string_view fingerprint_hex, std::string_view public_key_hex) {
    HexDecoded fp = hex_decode(fingerprint_hex);
    if (!fp.ok()) throw IdentityError::key_operation("invalid content_hash hex");
    const HexDecoded key = hex_decode(public_key_hex);
    if (!key.ok()) throw IdentityError::key_operation("invalid pubkey hex");
    fp.bytes.insert(fp.bytes.end(), key.bytes.begin(), key.bytes.end());
    return sha256_hex(std::string_view(reinterpret_cast<const char*>(fp.bytes.data()), fp.bytes.size()));
}

std::string publish_signing_payload(std::uint32_t version, std::string_view record_id, std::string_view fingerprint,
                                    std::string_view verdict, std::string_view model_verdict, bool attested,
                                    std::string_view kind, std::string_view analysis_model,
                                    std::string_view analyzed_at, std::string_view public_key_hex) {
    // Kept in a named string because fields holds a view of it until the join is done.
    const std::string v = std::to_string(version);
    const std::string_view fields[] = {v,    record_id,      fingerprint, verdict,       model_verdict, attested ? "true" : "false",
                                       kind, analysis_model, analyzed_at, public_key_hex};
    std::string out;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        // An empty field keeps its place: attested false with an empty kind gives "false" and then
        // two separators in a row.
        if (i > 0) out += kRecordSeparator;
        out += fields[i];
    }
    return out;
}

PublishRecord build_publish_record(const std::string& fingerprint, Verdict effective, Verdict analysis, bool attested,
                                   const std::optional<AttestationKind>& kind, const std::string& analysis_model,
                                   const std::string& analyzed_at, std::string_view secret_key_hex,
                                   const std::string& public_key_hex) {
    PublishRecord r;
    r.verdict = record_verdict_name(effective);
    r.model_verdict = record_verdict_name(analysis);
    r.attestation_kind = kind ? attestation_kind_db_name(*kind) : "";
    r.id = publish_record_id(fingerprint, public_key_hex);
    // Hex fields cannot hold the byte; the free texts are checked before anything is signed.
    refuse_separator("analysis_model", analysis_model);
    refuse_separator("analyzed_at", analyzed_at);
    // The literal 1 must stay equal to the default of PublishRecord::v, which the body sends as
    // the version.
    const std::string payload = publish_signing_payload(1, r.id, fingerprint, r.verdict, r.model_verdict, attested,
                                                        r.attestation_kind, analysis_model, analyzed_at, public_key_hex);
    r.signature = sign_message(secret_key_hex, payload);
    r.content_hash = fingerprint;
    r.attested = attested;
    r.analysis_model = analysis_model;
    r.analyzed_at = analyzed_at;
    r.signer_public_key = public_key_hex;
    return r;
}

std::string publish_body(const PublishRecord& r) {
    Json j;
    j["v"] = r.v;
    j["id"] = r.id;
    j["content_hash"] = r.content_hash;
    j["verdict"] = r.verdict;
    j["model_verdict"] = r.model_verdict;
    j["attested"] = r.attested;
    j["attestation_kind"] = r.attestation_kind;
    j["analysis_model"] = r.analysis_model;
    j["analyzed_at"] = r.analyzed_at;
    j["signer_public_key"] = r.signer_public_key;
    j["signature"] = r.signature;
    // The holder is not in the signed payload, so setting it after signing leaves the signature
    // valid.
    if (r.holder_id) j["holder_id"] = *r.holder_id;
    return json::dump(j);
}

}  // namespace kestrin
