#pragma once
// Running a tool as a child process: an argument vector (never a shell), standard input from
// /dev/null, both output streams captured, and a time limit after which the child's whole
// process group is killed.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace kestrin::platform {

struct ChildResult {
    int start_error = 0;     // errno when the child could not be started, else 0
    int exit_code = -1;      // exit status, or 128 + signal number
    bool timed_out = false;  // killed at the time limit
    std::string out;         // standard output (its first `capture_limit` bytes)
    std::string err;         // standard error (its last `capture_limit` bytes)
    bool started() const { return start_error == 0; }
};

// Each stream keeps at most this many bytes.
inline constexpr std::size_t kChildCaptureLimit = 1 << 20;

// The descriptor number a passed file has in the child.
inline constexpr int kChildPassedFd = 3;

// argv[0] is a path or a bare name looked up on PATH. Blocks until the child has ended (or
// was killed at `limit`) and both its output streams are closed. When `pass_fd` is open, the
// child has that file as descriptor kChildPassedFd; no other descriptor of this process is
// inherited.
ChildResult run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit, int pass_fd = -1);

}  // namespace kestrin::platform
