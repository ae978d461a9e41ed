#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/files.hpp"

extern char** environ;

namespace kestrin::platform {

namespace {

using Clock = std::chrono::steady_clock;

int exit_code_of(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void append_tail(std::string& s, const char* data, std::size_t n) {
    s.append(data, n);
    if (s.size() > kChildCaptureLimit * 2) s.erase(0, s.size() - kChildCaptureLimit);
}

void append_head(std::string& s, const char* data, std::size_t n) {
    if (s.size() < kChildCaptureLimit) s.append(data, std::min(n, kChildCaptureLimit - s.size()));
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 1000 ? 1000 : static_cast<int>(left);
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit, int pass_fd) {
    ChildResult result;
    if (argv.empty()) {
        result.start_error = EINVAL;
        return result;
    }
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        result.start_error = errno;
        return result;
    }
    UniqueFd out_r(out_pipe[0]), out_w(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        result.start_error = errno;
        return result;
    }
    UniqueFd err_r(err_pipe[0]), err_w(err_pipe[1]);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out_w.get(), 1);
    posix_spawn_file_actions_adddup2(&fa, err_w.get(), 2);
    // dup2 onto the same number still clears close-on-exec in the child.
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, pass_fd, kChildPassedFd);
    posix_spawn_file_actions_addclosefrom_np(&fa, pass_fd >= 0 ? kChildPassedFd + 1 : 3);

    // Own process group, so the time limit reaches any grandchildren too; default signal
    // handling and an empty mask whatever this process has set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (auto& s : copy) args.push_back(s.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    out_w.reset();
    err_w.reset();
    if (rc != 0) {
        result.start_error = rc;
        return result;
    }

    const auto deadline = Clock::now() + limit;
    bool killed = false;
    auto kill_group = [&] {
        if (!killed) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            killed = true;
            result.timed_out = true;
        }
    };

    pollfd fds[2] = {{out_r.get(), POLLIN, 0}, {err_r.get(), POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        if (Clock::now() >= deadline) {
            kill_group();
            break;
        }
        const int n = ::poll(fds, 2, remaining_ms(deadline));
        if (n < 0) {
            if (errno == EINTR) continue;
            kill_group();
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                fds[i].fd = -1;
                --open_fds;
            } else if (i == 0) {
                append_head(result.out, buf, static_cast<std::size_t>(got));
            } else {
                append_tail(result.err, buf, static_cast<std::size_t>(got));
            }
        }
    }
    if (result.err.size() > kChildCaptureLimit) result.err.erase(0, result.err.size() - kChildCaptureLimit);

    // The streams are closed; the child may still be running (it could have closed them).
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        if (w == 0) {
            if (Clock::now() >= deadline) {
                kill_group();
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    result.exit_code = exit_code_of(status);
    return result;
}

}  // namespace kestrin::platform
