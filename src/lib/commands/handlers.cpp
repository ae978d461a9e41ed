#include "lib/commands/registry.hpp"

namespace kestrin {

void register_core_commands(CommandTable& table);
void register_stamping_commands(CommandTable& table);

void register_all_commands(CommandTable& table) {
    register_core_commands(table);
    register_stamping_commands(table);
}

}  // namespace kestrin
