/*
 * Calls the register function of each group in KESTRIN_COMMAND_GROUPS, so a group added to that
 * list is both declared and bound without an edit here.
 */
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

void register_all_commands(CommandTable& table) {
#define KESTRIN_REGISTER_COMMAND_GROUP(group) register_##group##_commands(table);
    // Expands to one call per group in list order, starting with register_core_commands(table).
    KESTRIN_COMMAND_GROUPS(KESTRIN_REGISTER_COMMAND_GROUP)
#undef KESTRIN_REGISTER_COMMAND_GROUP
}

}  // namespace kestrin
