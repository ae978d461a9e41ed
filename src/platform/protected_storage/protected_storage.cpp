/*
 * Turns secret values into prefixed Base64 text and back with AES-256-GCM, fetching the master key
 * from a key store on every call. Encrypting creates the key when the store has none; decrypting
 * fails instead, since a new key could not open old values. One mutex guards the choice of store
 * and another guards key creation, so slow keyring access does not block replacing the store.
 */
#include "platform/protected_storage/protected_storage.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <mutex>
#include <vector>

#include "base/encoding.hpp"

namespace kestrin::platform {

namespace {

constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// Frees the OpenSSL context on throwing paths too. Allocation can yield null, so both users test
// ctx first.
struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

class MemoryKeyStore final : public MasterKeyStore {
public:
    std::optional<SecretBytes> load() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (key_.empty()) return std::nullopt;
        return SecretBytes(key_.data(), key_.size());
    }
    void store(const SecretBytes& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        key_ = SecretBytes(key.data(), key.size());
    }

private:
    std::mutex mutex_;
    SecretBytes key_;
};

std::mutex& store_mutex() {
    static std::mutex m;
    return m;
}

// Callers hold store_mutex while they use the returned reference.
std::shared_ptr<MasterKeyStore>& current_store() {
    static std::shared_ptr<MasterKeyStore> store;
    return store;
}

// Serialises creating the master key within the process.
std::mutex& create_mutex() {
    static std::mutex m;
    return m;
}

void check_key(const SecretBytes& key) {
    if (key.size() != kMasterKeySize) throw ProtectedStorageError("the stored master key has the wrong length");
}

// The lock spans load, store and reload. Otherwise two first-time callers could each store a key
// of their own, and values encrypted under the overwritten one would be lost.
SecretBytes load_or_create_key(MasterKeyStore& store) {
    std::lock_guard<std::mutex> lock(create_mutex());
    if (auto key = store.load()) {
        check_key(*key);
        return std::move(*key);
    }
    SecretBytes fresh(kMasterKeySize);
    if (RAND_priv_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1)
        throw ProtectedStorageError("the random source failed");
    store.store(fresh);
    // Read back what the store now holds, so that the key used is the one that was kept.
    auto kept = store.load();
    if (!kept) throw ProtectedStorageError("the keyring did not keep the master key");
    check_key(*kept);
    return std::move(*kept);
}

}  // namespace

std::shared_ptr<MasterKeyStore> memory_key_store() { return std::make_shared<MemoryKeyStore>(); }

std::shared_ptr<MasterKeyStore> master_key_store() {
    std::lock_guard<std::mutex> lock(store_mutex());
    auto& s = current_store();
    // Made on first need, so setting a null store brings the keyring back on the next call.
    if (!s) s = secret_service_key_store();
    return s;
}

void set_master_key_store(std::shared_ptr<MasterKeyStore> store) {
    std::lock_guard<std::mutex> lock(store_mutex());
    current_store() = std::move(store);
}

ScopedMasterKeyStore::ScopedMasterKeyStore(std::shared_ptr<MasterKeyStore> store) {
    std::lock_guard<std::mutex> lock(store_mutex());
    // What was there may be null, when no store was chosen yet; scopes that nest must end in
    // reverse order.
    previous_ = std::move(current_store());
    current_store() = std::move(store);
}

ScopedMasterKeyStore::~ScopedMasterKeyStore() { set_master_key_store(std::move(previous_)); }

bool is_protected_form(std::string_view stored) { return stored.substr(0, kProtectedPrefix.size()) == kProtectedPrefix; }

std::string protect_with(MasterKeyStore& store, std::string_view clear) {
    const SecretBytes key = load_or_create_key(store);
    // The layout is nonce, ciphertext, tag, and GCM keeps the length of the clear text. A 5-byte
    // value needs 12 + 5 + 16 = 33 bytes, with the tag at offset 17.
    std::vector<unsigned char> blob(kNonceSize + clear.size() + kTagSize);
    // Repeating a nonce under one key breaks GCM, so every call draws a new one.
    if (RAND_bytes(blob.data(), static_cast<int>(kNonceSize)) != 1) throw ProtectedStorageError("the random source failed");
    CipherCtx c;
    int len = 0;
    // The nonce length is set before the nonce is given, and the tag exists once the final step
    // has run.
    if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), blob.data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, blob.data() + kNonceSize, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                          static_cast<int>(clear.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, blob.data() + kNonceSize + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            blob.data() + kNonceSize + clear.size()) != 1)
        throw ProtectedStorageError("encryption failed");
    return std::string(kProtectedPrefix) + base64_encode(blob.data(), blob.size());
}

SecretString unprotect_with(MasterKeyStore& store, std::string_view stored) {
    if (!is_protected_form(stored)) throw ProtectedStorageError("not a protected value");
    auto blob = base64_decode(stored.substr(kProtectedPrefix.size()));
    // Even an empty value takes 12 + 16 = 28 bytes; less would make the subtraction for n wrap
    // round.
    if (!blob || blob->size() < kNonceSize + kTagSize) throw ProtectedStorageError("malformed protected value");
    auto key = store.load();
    if (!key) throw ProtectedStorageError("the keyring holds no master key");
    check_key(*key);
    const std::size_t n = blob->size() - kNonceSize - kTagSize;
    SecretBytes clear(n + 1);  // one spare byte so that an empty value still has a buffer
    unsigned char* ct = blob->data() + kNonceSize;
    CipherCtx c;
    int len = 0, fin = 0;
    // The decrypted bytes are unverified until the final call compares the tag, so the tag is set
    // before it and clear is used after the whole chain succeeds.
    const bool ok =
        c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->data(), blob->data()) == 1 &&
        EVP_DecryptUpdate(c.ctx, clear.data(), &len, ct, static_cast<int>(n)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), ct + n) == 1 &&
        EVP_DecryptFinal_ex(c.ctx, clear.data() + len, &fin) == 1;
    if (!ok) throw ProtectedStorageError("the value was not protected with this keyring's key");
    return SecretString(std::string_view(reinterpret_cast<const char*>(clear.data()), n));
}

// The temporary shared pointer lives until the call ends, so the store stays alive even if another
// thread replaces it meanwhile.
std::string protect(std::string_view clear) { return protect_with(*master_key_store(), clear); }
SecretString unprotect(std::string_view stored) { return unprotect_with(*master_key_store(), stored); }

}  // namespace kestrin::platform
