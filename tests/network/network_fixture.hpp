#pragma once
// A fresh database with an in-memory master key, the command layer, and the fake verification
// service on loopback that checks every request it receives on its own.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/database.hpp"
#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "setup/mod/runtime.hpp"
#include "support/loopback_server.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace fs = std::filesystem;

class NetworkFixture : public ::testing::Test {
protected:
    TempDir dir;
    platform::ScopedMasterKeyStore keys{platform::memory_key_store()};
    std::shared_ptr<AppState> state = make_app_state(open_audit_db_in(dir.path()));
    Dispatcher dispatcher{CommandTable::with_handlers(), CommandContext{state, std::make_shared<SetupRuntime>()}};
    fs::path script_file = dir / "script.json";
    fs::path log_file = dir / "requests.jsonl";
    Json script_json = Json::object();
    std::unique_ptr<LoopbackServer> service;
    std::optional<ScopedEnv> base;

    void SetUp() override {
        write_file(script_file, "{}");
        service = std::make_unique<LoopbackServer>(test_source_dir() / "network" / "verify_service.py",
                                                   std::vector<std::string>{script_file.string(), log_file.string()});
        base.emplace("KESTRIN_NETWORK_BASE", service->base_url());
    }

    // The service's answers to `path`, one step per request (the last repeats).
    void script(const std::string& path, const Json& steps) {
        script_json[path] = steps;
        write_file(script_file, json::dump(script_json));
    }
    std::vector<Json> requests() const {
        std::vector<Json> out;
        std::ifstream in(log_file);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) out.push_back(Json::parse(line));
        return out;
    }

    Reply call(const std::string& name, const Json& args = Json::object()) { return dispatcher.call(name, args); }
    Json ok(const std::string& name, const Json& args = Json::object()) {
        Reply r = call(name, args);
        EXPECT_TRUE(r.ok) << name << ": " << json::dump(r.value);
        return r.value;
    }
    std::string error(const std::string& name, const Json& args = Json::object()) {
        Reply r = call(name, args);
        EXPECT_FALSE(r.ok) << name << " succeeded: " << json::dump(r.value);
        return r.value.is_string() ? r.value.get<std::string>() : json::dump(r.value);
    }
    template <typename F>
    auto with_db(F&& f) {
        return state->db->with(std::forward<F>(f));
    }

    std::string make_identity() { return ok("generate_identity")["publicKeyHex"].get<std::string>(); }

    // A recorded file with an optional analysis.
    std::int64_t add_entry(const std::string& sha256, const std::optional<AnalysisResult>& analysis = std::nullopt) {
        return with_db([&](AuditDb& db) {
            const AuditEntry e = insert_entry(db, "clip.wav", "/media/clip.wav", 1234, FileType::Audio, sha256);
            if (analysis) save_analysis(db, e.id, *analysis);
            return e.id;
        });
    }
    // A declaration row as the declarations store keeps it.
    void add_declaration(std::int64_t entry_id, const std::string& kind, std::int64_t created_at) {
        with_db([&](AuditDb& db) {
            db.prepare(
                  "INSERT INTO attestations (linked_entry_id, kind, reason, signer_public_key_hex, signature_hex, "
                  "created_at) VALUES (?1, ?2, NULL, 'aa', 'bb', ?3)")
                .bind(1, entry_id)
                .bind(2, kind)
                .bind(3, created_at)
                .run();
        });
    }
    void sql(const std::string& statement) {
        with_db([&](AuditDb& db) { db.exec(statement); });
    }
};

inline AnalysisResult analysis_with(Verdict v, const std::string& model = "deepfake-audio-detection") {
    AnalysisResult r;
    r.model_name = model;
    r.model_version = "1";
    r.ai_probability = 0.6f;
    r.authentic_probability = 0.4f;
    r.verdict = v;
    return r;
}

}  // namespace kestrin::test
