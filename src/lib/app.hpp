#pragma once
// Start-up: open the database, create the analysers, verify the chain, start the inbox watcher,
// build the shared state and hand over to the desktop shell.

#include <functional>
#include <memory>

#include "lib/commands/dispatch.hpp"

namespace kestrin {

// The desktop shell's run: shows the main window and runs the event loop; returns the exit
// status. Throws std::exception when the shell cannot run.
using ShellRunner = std::function<int(std::shared_ptr<Dispatcher>)>;

// The headless start-up steps; prints diagnostics and throws AppError when the database cannot
// be opened. Shared with kestrin-call.
std::shared_ptr<Dispatcher> start_headless(bool start_watcher);

// The whole start-up; returns the process exit status. Without a shell it ends after the
// headless steps with status 101. Here the chain check runs on the blocking pool while the
// shell opens its window; run returns only after the check has printed its outcome.
int run(const ShellRunner& shell);

}  // namespace kestrin
