// Bodies of the first-run setup commands and the update check.

#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "setup/manifest/manifest.hpp"
#include "setup/mod/runtime.hpp"
#include "setup/mod/update.hpp"

namespace kestrin {

void register_setup_commands(CommandTable& t) {
    t.bind("setup_status", [](const CommandContext& c, const Json&) {
        // Taken by reference from the shared setup object, so the status is computed from its
        // current manifest and not from a copy held here.
        const SetupConfig& cfg = c.setup->config;
        return setup_status_to_json(compute_setup_status(cfg.manifest, cfg.resolve_data_dir(), cfg.free_space));
    });
    t.bind("setup_start", [](const CommandContext& c, const Json& a) {
        // A missing or wrongly typed "clean" is left to arg_bool. The reply is null, so a caller
        // learns how the run goes through setup_progress.
        begin_setup_run(c.setup, arg_bool(a, "clean"));
        return Json(nullptr);
    });
    t.bind("setup_progress", [](const CommandContext& c, const Json&) {
        return setup_progress_to_json(c.setup->setup_progress_snapshot());
    });
    t.bind("setup_cancel", [](const CommandContext& c, const Json&) {
        // Raises a flag and replies at once; nothing here waits for a run to stop.
        c.setup->cancel.store(true);
        return Json(nullptr);
    });
    t.bind("fetch_update_manifest", [](const CommandContext&, const Json&) {
        try {
            return Json(fetch_update_manifest(update_manifest_url(), installer_bundle_type()));
        } catch (const std::runtime_error& e) {
            // Only std::runtime_error and its subclasses become an ErrorReply with their text;
            // other exceptions pass through unchanged.
            throw ErrorReply(e.what());
        }
    });
}

}  // namespace kestrin
