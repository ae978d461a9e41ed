#pragma once
// A child process that runs while the test goes on: stdin is a pipe the test may close, and
// stdout and stderr go to files the test can read at any time.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrin::test {

class BackgroundProcess {
public:
    // `env` entries "K=V" set a variable, a bare "K" removes it (as in run_process).
    BackgroundProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& output_dir);
    // Kills the process if it still runs.
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const;
    std::string err() const;

    // Writes all of `text` to the child's stdin; false when the pipe is closed or broken.
    bool write_stdin(const std::string& text);
    void close_stdin();
    // Sends a signal; then waits for the process and returns its status (128 + signal).
    int stop(int signal_number);
    // Waits for the process to end; returns its exit status, or 128 + signal.
    int wait();

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int status_ = -1;
    std::filesystem::path out_path_, err_path_;
};

}  // namespace kestrin::test
