#pragma once
// Commands run through the real dispatch layer on a fresh database, with the master key kept
// in memory.

#include <gtest/gtest.h>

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
};

}  // namespace kestrin::test
