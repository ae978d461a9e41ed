// The application's start-up up to the first frame of its front end: prints the monotonic
// clock at that frame ("first-frame NS") and ends.

#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>

#include "lib/app.hpp"
#include "platform/shell/shell.hpp"

namespace {

long long monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

int main() {
    return kestrin::run([](std::shared_ptr<kestrin::Dispatcher> dispatcher) {
        kestrin::shell::Options options;
        options.on_first_frame = [] {
            std::printf("first-frame %lld\n", monotonic_ns());
            std::fflush(stdout);
            gtk_main_quit();
        };
        return kestrin::shell::run_shell_with(std::move(dispatcher), options);
    });
}
