// The master key in the user's keyring through the Secret Service (libsecret).

#include <libsecret/secret.h>

#include <mutex>

#include "base/encoding.hpp"
#include "platform/protected_storage/protected_storage.hpp"

namespace kestrin::platform {

namespace {

// libsecret matches the schema name as well as the attributes, so changing either would hide a key
// that is already stored. The entry with the null name ends the attribute list.
const SecretSchema* master_key_schema() {
    static const SecretSchema schema = {
        "eu.kestrin.app.ProtectedStorage",
        SECRET_SCHEMA_NONE,
        {
            {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

constexpr const char* kPurpose = "master-key";
constexpr const char* kLabel = "Kestrin LUMET protected storage key";

// Takes over error and frees it once its message is copied. It may be null, as store also calls
// this when just the return value signals failure.
[[noreturn]] void fail(const char* what, GError* error) {
    std::string text = std::string("keyring unavailable: ") + what;
    if (error != nullptr) {
        text += ": ";
        text += error->message;
        g_error_free(error);
    }
    throw ProtectedStorageError(text);
}

class SecretServiceKeyStore final : public MasterKeyStore {
public:
    std::optional<SecretBytes> load() override {
        std::lock_guard<std::mutex> lock(mutex_);
        GError* error = nullptr;
        gchar* text = secret_password_lookup_sync(master_key_schema(), nullptr, &error, "purpose", kPurpose, nullptr);
        // Checked before the null text: an unreachable keyring taken for an empty one would make
        // load_or_create_key replace the master key.
        if (error != nullptr) fail("lookup failed", error);
        if (text == nullptr) return std::nullopt;
        const std::string_view view(text);
        auto bytes = base64_decode(view);
        // This ends the life of view; the decoded bytes are separate and wiped below.
        secret_password_free(text);
        if (!bytes) throw ProtectedStorageError("the keyring's master key is not in the expected form");
        SecretBytes key(bytes->data(), bytes->size());
        secure_wipe(*bytes);
        return key;
    }

    void store(const SecretBytes& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The keyring holds a C string, which a zero byte in the raw key would cut short; 32 bytes
        // become 44 Base64 characters.
        std::string text = base64_encode(key.data(), key.size());
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(master_key_schema(), SECRET_COLLECTION_DEFAULT, kLabel,
                                                       text.c_str(), nullptr, &error, "purpose", kPurpose, nullptr);
        // Wiped before fail can throw, so the encoded text is cleared on both paths.
        secure_wipe(text);
        if (!ok || error != nullptr) fail("storing the master key failed", error);
    }

private:
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<MasterKeyStore> secret_service_key_store() { return std::make_shared<SecretServiceKeyStore>(); }

}  // namespace kestrin::platform
