// Runs one command through the dispatch layer against the data folder the environment selects.
//   kestrin-call NAME 'JSON'   → reply JSON on stdout, exit 0; or the error text, exit 1.

#include <cstdio>
#include <iostream>

#include "lib/app.hpp"
#include "lib/json.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: kestrin-call NAME ['JSON arguments']\n");
        return 2;
    }
    const std::string name = argv[1];
    auto args = kestrin::json::parse_strict(argc == 3 ? argv[2] : "{}");
    if (!args) {
        std::fprintf(stderr, "kestrin-call: the arguments are not valid JSON\n");
        return 2;
    }
    std::shared_ptr<kestrin::Dispatcher> dispatcher;
    try {
        dispatcher = kestrin::start_headless(false);
    } catch (const kestrin::AppError& e) {
        std::fprintf(stderr, "Failed to init audit database: %s\n", e.diagnostic().c_str());
        return 101;
    }
    const auto reply = dispatcher->call(name, *args);
    if (reply.ok) {
        std::cout << kestrin::json::dump(reply.value) << "\n";
        return 0;
    }
    std::cout << (reply.value.is_string() ? reply.value.get<std::string>() : kestrin::json::dump(reply.value)) << "\n";
    return 1;
}
