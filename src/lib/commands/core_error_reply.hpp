#pragma once
// Identity errors as they reach the front end through commands other than the identity ones:
// an Internal application error whose detail is the identity error's display text.

#include <type_traits>

#include "crypto/identity/identity_error.hpp"
#include "lib/app_error.hpp"

namespace kestrin {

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

}  // namespace kestrin
