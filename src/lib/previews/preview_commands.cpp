// Bodies of the file preview and reveal-in-folder commands.

#include "lib/commands/registry.hpp"
#include "platform/reveal.hpp"

namespace kestrin {

void register_preview_commands(CommandTable& t) {
    t.bind("reveal_in_folder", [](const CommandContext&, const Json& a) {
        if (auto error = platform::reveal_in_file_manager(arg_text(a, "path"))) throw PlainErrorReply(*error);
        return Json(nullptr);
    });
}

}  // namespace kestrin
