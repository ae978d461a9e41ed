// Body of the PDF report command.

#include "lib/app_state.hpp"
#include "lib/commands/registry.hpp"
#include "reports/command/build_report.hpp"

namespace kestrin {

void register_report_commands(CommandTable& t) {
    t.bind("generate_pdf_report", [](const CommandContext& c, const Json& a) {
        // The arguments were checked, so the scope reads.
        const auto scope = std::get<reports::ReportScope>(reports::read_report_scope(a.at("scope")));
        const std::string language = arg_optional_text(a, "language").value_or("en");
        // One hold of the lock for the reads, both renditions, signing and saving.
        return Json(c.state->db->with(
            [&](AuditDb& db) { return reports::build_pdf_report(db, scope, language); }));
    });
}

}  // namespace kestrin
