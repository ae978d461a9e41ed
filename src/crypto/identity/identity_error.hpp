#pragma once
// The error of the signing identity and its certificate. Its display text is what the
// identity and certificate commands reply; other commands wrap it (core_error_reply).

#include <exception>
#include <string>

namespace kestrin {

class AppError;

class IdentityError : public std::exception {
public:
    enum class Kind {
        NoIdentity,
        IdentityExists,
        InvalidMnemonic,
        KeyOperation,
        CertificateGeneration,
        NoCertificate,
        Database,
    };

    static IdentityError no_identity() { return {Kind::NoIdentity, {}}; }
    static IdentityError identity_exists() { return {Kind::IdentityExists, {}}; }
    static IdentityError invalid_mnemonic(std::string detail) { return {Kind::InvalidMnemonic, std::move(detail)}; }
    static IdentityError key_operation(std::string detail) { return {Kind::KeyOperation, std::move(detail)}; }
    static IdentityError certificate_generation(std::string detail) {
        return {Kind::CertificateGeneration, std::move(detail)};
    }
    static IdentityError no_certificate() { return {Kind::NoCertificate, {}}; }
    static IdentityError database(std::string detail) { return {Kind::Database, std::move(detail)}; }
    // The database layer's text of an AppError.
    static IdentityError database(const AppError& e);

    Kind kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }
    const std::string& display() const noexcept { return display_; }
    const char* what() const noexcept override { return display_.c_str(); }

private:
    IdentityError(Kind kind, std::string detail);

    Kind kind_;
    std::string detail_;
    std::string display_;
};

}  // namespace kestrin
