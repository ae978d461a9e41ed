/*
 * Runs child programs, captures what they print, and builds fixtures and cross-checks on top of
 * that. The Python helpers assemble an argument list and hand it to run_process(), while
 * run_forked() runs code of this program in a copy of the process. Both collect output through
 * pipes, drain it before waiting, and reap the child in finish_child(). Test models come from the
 * same path and stay in one folder for the life of the process.
 */
#include "support/test_support.hpp"

#include "support/spawn_support.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/encoding.hpp"

extern char** environ;

namespace kestrin::test {

std::vector<std::string> child_environment(const std::vector<std::string>& changes) {
    // An entry without "=" is its own key, because find() then gives npos and substr() takes the
    // whole string.
    auto key_of = [](const std::string& s) { return s.substr(0, s.find('=')); };
    std::vector<std::string> out;
    // With A=1 and B=2 in the environment, the changes "A=5" and "B" drop both old entries here,
    // and the loop below adds back only A=5.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& c : changes)
            if (key_of(c) == key_of(entry)) replaced = true;
        if (!replaced) out.push_back(entry);
    }
    for (const auto& c : changes)
        if (c.find('=') != std::string::npos) out.push_back(c);
    return out;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    // The pointers lead into the caller's strings, so those must outlive the result and stay
    // unchanged while it is in use.
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrin-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so tmpl holds the real folder name
    // afterwards.
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away rights on the folder itself; the owner needs them back before its
    // entries can be removed. Errors go to ec, since a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is copied because the pointer from getenv may not outlast the change below. An
    // empty old_ means the variable was unset, which differs from set to an empty string.
    if (const char* v = std::getenv(name_.c_str())) old_ = v;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened gives an empty string, not an exception.
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Waits for the child and records its exit status (128 + signal when killed) and peak memory.
void finish_child(pid_t pid, ProcessResult& result) {
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    // A child that returns 3 gives 3, and one killed by SIGKILL, signal 9, gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Linux reports ru_maxrss in units of 1024 bytes.
    result.peak_rss_bytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& stdin_text) {
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 || ::pipe2(in_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Every pipe end was made close-on-exec, so the child keeps just these three copies as its
    // standard streams.
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err_pipe[1], 2);

    auto env_strings = child_environment(env);
    std::vector<std::string> argv_copy = argv;
    const auto envp = c_strings(env_strings);
    const auto args = c_strings(argv_copy);

    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    // The parent must drop its copies of the child's ends: while it held a write end of an output
    // pipe, reading that pipe would never reach the end.
    posix_spawn_file_actions_destroy(&fa);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(in_pipe[0]);
    ProcessResult result;
    if (rc != 0) {
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        ::close(in_pipe[1]);
        // A failed start is returned, not thrown: status stays -1 and err holds the reason.
        result.err = std::strerror(rc);
        return result;
    }
    std::size_t written = 0;
    // With nothing to send, closing at once lets the child see end of input; -1 marks the pipe as
    // closed from here on.
    if (stdin_text.empty()) {
        ::close(in_pipe[1]);
        in_pipe[1] = -1;
    }
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
    // Counts the two output pipes only, so the loop can end while input is still unsent, for
    // example when the child exits without reading it.
    int open_fds = 2;
    char buf[65536];
    while (open_fds > 0) {
        const nfds_t n = in_pipe[1] >= 0 ? 3 : 2;
        if (::poll(fds, n, -1) < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A pipe whose writer has gone may report POLLHUP without POLLIN; the read then
            // returns 0 and the pipe is closed.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
                if (got <= 0) {
                    ::close(fds[i].fd);
                    // poll skips negative descriptors, so the slot can stay in the array.
                    fds[i].fd = -1;
                    --open_fds;
                } else {
                    (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(got));
                }
            }
        }
        if (in_pipe[1] >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = ::write(in_pipe[1], stdin_text.data() + written, stdin_text.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            // Closing after the last byte tells the child that its input is complete; a failed
            // write ends the sending too.
            if (w <= 0 || written == stdin_text.size()) {
                ::close(in_pipe[1]);
                in_pipe[1] = -1;
                fds[2].fd = -1;
            }
        }
    }
    if (in_pipe[1] >= 0) ::close(in_pipe[1]);
    finish_child(pid, result);
    return result;
}

ProcessResult run_forked(const std::function<std::string()>& body) {
    int out_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(out_pipe[0]);
        int code = 0;
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            // An exception must not leave the child, or it would unwind into the copied test
            // runner. It becomes output text with exit status 1.
            text = std::string("exception: ") + e.what();
            code = 1;
        }
        // A write may take only part of the text, so done tracks how much has gone out.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t w = ::write(out_pipe[1], text.data() + done, text.size() - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
        ::_exit(code);
    }
    ::close(out_pipe[1]);
    ProcessResult result;
    char buf[65536];
    for (ssize_t got; (got = ::read(out_pipe[0], buf, sizeof buf)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        result.out.append(buf, static_cast<std::size_t>(got));
    }
    ::close(out_pipe[0]);
    finish_child(pid, result);
    return result;
}

std::uint64_t resident_bytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

ProcessResult run_python(const std::string& code, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {system_python(), "-c", code};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
}

ProcessResult run_python_script(const std::filesystem::path& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {system_python(), (test_source_dir() / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process(argv);
}

bool python_ed25519_verifies(const std::string& public_hex, const std::string& message,
                             const std::string& signature_hex) {
    // The message travels as hex because a program argument cannot hold a zero byte. verify()
    // raises when the signature does not match, which makes Python exit with a nonzero status.
    auto r = run_python(
        "import hashlib, sys\n"
        "from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey\n"
        "pk = Ed25519PublicKey.from_public_bytes(bytes.fromhex(sys.argv[1]))\n"
        "pk.verify(bytes.fromhex(sys.argv[3]), hashlib.sha256(bytes.fromhex(sys.argv[2])).digest())\n",
        {public_hex, hex_encode(reinterpret_cast<const unsigned char*>(message.data()), message.size()), signature_hex});
    return r.status == 0;
}

std::string python_sha256(const std::filesystem::path& file) {
    auto r = run_python("import hashlib, sys\nprint(hashlib.sha256(open(sys.argv[1], 'rb').read()).hexdigest())",
                        {file.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // print() ends the digest with a newline, which is cut off here.
    return r.out.substr(0, r.out.find('\n'));
}

const std::filesystem::path& test_models_dir() {
    static TempDir dir;
    return dir.path();
}

std::filesystem::path test_model(const std::string& spec) {
    const std::filesystem::path dir = test_models_dir() / spec;
    // The spec "tiny=3" gives the file tiny.onnx in the folder "tiny=3"; a spec without "=" is
    // used whole for both names.
    const std::filesystem::path p = dir / (spec.substr(0, spec.find('=')) + ".onnx");
    // An existing file serves as the cache. A failed generation is recorded as a test failure, yet
    // the path is still returned.
    if (!std::filesystem::exists(p)) {
        auto r = run_python_script("analysis/make_models.py", {dir.string(), spec});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    return p;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is checked before the clock, so it is tried at least once even with a limit of
    // zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> json_keys(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

std::vector<Json> read_json_lines(const std::filesystem::path& path) {
    std::vector<Json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(Json::parse(line));
    return out;
}

}  // namespace kestrin::test
