// Bodies of the declaration and effective-verdict commands.

#include "attestations/attestation.hpp"
#include "attestations/effective_verdict.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

void register_attestation_commands(CommandTable& t) {
    t.bind("create_attestation", [](const CommandContext& c, const Json& a) {
        // Only the attestation member of the result goes into the reply. The SharedDb itself is
        // passed, so this body takes no lock around the call.
        return attestation_to_json(create_attestation(*c.state->db, arg_integer(a, "entryId"), arg_text(a, "kind"),
                                                      arg_optional_text(a, "reason"))
                                       .attestation);
    });
    t.bind("get_attestations_for_entry", [](const CommandContext& c, const Json& a) {
        const std::int64_t id = arg_integer(a, "entryId");
        // The query runs under the lock; the conversion to JSON works on the returned list after
        // with() has ended.
        return attestations_to_json(c.state->db->with([&](AuditDb& db) { return attestations_for_entry(db, id); }));
    });
    t.bind("get_all_attestations", [](const CommandContext& c, const Json&) {
        return attestations_to_json(c.state->db->with([](AuditDb& db) { return list_attestations(db); }));
    });
    t.bind("verify_attestation", [](const CommandContext& c, const Json& a) {
        // The result is the reply value itself, so whatever verify_attestation returns without
        // throwing counts as a successful command.
        return Json(verify_attestation(*c.state->db, arg_integer(a, "attestationId")));
    });
    t.bind("get_effective_verdict", [](const CommandContext& c, const Json& a) {
        // Like create_attestation, this receives the SharedDb rather than an AuditDb taken under a
        // lock here.
        return effective_verdict_to_json(effective_verdict_for_entry(*c.state->db, arg_integer(a, "entryId")));
    });
}

}  // namespace kestrin
