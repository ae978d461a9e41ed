// Runs commands through the dispatch layer against the data folder the environment selects.
//   kestrin-call NAME 'JSON'   → reply JSON on stdout, exit 0; or the error text, exit 1.
//   kestrin-call --session     → reads "NAME JSON" lines from stdin and runs them in one process;
//                                writes one line per call as it finishes:
//                                {"seq":N,"ok":true,"value":…} or {"seq":N,"ok":false,"error":…}.
//   kestrin-call --list-commands → the command table as JSON, in table order, without opening the
//                                data folder: [{"name":…,"args":[key,…]},…].

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <iostream>
#include <string>

#include "base/json.hpp"
#include "lib/app.hpp"
#include "lib/commands/registry.hpp"

namespace {

// Each line is dispatched as soon as it is read, so lines sent without waiting for a reply run
// concurrently; replies are written as they finish, tagged with their line's number from 1.
int run_session(kestrin::Dispatcher& dispatcher) {
    std::mutex mutex;
    std::condition_variable idle;
    int pending = 0;
    auto write = [&](int seq, const kestrin::Reply& reply) {
        kestrin::Json out = kestrin::Json::object();
        out["seq"] = seq;
        out["ok"] = reply.ok;
        out[reply.ok ? "value" : "error"] = reply.value;
        std::lock_guard<std::mutex> lock(mutex);
        std::cout << kestrin::json::dump(out) << std::endl;
    };
    std::string line;
    int seq = 0;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        ++seq;
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        auto args = kestrin::json::parse_strict(space == std::string::npos ? "{}" : line.substr(space + 1));
        if (!args) {
            std::fprintf(stderr, "kestrin-call: the arguments of %s are not valid JSON\n", name.c_str());
            return 2;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++pending;
        }
        const bool known = dispatcher.invoke(name, *args, [&, seq](kestrin::Reply reply) {
            write(seq, reply);
            std::lock_guard<std::mutex> lock(mutex);
            if (--pending == 0) idle.notify_all();
        });
        if (!known) {
            write(seq, {false, kestrin::command_not_found_text(name)});
            std::lock_guard<std::mutex> lock(mutex);
            --pending;
        }
    }
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [&] { return pending == 0; });
    return 0;
}

int list_commands() {
    const kestrin::CommandTable commands = kestrin::CommandTable::standard();
    kestrin::Json table = kestrin::Json::array();
    for (const auto& spec : commands.specs()) {
        kestrin::Json keys = kestrin::Json::array();
        for (const auto& arg : spec.args) keys.push_back(arg.key);
        kestrin::Json command = kestrin::Json::object();
        command["name"] = spec.name;
        command["args"] = std::move(keys);
        table.push_back(std::move(command));
    }
    std::cout << kestrin::json::dump(table) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list-commands") return list_commands();
    const bool session = argc == 2 && std::string(argv[1]) == "--session";
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr,
                     "usage: kestrin-call NAME ['JSON arguments'] | kestrin-call --session | "
                     "kestrin-call --list-commands\n");
        return 2;
    }
    std::optional<kestrin::Json> args;
    if (!session) {
        args = kestrin::json::parse_strict(argc == 3 ? argv[2] : "{}");
        if (!args) {
            std::fprintf(stderr, "kestrin-call: the arguments are not valid JSON\n");
            return 2;
        }
    }
    std::shared_ptr<kestrin::Dispatcher> dispatcher;
    try {
        dispatcher = kestrin::start_headless(false);
    } catch (const kestrin::AppError& e) {
        std::fprintf(stderr, "Failed to init audit database: %s\n", e.diagnostic().c_str());
        return 101;
    }
    if (session) return run_session(*dispatcher);
    const auto reply = dispatcher->call(argv[1], *args);
    if (reply.ok) {
        std::cout << kestrin::json::dump(reply.value) << "\n";
        return 0;
    }
    std::cout << (reply.value.is_string() ? reply.value.get<std::string>() : kestrin::json::dump(reply.value)) << "\n";
    return 1;
}
