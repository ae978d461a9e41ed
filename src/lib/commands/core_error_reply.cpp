/*
 * Wraps an identity error's display text in an Internal AppError, which the template overload in
 * the header throws.
 */
#include "lib/commands/core_error_reply.hpp"

namespace kestrin {

AppError core_error_reply(const IdentityError& e) { return AppError::internal(e.display()); }

}  // namespace kestrin
