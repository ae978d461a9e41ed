/*
 * Loads the key pair for commands that sign, passing identity calls through core_error_reply so
 * that an IdentityError leaves as an Internal AppError.
 */
#include "crypto/identity/signing_keys.hpp"

#include "crypto/identity/identity.hpp"

namespace kestrin {

AppError core_error_reply(const IdentityError& e) { return AppError::internal(e.display()); }

SigningKeys load_signing_keys(AuditDb& db, std::optional<std::string_view> missing_identity) {
    if (missing_identity) {
        // A callable selects the template overload; an IdentityError selects the function above.
        const bool present = core_error_reply([&] { return has_identity(db); });
        if (!present) throw AppError::internal(std::string(*missing_identity));
    }
    SigningKeys keys;
    core_error_reply([&] {
        keys.public_key_hex = load_public_key_hex(db);
        keys.secret_key_hex = load_secret_key_hex(db);
    });
    return keys;
}

}  // namespace kestrin
