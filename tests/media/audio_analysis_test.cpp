// Audio analysis: window counts, starts and contents for tones of several lengths (checked
// against numpy on the test's own decode), notes, metadata, and the failure paths.

#include <cmath>
#include <cstring>
#include <sstream>

#include "analysis/audio/audio_analysis.hpp"
#include "base/json.hpp"
#include "media_support.hpp"

namespace kestrin {
namespace {

using namespace test;

// The values of each "[audio] logits=[...]" line.
std::vector<std::vector<double>> logged_windows(const std::string& err) {
    std::vector<std::vector<double>> out;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        // Lines without this prefix are skipped, so other output on standard error does no harm.
        if (line.rfind("[audio] logits=[", 0) != 0) continue;
        const auto close = line.find(']');
        std::string body = line.substr(16, close - 16);
        std::vector<double> v;
        // Items after the first begin with a space, as in 2.0, 0.0; std::stod skips leading
        // blanks.
        std::istringstream items(body);
        std::string item;
        while (std::getline(items, item, ',')) v.push_back(std::stod(item));
        out.push_back(v);
    }
    return out;
}

// Shared route for the tests that need both the result and what the model logged. Standard error
// is captured around the run and its text goes to logged_windows, so the second member holds one
// entry per logged window, in log order.
class AudioAnalysisTest : public MediaTest {
protected:
    // Runs the analysis and returns it with the logged window values.
    std::pair<AnalysisResult, std::vector<std::vector<double>>> analyze(const fs::path& file, AudioAnalyzer& a) {
        ::testing::internal::CaptureStderr();
        AnalysisResult r;
        // GoogleTest allows one capture of standard error at a time, so it must be ended on the
        // failing path too, or the next call of analyze would abort the test program. The rethrow
        // lets error_of see the original exception.
        try {
            r = analyze_audio_file(file.string(), a);
        } catch (...) {
            ::testing::internal::GetCapturedStderr();
            throw;
        }
        return {r, logged_windows(::testing::internal::GetCapturedStderr())};
    }
};

// The audio_probe model answers each window with five numbers about its input: sample count,
// zeros, first sample, last sample and sum. That makes the log a fingerprint of what was cut, to
// be compared with what a Python script works out from the test's own decode.
TEST_F(AudioAnalysisTest, WindowsOfTonesOfEachLength) {
    struct Case {
        double seconds;
        std::vector<std::size_t> starts;
        float analyzed;
        const char* note;
    };
    // Starts count samples at 16000 a second, and a window is 80000 samples or 5 s. For 12 s the
    // second start is 192000 - 80000 = 112000. For 60 s the step is (960000 - 80000) / 2 = 440000.
    // For 600 s only the first 4800000 samples count, so it is (4800000 - 80000) / 2 = 2360000.
    const Case cases[] = {
        {3, {0}, 3.0f, "Audio shorter than minimum window \u2014 padded with silence"},
        {5, {0}, 5.0f, nullptr},
        {7, {0}, 7.0f, nullptr},
        {12, {0, 112000}, 12.0f, nullptr},
        {60, {0, 440000, 880000}, 60.0f, nullptr},
        {600, {0, 2360000, 4720000}, 300.0f, "Analyzed: 5:00 of 10:00"},
    };
    auto analyzer = audio_analyzer("audio_probe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const fs::path tone = dir / ("tone" + std::to_string(static_cast<int>(c.seconds)) + ".wav");
        make_tone(tone, c.seconds);
        const auto samples = decode_f32(tone, dir / "own.f32le");
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.seconds * 16000));

        auto [r, logged] = analyze(tone, *analyzer);
        EXPECT_EQ(r.model_name, "deepfake-audio-detection");
        EXPECT_EQ(r.model_version, kAudioModelVersion);
        EXPECT_EQ(r.note ? *r.note : "(none)", c.note ? c.note : "(none)");
        const auto& m = std::get<AudioMetadata>(r.metadata);
        EXPECT_EQ(m.duration_seconds, static_cast<float>(c.seconds));
        EXPECT_EQ(m.analyzed_seconds, c.analyzed);
        EXPECT_EQ(m.windows_analyzed, c.starts.size());
        EXPECT_EQ(m.sample_rate, 16000u);
        EXPECT_TRUE(work_folders().empty());

