#pragma once
// A fresh database with an in-memory master key, the command layer, and the fake verification
// service on loopback that checks every request it receives on its own.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "audit/db/entries.hpp"
#include "support/command_fixture.hpp"
#include "support/loopback_server.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace fs = std::filesystem;

// A scripted answer with a status and a body as it is.
inline Json body_step(int status, const std::string& body) { return {{"status", status}, {"body", body}}; }

class NetworkFixture : public CommandFixture {
protected:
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
    std::vector<Json> requests() const { return read_json_lines(log_file); }

    std::string make_identity() { return ok("generate_identity")["publicKeyHex"].get<std::string>(); }

    // A recorded file with an optional analysis.
    std::int64_t add_entry(const std::string& sha256, const std::optional<AnalysisResult>& analysis = std::nullopt) {
        return with_db([&](AuditDb& db) {
            const AuditEntry e = insert_entry(db, "clip.wav", "/media/clip.wav", 1234, FileType::Audio, sha256);
            if (analysis) save_analysis(db, e.id, *analysis);
            return e.id;
        });
    }
    void sql(const std::string& statement) {
        with_db([&](AuditDb& db) { db.exec(statement); });
    }
};

// The reply's outcome and its compact JSON or error text; `reply` is a prefix when it ends in "...".
inline void expect_reply(const Reply& r, bool ok, const std::string& reply) {
    EXPECT_EQ(r.ok, ok) << json::dump(r.value);
    const std::string got = r.ok ? json::dump(r.value) : r.value.get<std::string>();
    if (reply.size() > 3 && reply.compare(reply.size() - 3, 3, "...") == 0) {
        EXPECT_EQ(got.rfind(reply.substr(0, reply.size() - 3), 0), 0u) << got;
    } else {
        EXPECT_EQ(got, reply);
    }
}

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
