#include "lib/commands/registry.hpp"

namespace kestrin {

void register_core_commands(CommandTable& table);
void register_stamping_commands(CommandTable& table);
void register_identity_commands(CommandTable& table);
void register_attestation_commands(CommandTable& table);
void register_preview_commands(CommandTable& table);
void register_workflow_commands(CommandTable& table);
void register_analysis_commands(CommandTable& table);
void register_disclosure_commands(CommandTable& table);
void register_report_commands(CommandTable& table);
void register_setup_commands(CommandTable& table);
void register_network_commands(CommandTable& table);

void register_all_commands(CommandTable& table) {
    register_core_commands(table);
    register_identity_commands(table);
    register_attestation_commands(table);
    register_preview_commands(table);
    register_workflow_commands(table);
    register_analysis_commands(table);
    register_disclosure_commands(table);
    register_report_commands(table);
    register_setup_commands(table);
    register_network_commands(table);
    register_stamping_commands(table);
}

}  // namespace kestrin
