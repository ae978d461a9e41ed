// Body of the PDF report command.

#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "reports/assembly/build_report.hpp"

namespace kestrin {

namespace {

// The scope reader's own message says what is wrong with the scope.
std::optional<std::string> check_scope(const Json& value) {
    auto scope = reports::read_report_scope(value);
    if (auto* message = std::get_if<std::string>(&scope)) return *message;
    return std::nullopt;
}

}  // namespace

void register_report_commands(CommandTable& t) {
    t.bind("generate_pdf_report", [](const CommandContext& c, const Json& a) {
        // The arguments were checked, so the scope reads.
        const auto scope = std::get<reports::ReportScope>(reports::read_report_scope(a.at("scope")));
        const std::string language = arg_optional_text(a, "language").value_or("en");
        // One hold of the lock for the reads, both renditions, signing and saving.
        return Json(c.state->db->with(
            [&](AuditDb& db) { return reports::build_pdf_report(db, scope, language); }));
    }, check_scope);
}

}  // namespace kestrin
