#include "support/keyring_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/spawn_support.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace {

constexpr const char* kTestPassword = "kestrin-test-keyring";

// Starts argv in a process group of its own with the given environment additions; the
// password, when given, is written to its standard input, which is then closed.
int spawn_daemon(const std::vector<std::string>& argv, const std::vector<std::string>& env_add,
                 const std::string& log_path, const std::string& stdin_text) {
    int in_pipe[2];
    if (::pipe2(in_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in_pipe[0], 0);
    if (log >= 0) {
        posix_spawn_file_actions_adddup2(&fa, log, 1);
        posix_spawn_file_actions_adddup2(&fa, log, 2);
    }
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);

    auto env = child_environment(env_add);
    std::vector<std::string> argv_copy = argv;
    const auto envp = c_strings(env);
    const auto args = c_strings(argv_copy);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &fa, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(in_pipe[0]);
    if (log >= 0) ::close(log);
    if (rc == 0 && !stdin_text.empty()) {
        const ssize_t w = ::write(in_pipe[1], stdin_text.data(), stdin_text.size());
        (void)w;
    }
    ::close(in_pipe[1]);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

void stop_group(int& pid) noexcept {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

bool name_has_owner(const std::string& address, const char* name) {
    GError* error = nullptr;
    GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (conn == nullptr) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    bool owned = false;
    if (reply != nullptr) {
        gboolean b = FALSE;
        g_variant_get(reply, "(b)", &b);
        owned = b != FALSE;
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    g_dbus_connection_close_sync(conn, nullptr, nullptr);
    g_object_unref(conn);
    return owned;
}

}  // namespace

KeyringSession& KeyringSession::instance() {
    static KeyringSession session;
    return session;
}

KeyringSession::KeyringSession() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrin-keyring-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    const std::string runtime = dir_ + "/runtime", data = dir_ + "/data", home = dir_ + "/home";
    for (const auto& d : {runtime, data, home}) ::mkdir(d.c_str(), 0700);
    const std::string socket = runtime + "/bus";
    {
        std::ofstream conf(dir_ + "/bus.conf");
        conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n"
                "  <type>session</type>\n"
                "  <listen>unix:path="
             << socket
             << "</listen>\n"
                "  <auth>EXTERNAL</auth>\n"
                "  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n"
                "    <allow own=\"*\"/>\n"
                "  </policy>\n"
                "</busconfig>\n";
    }
    address_ = "unix:path=" + socket;
    try {
        bus_pid_ = spawn_daemon({"dbus-daemon", "--config-file=" + dir_ + "/bus.conf", "--nofork", "--nopidfile"}, {},
                                dir_ + "/dbus.log", "");
        // One 10 s limit for both daemons.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        auto owned_in_time = [&](const char* name) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            return wait_until([&] { return name_has_owner(address_, name); }, left);
        };
        if (!owned_in_time("org.freedesktop.DBus")) throw std::runtime_error("the session bus did not start");
        keyring_pid_ = spawn_daemon({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                    {"DBUS_SESSION_BUS_ADDRESS=" + address_, "XDG_RUNTIME_DIR=" + runtime,
                                     "XDG_DATA_HOME=" + data, "HOME=" + home, "DISPLAY"},
                                    dir_ + "/keyring.log", kTestPassword);
        if (!owned_in_time("org.freedesktop.secrets")) throw std::runtime_error("the keyring daemon did not start");
    } catch (...) {
        stop();
        throw;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

KeyringSession::~KeyringSession() { stop(); }

void KeyringSession::stop() noexcept {
    stop_group(keyring_pid_);
    stop_group(bus_pid_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

}  // namespace kestrin::test
