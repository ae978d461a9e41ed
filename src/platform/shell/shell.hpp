#pragma once
// The desktop shell on GTK 3 + WebKitGTK: the main window, the embedded front end under the
// application's own scheme, the command bridge, events, drag-and-drop, dialogs and opener.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/commands/dispatch.hpp"

namespace kestrin::shell {

struct Options {
    // Lets WebKitWebDriver control the main view (command-line flag --automation).
    bool automation = false;
    // Called once when the first page has drawn its first frame (benchmarks only).
    std::function<void()> on_first_frame;
    // Files named on the command line: the page receives them as one drop.
    std::vector<std::string> open_paths;
};

// Reads the command line (--automation, and files to open); prints the reason and returns false
// for an option it does not know or a file that is not on this computer.
bool set_command_line(int argc, char** argv);

// Claims the application's name on the session bus. When another process holds it, asks that
// one to bring its window forward (handing it the files to open) and returns true: this process
// should then end. Without a
// session bus every process runs on its own.
bool hand_over_to_running_instance();

// Builds the application context, shows the main window and runs the event loop until the
// window closes. Throws std::exception when the shell cannot run (no display).
int run_shell(std::shared_ptr<Dispatcher> dispatcher);
int run_shell_with(std::shared_ptr<Dispatcher> dispatcher, const Options& options);

}  // namespace kestrin::shell
