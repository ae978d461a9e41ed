/*
 * Turns an error kind and its detail into one display text when the error is built, so display()
 * and what() merely return a stored string and can stay noexcept.
 */
#include "crypto/identity/identity_error.hpp"

#include "base/app_error.hpp"

namespace kestrin {

namespace {

std::string display_text(IdentityError::Kind kind, const std::string& detail) {
    using K = IdentityError::Kind;
    // There is no default case, so compiler switch warnings can point out a Kind added without a
    // text. Kinds without a detail ignore the argument.
    switch (kind) {
        case K::NoIdentity: return "no cryptographic identity found";
        case K::IdentityExists: return "cryptographic identity already exists";
        case K::InvalidMnemonic: return "invalid mnemonic: " + detail;
        case K::KeyOperation: return "key operation failed: " + detail;
        case K::CertificateGeneration: return "certificate generation failed: " + detail;
        case K::NoCertificate: return "no certificate found \u2014 generate one first";
        case K::Database: return "database error: " + detail;
    }
    return "key operation failed: " + detail;
}

}  // namespace

// Members are initialised in declaration order, so display_ must stay declared after kind_ and
// detail_, which it reads.
IdentityError::IdentityError(Kind kind, std::string detail)
    : kind_(kind), detail_(std::move(detail)), display_(display_text(kind_, detail_)) {}

IdentityError IdentityError::database(const AppError& e) { return database(e.detail()); }

}  // namespace kestrin
