#pragma once
// Commands run through the real dispatch layer on a fresh database, with the master key kept
// in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "audit/db/database.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "setup/mod/runtime.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

class CommandFixture : public ::testing::Test {
protected:
    TempDir dir;
    platform::ScopedMasterKeyStore keys{platform::memory_key_store()};
    std::shared_ptr<AppState> state = make_app_state(open_audit_db_in(dir.path()));
    Dispatcher dispatcher{CommandTable::with_handlers(), CommandContext{state, std::make_shared<SetupRuntime>()}};

    Reply call(const std::string& name, const Json& args = Json::object()) { return dispatcher.call(name, args); }
    // The success value; fails the test on an error reply.
    Json ok(const std::string& name, const Json& args = Json::object()) {
        Reply r = call(name, args);
        EXPECT_TRUE(r.ok) << name << ": " << json::dump(r.value);
        return r.value;
    }
    // The error text; fails the test on success.
    std::string error(const std::string& name, const Json& args = Json::object()) {
        Reply r = call(name, args);
        EXPECT_FALSE(r.ok) << name << " succeeded: " << json::dump(r.value);
        return r.value.is_string() ? r.value.get<std::string>() : json::dump(r.value);
    }
    template <typename F>
    auto with_db(F&& f) {
        return state->db->with(std::forward<F>(f));
    }
    // A declaration row written straight into the store; no signature is made or checked.
    void add_declaration(std::int64_t entry_id, const std::string& kind, std::int64_t created_at,
                         const std::optional<std::string>& reason = std::nullopt,
                         const std::string& signer_public_key_hex = "aa", const std::string& signature_hex = "bb") {
        with_db([&](AuditDb& db) {
            db.prepare(
                  "INSERT INTO attestations (linked_entry_id, kind, reason, signer_public_key_hex, signature_hex, "
                  "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
                .bind(1, entry_id)
                .bind(2, kind)
                .bind(3, reason)
                .bind(4, signer_public_key_hex)
                .bind(5, signature_hex)
                .bind(6, created_at)
                .run();
        });
    }
};

}  // namespace kestrin::test
