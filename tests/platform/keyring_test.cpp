// Against a real keyring daemon on a private session bus.

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "crypto/identity/identity.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "support/keyring_session.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

class Keyring : public ::testing::Test {
protected:
    void SetUp() override { test::KeyringSession::instance(); }
};

TEST_F(Keyring, MasterKeyIsKeptInTheKeyring) {
    auto store = platform::secret_service_key_store();
    const std::string a = platform::protect_with(*store, "first value");
    auto key = store->load();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32u);
    // A second store object (as another process would) reads the same key.
    auto again = platform::secret_service_key_store();
    EXPECT_EQ(platform::unprotect_with(*again, a).str(), "first value");
    const std::string b = platform::protect_with(*again, "second value");
    auto key2 = again->load();
    ASSERT_TRUE(key2);
    EXPECT_EQ(hex_encode(key->data(), 32), hex_encode(key2->data(), 32)) << "the first key is reused";
    EXPECT_EQ(platform::unprotect_with(*store, b).str(), "second value");
}

}  // namespace
}  // namespace kestrin
