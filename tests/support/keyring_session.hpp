#pragma once
// A private D-Bus session bus with an unlocked keyring daemon offering the Secret Service,
// for tests that need the real keyring. Started on first use, stopped when the process ends.
// Sets DBUS_SESSION_BUS_ADDRESS in this process, so libsecret here and every child process
// started afterwards (kestrin-call) talk to it.

#include <string>

namespace kestrin::test {

class KeyringSession {
public:
    // Starts the session the first time; throws std::runtime_error when it cannot.
    static KeyringSession& instance();
    const std::string& bus_address() const { return address_; }

    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;
    ~KeyringSession();

private:
    KeyringSession();
    void stop() noexcept;

    std::string dir_;
    std::string address_;
    int bus_pid_ = -1;
    int keyring_pid_ = -1;
};

}  // namespace kestrin::test
