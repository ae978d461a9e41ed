/*
 * Starts a Python script as a child process with its standard output on a pipe and reads the port
 * from the first line it prints. The constructor either leaves a running child and a positive port
 * or throws. The child and the read end of the pipe are then held until stop(), which the
 * destructor and the failed start share.
 */
#include "support/loopback_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/spawn_support.hpp"
#include "support/test_support.hpp"

extern char** environ;

namespace kestrin::test {

LoopbackServer::LoopbackServer(const std::filesystem::path& script, const std::vector<std::string>& args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copy on descriptor 1 survives exec, while both original pipe ends close there.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // Without -u Python would buffer the port line, since its output is a pipe.
    std::vector<std::string> argv = {system_python(), "-u", script.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto cargs = c_strings(argv);
    const int rc = ::posix_spawn(&pid_, cargs[0], &fa, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    out_fd_ = out[0];
    if (rc != 0) {
        ::close(out_fd_);
        throw std::runtime_error("cannot start " + script.string());
    }
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out_fd_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(out_fd_, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    // For "PORT 8123" and a newline, stoi gets the text from "8123" on and stops at the newline.
    if (line.rfind("PORT ", 0) == 0) port_ = std::stoi(line.substr(5));
    if (port_ <= 0) {
        // A constructor that throws gets no destructor call, so the child is ended here.
        stop();
        throw std::runtime_error("test server did not start: " + script.string() + " said: " + line);
    }
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (out_fd_ >= 0) {
        ::close(out_fd_);
        out_fd_ = -1;
    }
}

}  // namespace kestrin::test
