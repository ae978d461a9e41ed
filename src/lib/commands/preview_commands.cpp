// Bodies of the file preview and reveal-in-folder commands.

#include "analysis/previews/preview_state.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/bodies.hpp"
#include "lib/commands/registry.hpp"
#include "platform/reveal.hpp"

namespace kestrin {

void register_preview_commands(CommandTable& t) {
    t.bind("file_preview", [](const CommandContext& c, const Json& a) {
        // The preview state is passed as a shared_ptr, unlike the plain reference scan_file uses,
        // so the callee can share ownership of it.
        return file_preview_to_json(file_preview(c.state->previews, *c.state->db, arg_text(a, "filePath")));
    });
    t.bind("reveal_in_folder", [](const CommandContext&, const Json& a) {
        // A returned value means failure and holds the error text; no value means success. The
        // text passes through echo_untrusted before it is put in the reply.
        if (auto error = platform::reveal_in_file_manager(arg_text(a, "path")))
            throw ErrorReply(echo_untrusted(*error));
        return Json(nullptr);
    });
}

}  // namespace kestrin
