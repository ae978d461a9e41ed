/*
 * Drives the identity commands from outside in two ways. The IdentityCommands tests call the
 * dispatcher inside the test process, with the master key in memory, and may alter the database
 * row between calls. The IdentityEndToEnd tests start one process per command, so what one command
 * leaves for the next has to pass through the data directory and the keyring. In both,
 * generate_identity must come before any command that reads or signs. Signatures are checked by a
 * Python helper.
 */
#include <gtest/gtest.h>

#include "audit/db/database.hpp"
#include "base/encoding.hpp"
#include "crypto/identity/identity.hpp"
#include "support/command_fixture.hpp"
#include "support/keyring_session.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

using IdentityCommands = test::CommandFixture;

// Going through unsigned char gives numbers from 0 to 255; a plain char could turn 0xff into -1.
// An empty string gives an empty array.
Json bytes_json(const std::string& s) {
    Json a = Json::array();
    for (unsigned char c : s) a.push_back(c);
    return a;
}

TEST_F(IdentityCommands, WithoutIdentityEveryReaderRepliesNoIdentity) {
    EXPECT_EQ(ok("identity_exists"), false);
    for (const char* name : {"get_public_key", "reveal_mnemonic"})
        EXPECT_EQ(error(name), "no cryptographic identity found") << name;
    EXPECT_EQ(error("sign_bytes", {{"payload", Json::array()}}), "no cryptographic identity found");
}

TEST_F(IdentityCommands, GenerateThenReadBackAndSign) {
    const Json id = ok("generate_identity");
    ASSERT_TRUE(id.is_object());
    ASSERT_EQ(id.size(), 2u);
    // Sorted keys would put "mnemonic" first, so this shows that the reply keeps its own field
    // order.
    EXPECT_EQ(id.begin().key(), "publicKeyHex");
    const std::string pub = id["publicKeyHex"], phrase = id["mnemonic"];
    EXPECT_EQ(ok("identity_exists"), true);
    EXPECT_EQ(ok("get_public_key"), pub);
    EXPECT_EQ(ok("reveal_mnemonic"), phrase);
    EXPECT_EQ(error("generate_identity"), "cryptographic identity already exists");
    // The refused second attempt must leave the first key in place.
    EXPECT_EQ(ok("get_public_key"), pub);

    // The second payload needs its length, nine bytes, because it starts with a zero byte. Both an
    // empty payload and bytes that are not UTF-8 must sign.
    for (const std::string& payload : {std::string(), std::string("\x00\xff signed", 9)}) {
        const Json sig = ok("sign_bytes", {{"payload", bytes_json(payload)}});
        ASSERT_TRUE(sig.is_string());
        EXPECT_EQ(sig, ok("sign_bytes", {{"payload", bytes_json(payload)}})) << "deterministic";
        EXPECT_TRUE(test::python_ed25519_verifies(pub, payload, sig.get<std::string>()));
    }
}

TEST_F(IdentityCommands, DamagedStoredKeyRepliesKeyOperationError) {
    ok("generate_identity");
    struct Case {
        std::string stored, reply;
    };
    // The values are properly protected, so unprotecting succeeds and the complaint is about the
    // key inside: 63 digits do not pair up into bytes, and 62 give only 31.
    const std::vector<Case> cases = {
        {platform::protect(std::string(63, 'a')), "key operation failed: invalid secret key hex"},
        {platform::protect(std::string(62, 'a')), "key operation failed: secret key must be 32 bytes"},
    };
    for (const auto& c : cases) {
        with_db([&](AuditDb& db) {
            db.prepare("UPDATE crypto_identity SET secret_key_hex = ?1").bind(1, c.stored).run();
        });
        EXPECT_EQ(error("sign_bytes", {{"payload", Json::array()}}), c.reply);
    }
}

// The application against a real keyring, one command per process as the front end would call.
class IdentityEndToEnd : public ::testing::Test {
protected:
    // The keyring session has to be there before the first command process starts.
    void SetUp() override { test::KeyringSession::instance(); }
    test::TempDir data;
    test::ProcessResult call(const std::string& name, const std::string& args = "{}",
                             const std::vector<std::string>& env = {}) {
        // Points the application at this test's own directory, so no two tests share a database.
        std::vector<std::string> e = {"XDG_DATA_HOME=" + data.path().string()};
        e.insert(e.end(), env.begin(), env.end());
        return test::run_process({test::kestrin_call_path(), name, args}, e);
    }
    // Must match the place the application chooses under XDG_DATA_HOME, because the tests open and
    // search this file directly.
    std::filesystem::path db_file() const { return data.path() / "eu.kestrin.app" / "audit.db"; }
};

