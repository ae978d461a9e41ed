#pragma once
// A scripted test server: a Python script run by Debian's interpreter that listens on 127.0.0.1
// at a free port and prints "PORT <n>" as its first line. Stopped (SIGTERM) on destruction.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrin::test {

class LoopbackServer {
public:
    explicit LoopbackServer(const std::filesystem::path& script, const std::vector<std::string>& args = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void stop();
    pid_t pid_ = -1;
    int out_fd_ = -1;
    int port_ = 0;
};

}  // namespace kestrin::test
