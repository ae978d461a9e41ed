/*
 * Calls the identity functions directly on a fresh database, with the master key held in memory.
 * Creation makes a phrase, derives the keys from it and stores secret and phrase in protected form
 * beside the public key in clear; the load functions undo that. Other tests write the row by hand
 * to reach states that creation does not produce: clear values, values protected under another key
 * and malformed texts. The loaders of secrets report such unreadable values as a missing identity,
 * while has_identity and create_identity still see the row.
 */
#include <gtest/gtest.h>

#include <thread>

#include "audit/db/database.hpp"
#include "base/encoding.hpp"
#include "crypto/identity/identity.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

constexpr const char* kAbandonPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
// Must be the public key of the phrase above, since a signature made with the derived secret is
// verified against it.
constexpr const char* kAbandonPublic = "c5785e1865b708938aff8161d573006496663b1aa10834e396dc566869a2c66a";

class IdentityDb : public ::testing::Test {
protected:
    test::TempDir dir;
    // Stays in force for the whole test. Some tests put a second store over it for a while to
    // change or remove the master key.
    platform::ScopedMasterKeyStore keys{platform::memory_key_store()};
    std::unique_ptr<AuditDb> db = open_audit_db_in(dir.path());

    // The name is pasted into the SQL because a column name cannot be bound, so pass constants
    // only. NULL and an empty text both come back as "".
    std::string column(const char* name) {
        Statement st = db->prepare(std::string("SELECT ") + name + " FROM crypto_identity WHERE id = 1");
        EXPECT_TRUE(st.step());
        return st.column_as_text(0).value_or("");
    }
    // Stores the texts exactly as given, with no protection and no checks.
    void insert_row(const std::string& pub, const std::string& secret, const std::string& phrase) {
        db->prepare("INSERT INTO crypto_identity (id, public_key_hex, secret_key_hex, mnemonic, created_at) "
                    "VALUES (1, ?1, ?2, ?3, 0)")
            .bind(1, pub)
            .bind(2, secret)
            .bind(3, phrase)
            .run();
    }
};

std::string display_of(const std::function<void()>& f) { return test::error_text<IdentityError>(f); }

TEST_F(IdentityDb, WithoutIdentityReadersReportNoIdentity) {
    EXPECT_FALSE(has_identity(*db));
    for (const auto& f : std::vector<std::function<void()>>{
             [&] { load_public_key_hex(*db); }, [&] { load_secret_key_hex(*db); }, [&] { load_mnemonic(*db); }})
        EXPECT_EQ(display_of(f), "no cryptographic identity found");
}

TEST_F(IdentityDb, CreatedIdentityIsStoredProtectedAndReadsBack) {
    const auto before = std::time(nullptr);
    NewIdentity id = create_identity(*db);
    EXPECT_TRUE(has_identity(*db));
    // Deriving the keys again from the phrase shows that the phrase alone is enough to get the
    // identity back.
    IdentityKeys derived = keys_from_mnemonic(id.mnemonic);
    EXPECT_EQ(id.public_key_hex, hex_encode(derived.public_key.data(), 32));
    EXPECT_EQ(load_public_key_hex(*db), id.public_key_hex);
    EXPECT_EQ(load_mnemonic(*db).str(), id.mnemonic.str());
    const std::string secret = hex_encode(derived.secret_key.data(), 32);
    EXPECT_EQ(load_secret_key_hex(*db).str(), secret);

    const Json j = new_identity_to_json(id);
    // The text is compared whole, so the field names and their order are fixed.
    EXPECT_EQ(json::dump(j), "{\"publicKeyHex\":\"" + id.public_key_hex + "\",\"mnemonic\":\"" + id.mnemonic.str() + "\"}");

    EXPECT_EQ(column("public_key_hex"), id.public_key_hex);
    // Each column is searched for both secrets, so swapping the two would not hide a value stored
    // in clear.
    for (const char* col : {"secret_key_hex", "mnemonic"}) {
        const std::string stored = column(col);
        EXPECT_EQ(stored.substr(0, 4), "kp1:") << col;
        EXPECT_EQ(stored.find(secret), std::string::npos) << col;
        EXPECT_EQ(stored.find(id.mnemonic.str().substr(0, 20)), std::string::npos) << col;
    }
    // The time is in whole seconds and must lie between the clock readings before and after
    // creation.
    const auto created = std::stoll(column("created_at"));
    EXPECT_GE(created, before);
    EXPECT_LE(created, std::time(nullptr));
    EXPECT_EQ(column("certificate_pem"), "");
}

TEST_F(IdentityDb, SecondCreationIsRefusedAndKeepsTheFirstKey) {
    NewIdentity first = create_identity(*db);
    const std::string stored_secret = column("secret_key_hex");
    EXPECT_EQ(display_of([&] { create_identity(*db); }), "cryptographic identity already exists");
    EXPECT_EQ(load_public_key_hex(*db), first.public_key_hex);
    // Compares the stored text itself, so a replaced value would show even if the public key had
    // stayed the same.
    EXPECT_EQ(column("secret_key_hex"), stored_secret);
}

TEST_F(IdentityDb, ConcurrentCreationMakesOneRow) {
    std::mutex lock;  // the database lock of the application
    std::atomic<int> made{0}, refused{0};
    std::vector<std::thread> threads;
    // Each thread holds the lock for its whole attempt, so the connection is used by one thread at
    // a time and the order is left to chance. Whichever comes first creates the row and the other
    // three find it.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            std::lock_guard<std::mutex> g(lock);
            try {
                create_identity(*db);
                ++made;
            } catch (const IdentityError& e) {
                // Other kinds of error are not counted, so they would leave the total below three
                // and fail the test.
                if (e.kind() == IdentityError::Kind::IdentityExists) ++refused;
            }
        });
    // All threads must end before the counters are read and before the lock and the database go
    // away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(refused, 3);
}

