#include "support/background_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/spawn_support.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace {

int next_number() {
    static std::atomic<int> n{0};
    return ++n;
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                     const std::filesystem::path& output_dir)
    : out_path_(output_dir / ("process-" + std::to_string(next_number()) + ".out")),
      err_path_(std::filesystem::path(out_path_).replace_extension(".err")) {
    if (argv.empty()) throw std::invalid_argument("no program");
    int in_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    auto env_strings = child_environment(env);
    std::vector<std::string> argv_copy = argv;
    const auto envp = c_strings(env_strings);
    const auto args = c_strings(argv_copy);
    const int rc = ::posix_spawnp(&pid_, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(in_pipe[0]);
    if (rc != 0) {
        ::close(in_pipe[1]);
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(rc));
    }
    stdin_fd_ = in_pipe[1];
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) stop(SIGKILL);
    close_stdin();
}

std::string BackgroundProcess::out() const { return read_file(out_path_); }
std::string BackgroundProcess::err() const { return read_file(err_path_); }

bool BackgroundProcess::write_stdin(const std::string& text) {
    std::size_t done = 0;
    while (stdin_fd_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(stdin_fd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return done == text.size();
}

void BackgroundProcess::close_stdin() {
    if (stdin_fd_ >= 0) ::close(stdin_fd_);
    stdin_fd_ = -1;
}

int BackgroundProcess::stop(int signal_number) {
    if (pid_ > 0) ::kill(pid_, signal_number);
    return wait();
}

int BackgroundProcess::wait() {
    if (pid_ <= 0) return status_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

}  // namespace kestrin::test
