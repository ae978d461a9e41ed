#pragma once
// A fresh database with a signing identity and its certificate, media made on the spot, and the
// independent C2PA reader to check the stamped copies with.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"
#include "base/file_names.hpp"
#include "crypto/identity/identity.hpp"
#include "stamping/pipeline/pipeline.hpp"
#include "support/command_fixture.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

// What the independent reader made of a file.
struct C2paRead {
    int status = -1;  // 0 Valid/Trusted, 1 Invalid, 2 no manifest or unreadable
    std::string state;
    std::vector<std::string> failure, success;
    Json full;  // crjson, active label, store (with --full)

    // The active manifest of the cr-JSON (null when there is none).
    Json active_manifest() const {
        if (!full.contains("crjson") || !full.contains("active")) return nullptr;
        for (const auto& m : full["crjson"].value("manifests", Json::array()))
            if (m.value("label", "") == full["active"]) return m;
        return nullptr;
    }
    // An assertion's data in the active manifest by its label; null when absent.
    Json assertion(const std::string& label) const {
        Json m = active_manifest();
        if (!m.is_object() || !m.contains("assertions")) return nullptr;
        const Json& a = m["assertions"];
        if (a.is_object()) return a.contains(label) ? a[label] : Json(nullptr);
        for (const auto& item : a)
            if (item.value("label", "") == label) return item.contains("data") ? item["data"] : item;
        return nullptr;
    }
};

inline std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

inline std::string fixtures_py() { return (test_source_dir() / "stamping" / "stamp_fixtures.py").string(); }

// The reader's verdict on a file; the reader is installed under tests/node_modules by setup.
inline C2paRead read_c2pa(const std::filesystem::path& file) {
    ProcessResult r = run_process({"node", (test_source_dir() / "stamping" / "c2pa_read.mjs").string(), file.string(), "--full"});
    C2paRead out;
    out.status = r.status;
    auto j = json::parse_strict(r.out);
    EXPECT_TRUE(j.has_value()) << "reader output: " << r.out << r.err;
    if (!j) return out;
    out.full = *j;
    out.state = j->value("state", "");
    for (const auto& c : j->value("failure", Json::array())) out.failure.push_back(c.get<std::string>());
    for (const auto& c : j->value("success", Json::array())) out.success.push_back(c.get<std::string>());
    return out;
}

inline std::string python_out(const std::vector<std::string>& args) {
    std::vector<std::string> argv{system_python(), fixtures_py()};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessResult r = run_process(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// SHA-256 of the decoded pixels (Pillow).
inline std::string pixel_digest(const std::filesystem::path& image) {
    std::string s = python_out({"pixels", image.string()});
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Flips one byte of a file.
inline void flip_byte(const std::filesystem::path& file, std::uint64_t offset) {
    std::string b = read_file(file);
    ASSERT_LT(offset, b.size());
    b[offset] = static_cast<char>(b[offset] ^ 0x01);
    write_file(file, b);
}
// The offset of the first occurrence of needle in the file at or after start.
inline std::uint64_t find_in_file(const std::filesystem::path& file, std::string_view needle, std::uint64_t start = 0) {
    const std::string b = read_file(file);
    const auto at = b.find(needle, start);
    EXPECT_NE(at, std::string::npos) << "not found in " << file;
    return at == std::string::npos ? 0 : at;
}

class StampFixture : public CommandFixture {
protected:
    // Sign with the certificate the product makes itself rather than the test one.
    bool product_certificate = false;

    void SetUp() override {
        ok("generate_identity");
        if (product_certificate) {
            ok("generate_certificate");
            return;
        }
        const std::string seed = with_db([](AuditDb& d) { return std::string(load_secret_key_hex(d).str()); });
        const std::string pem = python_out({"cert", seed});
        ASSERT_NE(pem.find("BEGIN CERTIFICATE"), std::string::npos);
        with_db([&](AuditDb& d) {
            d.prepare("UPDATE crypto_identity SET certificate_pem = ?1 WHERE id = 1").bind(1, pem).run();
        });
    }

    // Logs a file as an entry, with an optional analysis.
    AuditEntry record(const std::filesystem::path& path, std::optional<Verdict> verdict = std::nullopt,
                      float ai_probability = 0.5f) {
        return with_db([&](AuditDb& d) {
            AuditEntry e = insert_entry(d, path.filename().string(), path.string(),
                                        static_cast<std::int64_t>(std::filesystem::file_size(path)),
                                        file_type_from_extension(extension_of(path).value_or("")), hash_file(path));
            if (verdict) {
                AnalysisResult r;
                r.model_name = "test-model";
                r.model_version = "test-model-1.0";
                r.ai_probability = ai_probability;
                r.authentic_probability = 1.0f - ai_probability;
                r.verdict = *verdict;
                save_analysis(d, e.id, r);
            }
            return get_entry(d, e.id);
        });
    }

    // A declaration row as the attestation commands store it.
    void attest(std::int64_t entry_id, const std::string& kind, std::optional<std::string> reason,
                std::int64_t created_at) {
        add_declaration(entry_id, kind, created_at, reason, std::string(64, 'a'), std::string(128, 'b'));
    }

    // A stamp request with the stored identity and the entry's declarations.
    StampRequest request(const AuditEntry& entry) {
        StampRequest req;
        req.identity = with_db([](AuditDb& d) { return load_stamping_identity(d); });
        req.attestations = with_db([&](AuditDb& d) { return complete_attestations_for_entry(d, entry.id); });
        req.source_path = entry.file_path;
        req.entry = entry;
        return req;
    }
    // That request through the pipeline.
    StampOutcome stamp(const AuditEntry& entry) {
        StampRequest req = request(entry);
        return run_stamp_pipeline(req);
    }
    // The independent reader's verdict on a copy, expected valid with an untrusted signer only.
    C2paRead expect_valid_copy(const std::filesystem::path& copy) {
        C2paRead r = read_c2pa(copy);
        EXPECT_EQ(r.state, "Valid") << copy << ": " << json::dump(r.full["store"]);
        EXPECT_EQ(r.failure, std::vector<std::string>{"signingCredential.untrusted"}) << copy;
        return r;
    }

    std::filesystem::path make_jpeg(const std::string& name, int w = 64, int h = 48, bool exif = false) {
        const auto p = dir / name;
        std::vector<std::string> args{"jpeg", p.string(), std::to_string(w), std::to_string(h)};
        if (exif) args.push_back("exif");
        python_out(args);
        return p;
    }
    std::filesystem::path make_png(const std::string& name, int w = 64, int h = 48) {
        const auto p = dir / name;
        python_out({"png", p.string(), std::to_string(w), std::to_string(h)});
        return p;
    }
};

}  // namespace kestrin::test
