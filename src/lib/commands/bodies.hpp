#pragma once
// The groups of command bodies, one file of this folder each. A group's file defines
// register_<group>_commands, which binds its bodies into the table.

namespace kestrin {

class CommandTable;

// In the order they are bound.
#define KESTRIN_COMMAND_GROUPS(X) \
    X(core)                       \
    X(identity)                   \
    X(attestation)                \
    X(preview)                    \
    X(workflow)                   \
    X(analysis)                   \
    X(disclosure)                 \
    X(report)                     \
    X(setup)                      \
    X(network)                    \
    X(stamping)

#define KESTRIN_DECLARE_COMMAND_GROUP(group) void register_##group##_commands(CommandTable& table);
KESTRIN_COMMAND_GROUPS(KESTRIN_DECLARE_COMMAND_GROUP)
#undef KESTRIN_DECLARE_COMMAND_GROUP

}  // namespace kestrin
