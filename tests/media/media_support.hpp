#pragma once
// Helpers of the media tests: fixtures made with Debian's ffmpeg, test models, stub tools and
// an environment where the tools are found only where a test puts them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ffmpeg/ffmpeg.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "base/app_error.hpp"
#include "support/test_support.hpp"

namespace kestrin::test {

namespace fs = std::filesystem;

// Runs Debian's ffmpeg quietly; fails the test when it fails.
inline void ffmpeg_make(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/ffmpeg", "-v", "error", "-nostdin", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = run_process(argv);
    ASSERT_EQ(r.status, 0) << r.err;
}

inline void make_tone(const fs::path& out, double seconds, const std::string& freq = "440.5") {
    ffmpeg_make({"-f", "lavfi", "-i", "sine=frequency=" + freq + ":sample_rate=44100:duration=" + std::to_string(seconds),
                 "-c:a", "pcm_s16le", "file:" + out.string()});
}

// A small x264 clip without sound, 25 frames per second.
inline void make_clip(const fs::path& out, int seconds, const std::string& size = "64x48") {
    ffmpeg_make({"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25:duration=" + std::to_string(seconds), "-c:v",
                 "libx264", "-pix_fmt", "yuv420p", "file:" + out.string()});
}

// Raw 16 kHz mono f32le, decoded by the test itself.
inline std::vector<float> decode_f32(const fs::path& in, const fs::path& out) {
    ffmpeg_make({"-i", "file:" + in.string(), "-ar", "16000", "-ac", "1", "-f", "f32le", "file:" + out.string()});
    const std::string s = read_file(out);
    std::vector<float> v(s.size() / 4);
    std::memcpy(v.data(), s.data(), v.size() * 4);
    return v;
}

// A shell script used in place of a tool.
inline void write_stub(const fs::path& path, const std::string& body) {
    fs::create_directories(path.parent_path());
    write_file(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

inline std::string error_of(const std::function<void()>& f) { return error_text<AppError>(f); }

inline std::vector<fs::path> entries_of(const fs::path& dir) {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path());
    return v;
}

// Each test gets a private temporary folder (TMPDIR), a data folder without tools
// (XDG_DATA_HOME) and no FFMPEG_DIR; PATH still finds Debian's ffmpeg.
class MediaTest : public ::testing::Test {
protected:
    TempDir dir;
    const fs::path& models = test_models_dir();  // before TMPDIR changes
    fs::path tmp = dir / "tmp";
    fs::path data = dir / "data";
    ScopedEnv tmpdir_env{"TMPDIR", (dir / "tmp").string()};
    ScopedEnv data_env{"XDG_DATA_HOME", (dir / "data").string()};
    ScopedEnv ffmpeg_dir_env{"FFMPEG_DIR", std::nullopt};

    void SetUp() override {
        fs::create_directories(tmp);
        fs::create_directories(data);
        set_inference_threads(1);
    }
    void TearDown() override { set_media_tool_time_limit(kMediaToolDefaultTimeLimit); }

    // Work folders left in the temporary folder.
    std::vector<fs::path> work_folders() { return entries_of(tmp); }

    std::unique_ptr<AudioAnalyzer> audio_analyzer(const std::string& spec) {
        return std::make_unique<AudioAnalyzer>(test_model(spec));
    }
    std::unique_ptr<ImageAnalyzer> image_analyzer(const std::string& cf, const std::string& ruvo) {
        return std::make_unique<ImageAnalyzer>(test_model(cf), test_model(ruvo));
    }
};

}  // namespace kestrin::test
