// Bodies of the evidence-log, settings and assessment commands.

#include "analysis/previews/preview_state.hpp"
#include "audit/db/assessment.hpp"
#include "audit/db/entries.hpp"
#include "audit/db/settings.hpp"
#include "audit/intake/intake.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"

namespace kestrin {

namespace {

// Keeps the order of the input. Starting from Json::array() makes an empty list reply [] and not
// null.
Json entries_json(const std::vector<AuditEntry>& entries) {
    Json arr = Json::array();
    for (const auto& e : entries) arr.push_back(entry_to_json(e));
    return arr;
}

}  // namespace

void register_core_commands(CommandTable& t) {
    t.bind("scan_file", [](const CommandContext& c, const Json& a) {
        const std::string path = arg_text(a, "filePath");
        // The preview state learns of the path before the file is recorded, so this step is done
        // by the time the front end gets the entry.
        allow_preview_path(*c.state->previews, path);
        return entry_to_json(record_file(*c.state->db, path));
    });
    t.bind("get_audit_entries", [](const CommandContext& c, const Json& a) {
        // A missing or null limit becomes 100, while an explicit 0 is kept and passed on as 0.
        const std::int64_t limit = arg_optional_count(a, "limit").value_or(100);
        // The lock covers just the query; the entries are converted afterwards from the returned
        // copy.
        auto entries = c.state->db->with([&](AuditDb& db) { return list_recent_entries(db, limit); });
        return entries_json(entries);
    });
    t.bind("get_audit_count", [](const CommandContext& c, const Json&) {
        return Json(c.state->db->with([](AuditDb& db) { return count_entries(db); }));
    });
    t.bind("get_total_scan_count", [](const CommandContext& c, const Json&) {
        return Json(c.state->db->with([](AuditDb& db) { return count_analyzed_media(db); }));
    });
    t.bind("save_assessment", [](const CommandContext& c, const Json& a) {
        // The text is built before the lock is taken, so if building it throws, nothing has been
        // recorded.
        const std::string text = build_assessment_json(arg_text(a, "answersJson"), arg_text(a, "assessmentText"));
        auto entry = c.state->db->with([&](AuditDb& db) { return record_assessment(db, text); });
        return entry_to_json(entry);
    });
    t.bind("get_app_setting", [](const CommandContext& c, const Json& a) {
        auto v = c.state->db->with([&](AuditDb& db) { return get_setting(db, arg_text(a, "key")); });
        // A setting with no value replies null as a success, so the caller can tell it from a
        // failed command.
        return v ? Json(*v) : Json(nullptr);
    });
    t.bind("set_app_setting", [](const CommandContext& c, const Json& a) {
        c.state->db->with([&](AuditDb& db) { set_setting(db, arg_text(a, "key"), arg_text(a, "value")); });
        // Commands with nothing to return reply null; run_body still marks the reply as ok.
        return Json(nullptr);
    });
    t.bind("get_dismissed_card_ids", [](const CommandContext& c, const Json&) {
        auto ids = c.state->db->with([](AuditDb& db) { return dismissed_card_ids(db); });
        // Created as an array up front, so having no dismissed cards gives [] instead of null.
        Json arr = Json::array();
        for (auto& id : ids) arr.push_back(id);
        return arr;
    });
    t.bind("dismiss_card", [](const CommandContext& c, const Json& a) {
        // The card id is read inside the callback, which is fine because check_arguments has
        // already established that it is a string.
        c.state->db->with([&](AuditDb& db) { dismiss_card(db, arg_text(a, "cardId")); });
        return Json(nullptr);
    });
}

}  // namespace kestrin
