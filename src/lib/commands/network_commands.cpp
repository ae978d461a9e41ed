// Bodies of the publishing and handle commands.

#include "audit/db/settings.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "network/handle/handle.hpp"
#include "network/publish/publish.hpp"

namespace kestrin {

void register_network_commands(CommandTable& t) {
    t.bind("publish_to_network", [](const CommandContext& c, const Json& a) {
        // The SharedDb is handed over instead of being locked here, so this body does not itself
        // hold the database while publish_entry runs. The service configuration is obtained anew
        // for each call.
        return publish_entry(*c.state->db, arg_integer(a, "entryId"), network::default_service_config());
    });
    t.bind("claim_handle", [](const CommandContext& c, const Json& a) {
        // The returned value is the reply as it stands, with no conversion step here.
        return claim_handle(*c.state->db, arg_text(a, "handle"), network::default_service_config());
    });
    t.bind("get_published_entry_ids", [](const CommandContext& c, const Json&) {
        Json ids = Json::array();
        // The query result is a temporary that the loop keeps alive. The lock ends with the query,
        // before the first id is appended.
        for (auto id : c.state->db->with([](AuditDb& d) { return published_entry_ids(d); })) ids.push_back(id);
        return ids;
    });
}

}  // namespace kestrin