TEST_F(IdentityDb, ClearValuesOfAnEarlierVersionAreStillRead) {
    IdentityKeys k = keys_from_mnemonic(kAbandonPhrase);
    const std::string secret = hex_encode(k.secret_key.data(), 32);
    // Neither value has the "kp1:" prefix, and both are accepted as they stand.
    insert_row(kAbandonPublic, secret, kAbandonPhrase);
    EXPECT_EQ(load_secret_key_hex(*db).str(), secret);
    EXPECT_EQ(load_mnemonic(*db).str(), kAbandonPhrase);
    const std::string sig = sign_message(load_secret_key_hex(*db), "payload");
    // Verifying against the stored public key shows that the loaded secret is usable and belongs
    // to it.
    EXPECT_TRUE(verify_signature(load_public_key_hex(*db), "payload", sig));
}

TEST_F(IdentityDb, UpperCaseClearSecretIsRead) {
    IdentityKeys k = keys_from_mnemonic(kAbandonPhrase);
    std::string secret = hex_encode(k.secret_key.data(), 32);
    // The cast through unsigned char is needed because toupper is undefined for negative values.
    for (auto& c : secret) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    insert_row(kAbandonPublic, secret, kAbandonPhrase);
    // The text comes back in upper case as stored; loading does not change it to lower case.
    EXPECT_EQ(load_secret_key_hex(*db).str(), secret);
}

TEST_F(IdentityDb, ValuesThatCannotBeUnprotectedReadAsNoIdentity) {
    // Protected under another master key (a database copied from another account).
    std::string secret, phrase;
    {
        // Replaces the master key for this block only. After the closing brace the fixture's own
        // key is back, and it cannot open these two values.
        platform::ScopedMasterKeyStore other(platform::memory_key_store());
        secret = platform::protect(std::string(64, 'a'));
        phrase = platform::protect(kAbandonPhrase);
    }
    insert_row(kAbandonPublic, secret, phrase);
    // The row still counts as an identity and its public key stays readable. Creation is therefore
    // refused, and the unreadable secret is not overwritten.
    EXPECT_TRUE(has_identity(*db));
    EXPECT_EQ(load_public_key_hex(*db), kAbandonPublic);
    EXPECT_EQ(display_of([&] { load_secret_key_hex(*db); }), "no cryptographic identity found");
    EXPECT_EQ(display_of([&] { load_mnemonic(*db); }), "no cryptographic identity found");
    EXPECT_EQ(display_of([&] { create_identity(*db); }), "cryptographic identity already exists");
    EXPECT_EQ(column("secret_key_hex"), secret);
}

TEST_F(IdentityDb, StoredTextsOutsideBothFormsReadAsNoIdentity) {
    struct Case {
        std::string secret, phrase;
    };
    // In each case both texts are bad, so one row tests both loaders.
    const std::vector<Case> cases = {
        {std::string(63, 'a'), "abandon  about"},       // too short; double blank
        {std::string(64, 'g'), "Abandon about"},        // not hex; capital letter
        {"kp1:" + std::string(64, 'a'), " abandon"},    // not a value we made; leading blank
    };
    for (const auto& c : cases) {
        // Every case inserts the row with id 1, so the one before it must go first.
        db->exec("DELETE FROM crypto_identity");
        insert_row(kAbandonPublic, c.secret, c.phrase);
        EXPECT_EQ(display_of([&] { load_secret_key_hex(*db); }), "no cryptographic identity found") << c.secret;
        EXPECT_EQ(display_of([&] { load_mnemonic(*db); }), "no cryptographic identity found") << c.phrase;
    }
}

TEST_F(IdentityDb, NoKeyringMeansNoIdentityIsCreated) {
    // Stands for a keyring that cannot be reached: loading the master key already throws. The
    // expected message carries the text thrown by load, which shows where creation stopped.
    struct Unreachable final : platform::MasterKeyStore {
        std::optional<SecretBytes> load() override {
            throw platform::ProtectedStorageError("keyring unavailable: no session bus");
        }
        void store(const SecretBytes&) override { throw platform::ProtectedStorageError("unreachable"); }
    };
    platform::ScopedMasterKeyStore none(std::make_shared<Unreachable>());
    EXPECT_EQ(display_of([&] { create_identity(*db); }),
              "key operation failed: protected storage unavailable: keyring unavailable: no session bus");
    // Creation must fail before the row is written; a row left behind would make every later
    // attempt report an existing identity.
    EXPECT_FALSE(has_identity(*db));
}

TEST_F(IdentityDb, DamagedTableIsADatabaseError) {
    db->exec("DROP TABLE crypto_identity");
    // has_identity and create_identity pass the database's own message on, while
    // load_public_key_hex turns the same failure into a missing identity. Callers of the loader
    // cannot tell the two apart.
    EXPECT_EQ(display_of([&] { has_identity(*db); }), "database error: no such table: crypto_identity");
    EXPECT_EQ(display_of([&] { create_identity(*db); }), "database error: no such table: crypto_identity");
    EXPECT_EQ(display_of([&] { load_public_key_hex(*db); }), "no cryptographic identity found");
}

}  // namespace
}  // namespace kestrin