        // The script gets the raw samples and the starts, and returns one row per window whose
        // columns 1 to 4 line up with the logged ones. Column 0 is checked against 80000 directly.
        std::vector<std::string> args = {"windows", (dir / "own.f32le").string()};
        for (auto s : c.starts) args.push_back(std::to_string(s));
        auto py = run_python_script("media/media_fixtures.py", args);
        ASSERT_EQ(py.status, 0) << py.err;
        const Json want = *json::parse_strict(py.out);
        ASSERT_EQ(logged.size(), c.starts.size());
        for (std::size_t w = 0; w < logged.size(); ++w) {
            SCOPED_TRACE("window " + std::to_string(w));
            ASSERT_EQ(logged[w].size(), 5u);
            EXPECT_EQ(logged[w][0], 80000.0);                       // samples fed
            EXPECT_EQ(logged[w][1], want[w][1].get<double>());      // zeros (the padding)
            EXPECT_FLOAT_EQ(static_cast<float>(logged[w][2]), want[w][2].get<float>());  // first sample
            EXPECT_FLOAT_EQ(static_cast<float>(logged[w][3]), want[w][3].get<float>());  // last sample
            // Adding 80000 floats gathers rounding that depends on the order of adding, so the sum
            // has a tolerance while the count of zeros is exact.
            EXPECT_NEAR(logged[w][4], want[w][4].get<double>(), 0.05);                   // sum
        }
        // The starts are told apart: a window at another place begins elsewhere in the wave.
        if (c.starts.size() > 1) {
            EXPECT_NE(want[0][2].get<double>(), want[1][2].get<double>());
        }
        fs::remove(tone);
    }
}

// Past 300 seconds only the first 300 are decoded, and the length is the probe's: a probe that
// gives another length than the file's shows where it came from. A file within the limit keeps
// its decoded length without a probe; a probe without a length falls back to the whole decode.
TEST_F(AudioAnalysisTest, LongAudioTakesItsLengthFromTheProbe) {
    // FFMPEG_DIR sends both tools to stubs: ffmpeg notes its arguments and then becomes the real
    // one, ffprobe is rewritten for each case. Counting entries in the two logs tells how many
    // decodes and probes the analysis made.
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const fs::path ffmpeg_log = dir / "ffmpeg.args", ffprobe_log = dir / "ffprobe.args";
    write_stub(tools / "ffmpeg", "printf '%s\\n' \"$@\" >> '" + ffmpeg_log.string() + "'\nexec /usr/bin/ffmpeg \"$@\"\n");
    const fs::path long_tone = dir / "long.wav", short_tone = dir / "short.wav";
    make_tone(long_tone, 320);
    make_tone(short_tone, 12);
    auto analyzer = audio_analyzer("audio_probe");
    auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    };
    struct Case {
        const char* file;
        const char* probe_output;  // nullptr: the real ffprobe
        float duration;
        const char* note;
        std::size_t probes, decodes;
    };
    // The note cuts fractions: 754.9 s is 12 minutes and 34.9 s, shown as 12:34. With N/A the
    // first decode stops at 300 s and a second one without a limit finds the 320 s, hence two
    // decodes for one probe.
    const Case cases[] = {
        {"long.wav", nullptr, 320.0f, "Analyzed: 5:00 of 5:20", 1, 1},
        {"long.wav", "754.9", 754.9f, "Analyzed: 5:00 of 12:34", 1, 1},
        {"long.wav", "N/A", 320.0f, "Analyzed: 5:00 of 5:20", 1, 2},
        {"short.wav", "754.9", 12.0f, nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.probe_output ? c.probe_output : "ffprobe"));
        // Both logs are appended to, so they must go before each case or the counts would include
        // earlier runs.
        fs::remove(ffmpeg_log);
        fs::remove(ffprobe_log);
        const std::string probe_body = c.probe_output ? std::string("echo ") + c.probe_output + "\n"
                                                      : std::string("exec /usr/bin/ffprobe \"$@\"\n");
        write_stub(tools / "ffprobe", "echo run >> '" + ffprobe_log.string() + "'\n" + probe_body);
        auto [r, logged] = analyze(dir / c.file, *analyzer);
        const auto& m = std::get<AudioMetadata>(r.metadata);
        EXPECT_EQ(m.duration_seconds, c.duration);
        EXPECT_EQ(r.note ? *r.note : "(none)", c.note ? c.note : "(none)");
        EXPECT_EQ(m.analyzed_seconds, std::min(c.duration, 300.0f));
        EXPECT_EQ(m.windows_analyzed, c.file == std::string("long.wav") ? 3u : 2u);
        const std::string args = fs::exists(ffmpeg_log) ? read_file(ffmpeg_log) : "";
        EXPECT_EQ(count(args, "-i\n"), c.decodes) << args;
        // The limit is asked for once in each case, the short file included; the second decode of
        // the N/A case runs without it.
        EXPECT_EQ(count(args, "-t\n300\n"), 1u) << args;
        EXPECT_EQ(count(fs::exists(ffprobe_log) ? read_file(ffprobe_log) : "", "run"), c.probes);
        EXPECT_TRUE(work_folders().empty());
    }
}

