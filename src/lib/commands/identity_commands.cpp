// Bodies of the signing-identity and certificate commands.

#include "crypto/certificate/certificate.hpp"
#include "crypto/identity/identity.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

namespace {

// Runs f with the database lock held for the whole body; an identity error replies its own text.
template <typename F>
Json with_identity(const CommandContext& c, F&& f) {
    // Only IdentityError is translated. Other exceptions pass through to run_body, which makes its
    // own reply from them.
    try {
        return c.state->db->with([&](AuditDb& db) { return Json(f(db)); });
    } catch (const IdentityError& e) {
        // run_body catches ErrorReply ahead of its other handlers and sends this text with no
        // prefix added.
        throw ErrorReply(e.display());
    }
}

}  // namespace

void register_identity_commands(CommandTable& t) {
    t.bind("identity_exists", [](const CommandContext& c, const Json&) {
        // Each callback returns its own type, here the result of has_identity, and with_identity
        // wraps it in Json.
        return with_identity(c, [](AuditDb& db) { return has_identity(db); });
    });
    t.bind("generate_identity", [](const CommandContext& c, const Json&) {
        // Creation and conversion share one hold of the lock, so no other command can use the
        // database in between.
        return with_identity(c, [](AuditDb& db) { return new_identity_to_json(create_identity(db)); });
    });
    t.bind("get_public_key", [](const CommandContext& c, const Json&) {
        return with_identity(c, [](AuditDb& db) { return load_public_key_hex(db); });
    });
    t.bind("reveal_mnemonic", [](const CommandContext& c, const Json&) {
        return with_identity(c, [](AuditDb& db) { return load_mnemonic(db).str(); });
    });
    t.bind("sign_bytes", [](const CommandContext& c, const Json& a) {
        // The payload is copied out before the lock is taken. An empty array passes the argument
        // check and gives an empty payload.
        const std::vector<unsigned char> payload = arg_bytes(a, "payload");
        // Loading the key and signing happen under the same lock, so the stored key cannot be
        // replaced through the shared database between the two steps.
        return with_identity(c, [&](AuditDb& db) { return sign_message(load_secret_key_hex(db), payload); });
    });
    t.bind("certificate_exists", [](const CommandContext& c, const Json&) {
        return with_identity(c, [](AuditDb& db) { return has_certificate(db); });
    });
    t.bind("generate_certificate", [](const CommandContext& c, const Json&) {
        return with_identity(c, [](AuditDb& db) {
            create_certificate(db);
            // The reply carries no certificate; the front end fetches it with get_certificate_pem.
            return Json(nullptr);
        });
    });
    t.bind("get_certificate_pem", [](const CommandContext& c, const Json&) {
        return with_identity(c, [](AuditDb& db) { return load_certificate_pem(db); });
    });
}

}  // namespace kestrin
