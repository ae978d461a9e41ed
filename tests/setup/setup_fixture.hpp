#pragma once
// A data folder, a scripted download server and a manifest of small test files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "setup/manifest/manifest.hpp"
#include "setup/mod/runtime.hpp"
#include "support/loopback_server.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace fs = std::filesystem;

// Deterministic bytes that differ at every offset that matters.
inline std::string pattern_bytes(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

// A deflated ZIP made by Python's zipfile; entries are "NAME=SOURCE" (see make_setup_files.py).
inline void make_zip(const fs::path& out, const std::vector<std::string>& entries) {
    std::vector<std::string> args = {"zip", out.string()};
    args.insert(args.end(), entries.begin(), entries.end());
    auto r = run_python_script("setup/make_setup_files.py", args);
    ASSERT_EQ(r.status, 0) << r.err;
}

// cf.onnx, vav.onnx and audio.onnx in `dir`, with the input names and shapes of the detectors.
inline void make_test_models(const fs::path& dir) {
    fs::create_directories(dir);
    auto r = run_python_script("setup/make_setup_files.py", {"models", dir.string()});
    ASSERT_EQ(r.status, 0) << r.err;
}

class SetupFixture {
public:
    SetupFixture() {
        fs::create_directories(files_);
        write_routes();
    }

    fs::path data_dir() const { return data_; }
    fs::path file(const std::string& name) const { return files_ / name; }

    void start_server() {
        server_ = std::make_unique<LoopbackServer>(test_source_dir() / "setup" / "download_server.py",
                                                  std::vector<std::string>{routes_file_.string(), log_.string()});
    }
    std::string url(const std::string& route) const { return server_->base_url() + route; }

    // Serves `file` at `route`, one script step per request.
    void route(const std::string& path, const fs::path& served, const std::vector<std::string>& script) {
        routes_["routes"][path] = {{"file", served.string()}, {"script", script}};
        write_routes();
    }

    std::vector<Json> requests() const { return read_json_lines(log_); }

    // A manifest item for a file of ours, served at "/<id>".
    ManifestItem item(const std::string& id, const fs::path& served, const std::string& rel_path, bool archive) {
        ManifestItem m;
        m.id = id;
        m.label = id;
        m.url = url("/" + id);
        m.sha256 = python_sha256(served);
        m.rel_path = rel_path;
        m.licence = "test";
        m.size = fs::file_size(served);
        m.is_archive = archive;
        return m;
    }

    // Makes an item count as installed without downloading it.
    void preinstall(const ManifestItem& m) {
        if (m.is_archive) {
            const auto dir = ffmpeg_dir(data_);
            fs::create_directories(dir);
            for (const char* n : {kFfmpegToolName, kFfprobeToolName, kFfmpegVersionMarker}) write_file(dir / n, "x");
            return;
        }
        const auto dest = item_target_path(m, data_);
        fs::create_directories(dest.parent_path());
        write_file(dest, std::string(m.size, 'i'));
    }

    SetupConfig config(std::vector<ManifestItem> manifest) const {
        SetupConfig c;
        c.manifest = std::move(manifest);
        const fs::path d = data_;
        c.data_dir = [d] { return d; };
        c.free_space = [](const fs::path&) { return std::uint64_t{0}; };
        c.read_timeout = std::chrono::milliseconds(1000);
        c.connect_timeout = std::chrono::milliseconds(5000);
        return c;
    }

private:
    void write_routes() { write_file(routes_file_, json::dump(routes_)); }

    TempDir tmp_;
    fs::path data_ = tmp_ / "data";
    fs::path files_ = tmp_ / "files";
    fs::path routes_file_ = tmp_ / "routes.json";
    fs::path log_ = tmp_ / "requests.jsonl";
    Json routes_ = {{"routes", Json::object()}};
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace kestrin::test