TEST_F(AudioAnalysisTest, WindowPlansAndNotes) {
    struct Plan {
        std::size_t n, count, stride;
    };
    // Below two whole windows (160000) there is one, with stride 0, even when samples are left
    // over. Otherwise the stride spreads the windows from start to end: 192000 gives 112000 for
    // two. 240001 gives (240001 - 80000) / 2 = 80000.5, cut to 80000, so the last window ends at
    // 240000.
    for (const auto& p : {Plan{1, 1, 0}, Plan{48000, 1, 0}, Plan{80000, 1, 0}, Plan{112000, 1, 0},
                          Plan{159999, 1, 0}, Plan{160000, 2, 80000}, Plan{192000, 2, 112000},
                          Plan{960000, 3, 440000}, Plan{4800000, 3, 2360000}, Plan{240001, 3, 80000}}) {
        const auto got = audio_window_plan(p.n);
        EXPECT_EQ(got.count, p.count) << p.n;
        EXPECT_EQ(got.stride, p.stride) << p.n;
        // Every window is whole and the last ends at most one sample before n.
        if (p.count > 1) {
            // The subtraction is unsigned, so a last window reaching past n would wrap to a huge
            // number and fail this check too.
            EXPECT_LE(p.n - ((p.count - 1) * p.stride + 80000), 1u) << p.n;
        }
    }

    // Each sample holds its own index, so a value read from a window names the place it was cut
    // from. Floats are exact for whole numbers up to 16777216, far above 191999.
    std::vector<float> ramp(192000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
    auto w = audio_windows(ramp, 112000, 2);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[1].size(), 80000u);
    EXPECT_EQ(w[1].front(), 112000.0f);
    EXPECT_EQ(w[1].back(), 191999.0f);
    // 48000 samples are fewer than a window: index 47999 is the last real one, and padding begins
    // at 48000.
    w = audio_windows(std::span<const float>(ramp).first(48000), 0, 1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].size(), 80000u);
    EXPECT_EQ(w[0][47999], 47999.0f);
    EXPECT_EQ(w[0][48000], 0.0f);

    // The arguments are the full length, the analysed length and the sample count. 48000 samples
    // are below one window and get the short note; 80000 are exactly one and get none. The other
    // note appears when the full length is above the analysed one, and it has no hours: 3600 s
    // reads 60:00.
    const std::string short_note = kAudioShortNote;
    EXPECT_EQ(audio_note(3, 3, 48000), short_note);
    EXPECT_EQ(audio_note(5, 5, 80000), std::nullopt);
    EXPECT_EQ(audio_note(300, 300, 4800000), std::nullopt);
    EXPECT_EQ(audio_note(600, 300, 4800000), "Analyzed: 5:00 of 10:00");
    EXPECT_EQ(audio_note(754.9f, 300, 4800000), "Analyzed: 5:00 of 12:34");
    EXPECT_EQ(audio_note(3600, 300, 4800000), "Analyzed: 5:00 of 60:00");
    // Fractions are dropped, not rounded, or 59.99 would read 1:00.
    EXPECT_EQ(minutes_seconds(59.99f), "0:59");
    EXPECT_EQ(minutes_seconds(61), "1:01");
}

