// Body of the disclosure command.

#include "disclosure/generator/generator.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

void register_disclosure_commands(CommandTable& t) {
    t.bind("generate_disclosures_for_entry", [](const CommandContext& c, const Json& a) {
        // Both arguments are copied out before the lock is taken, and the callback then uses them
        // by reference.
        const std::int64_t entry_id = arg_integer(a, "entryId");
        const std::string language = arg_text(a, "language");
        // Generation and conversion to JSON both run inside the callback, so the database lock is
        // held for the whole of them. Code called from here must not take the same lock again.
        return c.state->db->with(
            [&](AuditDb& db) { return disclosure_set_to_json(generate_disclosures(db, entry_id, language)); });
    });
}

}  // namespace kestrin
