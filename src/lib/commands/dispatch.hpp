#pragma once
// Dispatch of named commands: synchronous commands run on the calling thread, every other one
// as a task on the command pool that resolves its reply when it finishes.

#include <functional>
#include <memory>
#include <string>

#include "lib/commands/registry.hpp"

namespace kestrin {

class Dispatcher {
public:
    Dispatcher(CommandTable table, CommandContext ctx);

    // False when the name is not in the table (the request is left untouched). Argument
    // errors are resolved at once without running the body.
    bool invoke(const std::string& name, const Json& args, std::function<void(Reply)> resolve);

    // Runs one command and waits for its reply; an unknown name gives the shell's not-found error.
    Reply call(const std::string& name, const Json& args);

    const CommandContext& context() const { return ctx_; }
    const CommandTable& table() const { return table_; }

private:
    CommandTable table_;
    CommandContext ctx_;
};

// The shell's text for a command outside the table.
std::string command_not_found_text(const std::string& name);

}  // namespace kestrin