TEST_F(AudioAnalysisTest, DecodedBytesAndConstantSignals) {
    const std::uint8_t bytes[] = {0, 0, 0x80, 0x3f, 0, 0, 0};  // 1.0f and three stray bytes
    EXPECT_EQ(f32le_samples(bytes), std::vector<float>{1.0f});
    EXPECT_TRUE(f32le_samples(std::span<const std::uint8_t>(bytes, 3)).empty());

    // A stub decoder writes the given bytes as the decoded file.
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const fs::path payload = dir / "payload";
    // The loop leaves the last argument, the output path, in the variable last; its file: prefix
    // is taken off so that the shell can write there.
    write_stub(tools / "ffmpeg", "for a in \"$@\"; do last=$a; done\ncat '" + payload.string() + "' > \"${last#file:}\"\n");
    write_file(dir / "in.wav", "x");
    auto analyzer = audio_analyzer("audio_probe");

    // Three bytes hold no whole sample, so even a decode that succeeded ends in an error. The
    // length is passed because the text starts with a zero byte.
    write_file(payload, std::string("\0\0\x80", 3));
    EXPECT_EQ(error_of([&] { analyze(dir / "in.wav", *analyzer); }), "analysis failed: Audio file is too short to analyze.");
    EXPECT_TRUE(work_folders().empty());

    write_file(payload, std::string("\0\0\x80\x3f\0\0\0", 7));  // one sample
    auto [one, one_logged] = analyze(dir / "in.wav", *analyzer);
    EXPECT_EQ(one.note, std::string(kAudioShortNote));
    ASSERT_EQ(one_logged.size(), 1u);
    EXPECT_EQ(one_logged[0][1], 80000.0);  // the sample normalises to 0, the rest is padding
    EXPECT_EQ(std::get<AudioMetadata>(one.metadata).duration_seconds, 1.0f / 16000.0f);

    // A constant signal normalises to zeros; the variance guard keeps it finite.
    std::string constant;
    // 100000 samples are 6.25 s, below two windows, so one window is fed without padding: the
    // 80000 zeros counted below all come from normalising.
    for (int i = 0; i < 100000; ++i) constant.append("\0\0\x80\x3e", 4);  // 0.25f
    write_file(payload, constant);
    auto [flat, flat_logged] = analyze(dir / "in.wav", *analyzer);
    ASSERT_EQ(flat_logged.size(), 1u);
    EXPECT_EQ(flat_logged[0][1], 80000.0);
    EXPECT_EQ(flat_logged[0][4], 0.0);
    EXPECT_FALSE(std::isnan(flat.ai_probability));
}

TEST_F(AudioAnalysisTest, ScoreAndDiagnosticLine) {
    make_tone(dir / "tone.wav", 12);
    auto analyzer = audio_analyzer("audio_const=2,0");
    ::testing::internal::CaptureStderr();
    const auto r = analyze_audio_file((dir / "tone.wav").string(), *analyzer);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "[audio] logits=[2.0, 0.0] ai_prob=0.8808\n[audio] logits=[2.0, 0.0] ai_prob=0.8808\n");
    // The softmax of 2 and 0 gives the first value e^2 / (e^2 + 1), the same as 1 / (1 + e^-2) =
    // 0.8808. Both windows score alike, so the file's score is that value as well.
    const float p = 1.0f / (1.0f + std::exp(-2.0f));
    EXPECT_NEAR(r.ai_probability, p, 1e-6);
    EXPECT_EQ(r.authentic_probability, 1.0f - r.ai_probability);
    EXPECT_EQ(r.verdict, verdict_from_score(r.ai_probability));
    const Json j = analysis_result_to_json(r);
    EXPECT_EQ(j["metadata"]["kind"], "audio");
    EXPECT_EQ(j["metadata"]["windowsAnalyzed"], 2);
    EXPECT_EQ(j["metadata"]["sampleRate"], 16000);
}

