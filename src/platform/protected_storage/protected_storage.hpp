#pragma once
// Protected storage of secret values at rest (the signing key and the recovery phrase).
//
// A random 256-bit master key lives in a key store (the user's keyring through the Secret
// Service in the application; an in-memory store in unit tests). Each value is stored as
// "kp1:" followed by Base64(nonce || AES-256-GCM ciphertext || tag) with a 12-byte nonce and a
// 16-byte tag. There is no clear-text fall-back: when the key store cannot be reached, protecting
// fails.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/secret.hpp"

namespace kestrin::platform {

class ProtectedStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kProtectedPrefix = "kp1:";
inline constexpr std::size_t kMasterKeySize = 32;

// Where the master key is kept. Implementations are safe to call from any thread.
class MasterKeyStore {
public:
    virtual ~MasterKeyStore() = default;
    // The stored key, or nullopt when none is stored; ProtectedStorageError when the store
    // cannot be reached or holds something that is not a key.
    virtual std::optional<SecretBytes> load() = 0;
    // Stores the key; ProtectedStorageError on failure.
    virtual void store(const SecretBytes& key) = 0;
};

// The user's keyring through the Secret Service (libsecret) on the session bus.
std::shared_ptr<MasterKeyStore> secret_service_key_store();
// A key store that lives in this process only (for tests).
std::shared_ptr<MasterKeyStore> memory_key_store();

// The key store that protect/unprotect use: the Secret Service unless replaced.
std::shared_ptr<MasterKeyStore> master_key_store();
void set_master_key_store(std::shared_ptr<MasterKeyStore> store);

// Replaces the key store until destruction (tests).
class ScopedMasterKeyStore {
public:
    explicit ScopedMasterKeyStore(std::shared_ptr<MasterKeyStore> store);
    ~ScopedMasterKeyStore();
    ScopedMasterKeyStore(const ScopedMasterKeyStore&) = delete;
    ScopedMasterKeyStore& operator=(const ScopedMasterKeyStore&) = delete;

private:
    std::shared_ptr<MasterKeyStore> previous_;
};

// Encrypts a value under the master key, creating the key when the store has none.
std::string protect(std::string_view clear);
// Decrypts a "kp1:" value; ProtectedStorageError when it is malformed, when the store has no
// key or cannot be reached, or when the value was not made with this key.
SecretString unprotect(std::string_view stored);
bool is_protected_form(std::string_view stored);

// The same with an explicit key store (no creation in unprotect).
std::string protect_with(MasterKeyStore& store, std::string_view clear);
SecretString unprotect_with(MasterKeyStore& store, std::string_view stored);

}  // namespace kestrin::platform
