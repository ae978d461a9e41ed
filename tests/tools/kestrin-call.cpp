// Runs commands through the dispatch layer against the data folder the environment selects.
//   kestrin-call NAME 'JSON'   → reply JSON on stdout, exit 0; or the error text, exit 1.
//   kestrin-call --session     → reads "NAME JSON" lines from stdin and runs them in one process,
//                                one after another; writes one line per call:
//                                {"ok":true,"value":…} or {"ok":false,"error":…}.

#include <cstdio>
#include <iostream>
#include <string>

#include "lib/app.hpp"
#include "lib/json.hpp"

namespace {

int run_session(kestrin::Dispatcher& dispatcher) {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        auto args = kestrin::json::parse_strict(space == std::string::npos ? "{}" : line.substr(space + 1));
        if (!args) {
            std::fprintf(stderr, "kestrin-call: the arguments of %s are not valid JSON\n", name.c_str());
            return 2;
        }
        const auto reply = dispatcher.call(name, *args);
        kestrin::Json out = kestrin::Json::object();
        out["ok"] = reply.ok;
        out[reply.ok ? "value" : "error"] = reply.value;
        std::cout << kestrin::json::dump(out) << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool session = argc == 2 && std::string(argv[1]) == "--session";
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kestrin-call NAME ['JSON arguments'] | kestrin-call --session\n");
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
