#pragma once
// The verification record of one log entry: its values, the signed byte form (fields joined by
// the record separator 0x1E), the record id and the JSON body sent to the service.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "attestations/attestation.hpp"
#include "audit/db/records.hpp"

namespace kestrin {

inline constexpr char kRecordSeparator = '\x1e';

struct PublishRecord {
    std::uint32_t v = 1;
    std::string id;
    std::string content_hash;
    std::string verdict;
    std::string model_verdict;
    bool attested = false;
    std::string attestation_kind;  // stored kind name; empty without a declaration
    std::string analysis_model;
    std::string analyzed_at;
    std::string signer_public_key;
    std::string signature;
    std::optional<std::string> holder_id;
};

// "likely_ai", "likely_authentic", "inconclusive", "leans_ai", "leans_authentic", "partial_ai".
const char* record_verdict_name(Verdict v);

// SHA-256 over the fingerprint bytes followed by the key bytes, as lower-case hex. Hex of
// either case with an even number of digits; IdentityError KeyOperation otherwise.
std::string publish_record_id(std::string_view fingerprint_hex, std::string_view public_key_hex);

// The ten fields joined by 0x1E; cannot fail.
std::string publish_signing_payload(std::uint32_t version, std::string_view record_id, std::string_view fingerprint,
                                    std::string_view verdict, std::string_view model_verdict, bool attested,
                                    std::string_view kind, std::string_view analysis_model,
                                    std::string_view analyzed_at, std::string_view public_key_hex);

// Builds and signs a record with no holder. IdentityError for unusable hex or keys (checked in
// the order fingerprint, public key, secret key); AppError Internal when a text field holds
// the separator byte, so that no two different records can share one signed form.
PublishRecord build_publish_record(const std::string& fingerprint, Verdict effective, Verdict analysis, bool attested,
                                   const std::optional<AttestationKind>& kind, const std::string& analysis_model,
                                   const std::string& analyzed_at, std::string_view secret_key_hex,
                                   const std::string& public_key_hex);

// Compact JSON, keys in field order, holder_id last and only when present.
std::string publish_body(const PublishRecord& record);

}  // namespace kestrin