TEST_F(IdentityEndToEnd, PhraseRoundTripsAndNeverReachesTheDatabaseInClear) {
    // Hold a connection open so that the write-ahead log stays on disk to be searched.
    ASSERT_EQ(call("identity_exists").out, "false\n");
    // The command above has already created the file. SQLite removes the log when the last
    // connection closes, and it opens files lazily, so the query is what makes this connection
    // take part.
    auto watcher = AuditDb::open(db_file());
    watcher->exec("SELECT COUNT(*) FROM crypto_identity");

    auto gen = call("generate_identity");
    ASSERT_EQ(gen.status, 0) << gen.out << gen.err;
    auto id = json::parse_strict(gen.out);
    ASSERT_TRUE(id);
    const std::string phrase = (*id)["mnemonic"], pub = (*id)["publicKeyHex"];
    auto reveal = call("reveal_mnemonic");
    EXPECT_EQ(reveal.out, "\"" + phrase + "\"\n");
    EXPECT_EQ(call("get_public_key").out, "\"" + pub + "\"\n");
    EXPECT_EQ(gen.err + reveal.err, "") << "nothing logged";

    IdentityKeys keys = keys_from_mnemonic(phrase);
    // Ties the derived keys to the stored identity; otherwise the searches below could look for a
    // secret that was never used.
    EXPECT_EQ(hex_encode(keys.public_key.data(), 32), pub);
    const std::string secret_hex = hex_encode(keys.secret_key.data(), 32);
    const std::string secret_raw(reinterpret_cast<const char*>(keys.secret_key.data()), 32);
    const std::string wal = test::read_file(db_file().string() + "-wal");
    ASSERT_FALSE(wal.empty());
    const std::string main_file = test::read_file(db_file());
    // A control: the public key is stored in clear, so finding it shows that the row lies in the
    // bytes searched and that the misses below mean something.
    EXPECT_NE((main_file + wal).find(pub), std::string::npos) << "the search sees the identity row";
    for (const auto& [name, bytes] : {std::pair{"audit.db", main_file}, std::pair{"audit.db-wal", wal}}) {
        EXPECT_EQ(bytes.find(phrase), std::string::npos) << name;
        // Looks for the opening words alone, up to the first blank at or after position 20, in
        // case only part of the phrase was written.
        EXPECT_EQ(bytes.find(phrase.substr(0, phrase.find(' ', 20))), std::string::npos) << name;
        EXPECT_EQ(bytes.find(secret_hex), std::string::npos) << name;
        EXPECT_EQ(bytes.find(secret_raw), std::string::npos) << name;
    }

    auto sig = call("sign_bytes", "{\"payload\":[104,105]}");
    ASSERT_EQ(sig.status, 0) << sig.out;
    // The output is a JSON string: skip the quote and take 128 hex digits, a signature of 64
    // bytes. The payload 104, 105 is "hi".
    EXPECT_TRUE(test::python_ed25519_verifies(pub, "hi", sig.out.substr(1, 128)));
}

TEST_F(IdentityEndToEnd, WithoutKeyringNoIdentityIsCreated) {
    const std::vector<std::string> no_bus = {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (data.path() / "no-bus").string(),
                                             "DISPLAY"};
    auto gen = call("generate_identity", "{}", no_bus);
    EXPECT_EQ(gen.status, 1);
    // Only the start is compared, since the rest is the reason given for the keyring failure.
    EXPECT_EQ(gen.out.rfind("key operation failed: protected storage unavailable: keyring unavailable: ", 0), 0u)
        << gen.out;
    // This answer needs no keyring, and it shows that the failed attempt stored no row.
    EXPECT_EQ(call("identity_exists", "{}", no_bus).out, "false\n");
    // Nothing was left behind that would block a later attempt with the keyring.
    auto retry = call("generate_identity");
    EXPECT_EQ(retry.status, 0) << retry.out;
}

}  // namespace
}  // namespace kestrin