TEST_F(AudioAnalysisTest, FailuresLeaveNoWorkFolder) {
    make_tone(dir / "tone.wav", 6);
    make_clip(dir / "silent.mp4", 2);
    write_file(dir / "text.mp3", "not audio at all");
    auto probe = audio_analyzer("audio_probe");

    // No audio stream, an undecodable file, a missing file.
    for (const char* name : {"silent.mp4", "text.mp3", "missing.wav"}) {
        SCOPED_TRACE(name);
        const std::string e = error_of([&] { analyze(dir / name, *probe); });
        // Only the start is compared, since the details after it are in ffmpeg's own words. The
        // missing file gets this decoding error too, not the "file not found" that a FIFO gets.
        EXPECT_EQ(e.rfind("analysis failed: Couldn't decode audio file. Make sure it's a valid audio file.\nDetails: ", 0), 0u)
            << e;
        EXPECT_TRUE(work_folders().empty());
    }
    EXPECT_NE(error_of([&] { analyze(dir / "silent.mp4", *probe); }).find("does not contain any stream"), std::string::npos);

    // A missing model: the model runner's error, after decoding.
    AudioAnalyzer missing(dir / "models" / "model.onnx");
    // Building the analyzer with a path that does not exist raises nothing; the error comes out of
    // the analysis, without the "analysis failed" prefix of the decoding errors.
    EXPECT_EQ(error_of([&] { analyze(dir / "tone.wav", missing); }), "model not found: " + (dir / "models" / "model.onnx").string());
    EXPECT_TRUE(work_folders().empty());

    // No tool anywhere.
    ScopedEnv path_env("PATH", (dir / "nothing").string());
    EXPECT_EQ(error_of([&] { analyze(dir / "tone.wav", *probe); }), std::string("analysis failed: ") + kFfmpegMissingText);
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(AudioAnalysisTest, AFifoIsRefusedAtOnceAndAHungDecoderIsStopped) {
    // Opening a FIFO for reading waits for a writer, and none comes here, so it has to be turned
    // away before anything opens it.
    ASSERT_EQ(::mkfifo((dir / "x.mp3").c_str(), 0600), 0);
    auto probe = audio_analyzer("audio_probe");
    EXPECT_EQ(error_of([&] { analyze(dir / "x.mp3", *probe); }), "file not found: " + (dir / "x.mp3").string());
    EXPECT_TRUE(work_folders().empty());

    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    write_stub(tools / "ffmpeg", "exec sleep 600\n");
    set_media_tool_time_limit(std::chrono::milliseconds(1000));
    write_file(dir / "a.wav", "x");
    // The limit is printed in seconds, so 1000 ms reads "1 seconds".
    EXPECT_EQ(error_of([&] { analyze(dir / "a.wav", *probe); }),
              "analysis failed: FFmpeg did not finish within 1 seconds and was stopped.");
    EXPECT_TRUE(work_folders().empty());
}

TEST_F(AudioAnalysisTest, AllSamplesInMemoryForCallersThatWantThem) {
    make_tone(dir / "tone.wav", 2);
    const auto own = decode_f32(dir / "tone.wav", dir / "own.f32le");
    const auto got = load_audio_samples((dir / "tone.wav").string());
    // No tolerance is needed, as both sides decode the same file.
    EXPECT_EQ(got.samples, own);
    EXPECT_EQ(got.duration_seconds, 2.0f);
    EXPECT_TRUE(work_folders().empty());
}

}  // namespace
}  // namespace kestrin
