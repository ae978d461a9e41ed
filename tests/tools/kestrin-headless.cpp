// Runs the application's start-up without a window (database, chain check, inbox watcher) and
// keeps the process alive until standard input is closed.

#include <unistd.h>

#include <cstdio>

#include "lib/app.hpp"

int main() {
    std::shared_ptr<kestrin::Dispatcher> dispatcher;
    try {
        dispatcher = kestrin::start_headless(true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrin-headless: %s\n", e.what());
        return 101;
    }
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    return 0;
}
