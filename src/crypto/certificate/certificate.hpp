#pragma once
// The identity's self-signed X.509 certificate (Ed25519), kept as PEM text in the identity row.
// Every function that takes an AuditDb expects the caller to hold the database lock; failures
// are thrown as IdentityError.

#include <cstdint>
#include <string>
#include <string_view>

#include "crypto/identity/identity_error.hpp"

namespace kestrin {

class AuditDb;

inline constexpr std::int64_t kCertificateValidityDays = 7300;

// Whether the identity row holds a certificate; Database on a failed query.
bool has_certificate(AuditDb& db);
// The stored PEM; NoCertificate when there is none or it cannot be read.
std::string load_certificate_pem(AuditDb& db);
// Makes a new certificate for the current identity and stores it in place of any earlier one.
// NoIdentity, CertificateGeneration or Database.
void create_certificate(AuditDb& db);

// The certificate of a secret key, valid from not_before (Unix seconds) for 7300 days, as PEM
// with CR LF line ends. CertificateGeneration on failure.
std::string make_certificate_pem(std::string_view secret_key_hex, std::int64_t not_before);

}  // namespace kestrin
