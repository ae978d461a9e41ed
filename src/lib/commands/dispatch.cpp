/*
 * Takes a command name with its JSON arguments to a reply. The name is looked up, the arguments
 * are checked on the calling thread, and the body then runs either there or on the command pool.
 * call() is a blocking wrapper around invoke().
 */
#include "lib/commands/dispatch.hpp"

#include <future>

#include "base/task_pool.hpp"

namespace kestrin {

Dispatcher::Dispatcher(CommandTable table, CommandContext ctx) : table_(std::move(table)), ctx_(std::move(ctx)) {}

bool Dispatcher::invoke(const std::string& name, const Json& args, std::function<void(Reply)> resolve) {
    const CommandSpec* spec = table_.find(name);
    if (spec == nullptr) return false;
    if (auto err = check_arguments(*spec, args)) {
        resolve({false, *err});
        return true;
    }
    // In this branch resolve runs before invoke returns, so a caller must not hold anything that
    // its resolve needs to lock.
    if (spec->synchronous) {
        resolve(run_body(*spec, ctx_, args));
        return true;
    }
    // The task keeps its own copies of the context and arguments, but spec points into table_. The
    // Dispatcher must therefore outlive queued tasks, and its table must not change.
    command_pool().post([spec, ctx = ctx_, args, resolve = std::move(resolve)] { resolve(run_body(*spec, ctx, args)); });
    return true;
}

Reply Dispatcher::call(const std::string& name, const Json& args) {
    // Shared because std::function needs a copyable callable and std::promise can only be moved.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    // On an unknown name nothing will ever set the promise, so this must return before
    // future.get(), which would wait forever.
    if (!invoke(name, args, [promise](Reply r) { promise->set_value(std::move(r)); }))
        return {false, command_not_found_text(name)};
    return future.get();
}

std::string command_not_found_text(const std::string& name) { return "command " + echo_untrusted(name) + " not found"; }

}  // namespace kestrin
