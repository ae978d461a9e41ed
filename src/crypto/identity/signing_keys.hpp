#pragma once
// Identity errors as they reach the front end through commands other than the identity ones:
// an Internal application error whose detail is the identity error's display text.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/app_error.hpp"
#include "base/secret.hpp"
#include "crypto/identity/identity_error.hpp"

namespace kestrin {

class AuditDb;

AppError core_error_reply(const IdentityError& e);

// Runs an identity operation (loading a key, signing) and gives its result; an IdentityError
// is rethrown as core_error_reply(e).
template <typename F, typename = std::enable_if_t<std::is_invocable_v<F&>>>
auto core_error_reply(F&& operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const IdentityError& e) {
        throw core_error_reply(e);
    }
}

inline constexpr std::string_view kNoIdentityCreateFirst = "no cryptographic identity \xe2\x80\x94 create one first";

struct SigningKeys {
    std::string public_key_hex;
    SecretString secret_key_hex;
};

// The identity's key pair for a command that signs; the caller holds the database lock. With
// missing_identity an absent identity is Internal with that text; without it, loading fails as
// core_error_reply(NoIdentity).
SigningKeys load_signing_keys(AuditDb& db, std::optional<std::string_view> missing_identity);

}  // namespace kestrin
