// Running a child process with a time limit and capturing its output.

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

// Both ends of the two output pipes; close-on-exec, so the child has only what it is given.
struct Pipes {
    UniqueFd out_r, out_w, err_r, err_w;
};

// 0, or the errno of the pipe that could not be made.
int open_pipes(Pipes& p) {
    int out_pipe[2], err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) return errno;
    p.out_r = UniqueFd(out_pipe[0]);
    p.out_w = UniqueFd(out_pipe[1]);
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) return errno;
    p.err_r = UniqueFd(err_pipe[0]);
    p.err_w = UniqueFd(err_pipe[1]);
    return 0;
}

// Standard input from /dev/null, the pipes as the output streams, the passed file; nothing else.
void set_child_files(posix_spawn_file_actions_t& fa, const Pipes& p, int pass_fd) {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, p.out_w.get(), 1);
    posix_spawn_file_actions_adddup2(&fa, p.err_w.get(), 2);
    // dup2 onto the same number still clears close-on-exec in the child.
    if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&fa, pass_fd, kChildPassedFd);
    posix_spawn_file_actions_addclosefrom_np(&fa, pass_fd >= 0 ? kChildPassedFd + 1 : 3);
}

// Own process group, so the time limit reaches any grandchildren too; default signal
// handling and an empty mask whatever this process has set.
void set_child_attributes(posix_spawnattr_t& attr) {
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts the child; gives posix_spawnp's result. The write ends are closed here afterwards.
int spawn(const std::vector<std::string>& argv, Pipes& p, int pass_fd, pid_t& pid) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    set_child_files(fa, p, pass_fd);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    set_child_attributes(attr);

    std::vector<char*> args;
    std::vector<std::string> copy = argv;
    for (auto& s : copy) args.push_back(s.data());
    args.push_back(nullptr);

    const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    p.out_w.reset();
    p.err_w.reset();
    return rc;
}

// The started child's process group and its time limit.
struct Watch {
    pid_t pid = 0;
    Clock::time_point deadline;
    bool killed = false;

    void kill_group(ChildResult& result) {
        if (!killed) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            killed = true;
            result.timed_out = true;
        }
    }
};

// Reads both streams until they are closed, or the time limit or a poll failure kills the group.
void capture_output(const Pipes& p, Watch& watch, ChildResult& result) {
    pollfd fds[2] = {{p.out_r.get(), POLLIN, 0}, {p.err_r.get(), POLLIN, 0}};
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        if (Clock::now() >= watch.deadline) {
            watch.kill_group(result);
            break;
        }
        const int n = ::poll(fds, 2, remaining_ms(watch.deadline));
        if (n < 0) {
            if (errno == EINTR) continue;
            watch.kill_group(result);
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
}

// The streams are closed; the child may still be running (it could have closed them). Gives
// its wait status, 0 when waiting failed.
int wait_for_exit(Watch& watch, ChildResult& result) {
    int status = 0;
    for (;;) {
        const pid_t w = ::waitpid(watch.pid, &status, watch.killed ? 0 : WNOHANG);
        if (w == watch.pid) break;
        if (w < 0 && errno != EINTR) {
            status = 0;
            break;
        }
        if (w == 0) {
            if (Clock::now() >= watch.deadline) {
                watch.kill_group(result);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return status;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, std::chrono::milliseconds limit, int pass_fd) {
    ChildResult result;
    if (argv.empty()) {
        result.start_error = EINVAL;
        return result;
    }
    Pipes pipes;
    if (const int error = open_pipes(pipes); error != 0) {
        result.start_error = error;
        return result;
    }
    Watch watch;
    if (const int rc = spawn(argv, pipes, pass_fd, watch.pid); rc != 0) {
        result.start_error = rc;
        return result;
    }
    watch.deadline = Clock::now() + limit;
    capture_output(pipes, watch, result);
    result.exit_code = exit_code_of(wait_for_exit(watch, result));
    return result;
}

}  // namespace kestrin::platform
