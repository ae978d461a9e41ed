// Media analysis figures: decoding and inference times for 1 and 10 minutes of audio and for a
// 60-second 1080p video. Fixtures are made with ffmpeg's test sources; the detectors are the
// installed models when present, else synthetic models of the real detectors' file sizes and
// input shapes (bench/media_analysis.py), so that inference costs what it costs with the real ones.
//   media_analysis [--threads N]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/audio/audio_analysis.hpp"
#include "analysis/ffmpeg/ffmpeg.hpp"
#include "analysis/image/decode.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "analysis/model_loader/onnx_session.hpp"
#include "analysis/video/video_analysis.hpp"
#include "base/app_error.hpp"
#include "platform/process.hpp"

namespace fs = std::filesystem;
using namespace kestrin;

namespace {

using Clock = std::chrono::steady_clock;

// In milliseconds, so the figures below are printed without a further factor.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// Gives false for a command that did not start as well as for one that ended with an error, after
// printing what it wrote. The limit of 30 minutes leaves room for slow encoding.
bool run(const std::vector<std::string>& argv) {
    auto r = platform::run_child(argv, std::chrono::minutes(30));
    if (!r.started() || r.exit_code != 0) {
        std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), failure_detail(r.err).c_str());
        return false;
    }
    return true;
}

bool make_tone(const fs::path& out, int seconds) {
    // The "file:" prefix makes ffmpeg take the rest as a plain path, even if it holds a colon.
    // -nostdin keeps it from reading our input, and -y from asking before it overwrites.
    return run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "sine=frequency=440:sample_rate=44100:duration=" + std::to_string(seconds), "-c:a", "libmp3lame",
                "file:" + out.string()});
}

bool make_video(const fs::path& out) {
    // 60 seconds at 30 frames each make 1800 frames, of which the analysis later takes only a
    // part.
    return run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60",
                "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "file:" + out.string()});
}

struct Models {
    fs::path cf, ruvo, audio;
    bool installed = false;
};

Models pick_models(const fs::path& work) {
    Models m{cf_model_path(), ruvo_model_path(), audio_model_path(), true};
    // All three or none: if one installed model is missing, synthetic ones stand in for all, so
    // that the printed origin holds for the whole run.
    if (fs::exists(m.cf) && fs::exists(m.ruvo) && fs::exists(m.audio)) return m;
    const fs::path script = fs::path(KESTRIN_SOURCE_DIR) / "bench" / "media_analysis.py";
    if (!run({"/usr/bin/python3", script.string(), "models", work.string()})) std::exit(1);
    return {work / "cf.int8.onnx", work / "vav.int8.onnx", work / "audio.onnx", false};
}

void bench_audio(const fs::path& work, AudioAnalyzer& analyzer, int seconds) {
    const fs::path tone = work / ("tone" + std::to_string(seconds) + ".mp3");
    if (!make_tone(tone, seconds)) std::exit(1);

    auto t = Clock::now();
    {
        // The inner block ends before the clock is read, so making the work folder and giving it
        // up both count towards the decoding time.
        WorkFolder folder("kestrin-audio-");
        decode_audio(tone, folder.path() / "audio.f32le");
    }
    const double decode_ms = ms_since(t);
    t = Clock::now();
    {
        WorkFolder folder("kestrin-audio-");
        // The same decoding with an upper limit on the seconds read. Beside the figure above it
        // shows what the limit saves on a long file.
        decode_audio(tone, folder.path() / "audio.f32le", kAudioAnalyzedLimitSeconds);
    }
    const double analyzed_decode_ms = ms_since(t);

    // A constant signal will do, since only the time of a window is wanted and not its score.
    std::vector<float> window(kAudioWindowSamples, 0.1f);
    t = Clock::now();
    run_audio_model(analyzer, window);  // first run loads the model
    const double first_ms = ms_since(t);
    t = Clock::now();
    for (int i = 0; i < 3; ++i) run_audio_model(analyzer, window);
    const double windows_ms = ms_since(t);

    t = Clock::now();
    // The full path that a user's file takes, decoding included. By now the model has been run, so
    // loading it is not part of this time.
    const AnalysisResult r = analyze_audio_file(tone.string(), analyzer);
    const double total_ms = ms_since(t);
    const auto& m = std::get<AudioMetadata>(r.metadata);
    std::printf("audio %4d s: decode all %8.1f ms, first %.0f s %8.1f ms | model load+first window %7.1f ms | "
                "3 windows %7.1f ms | analyze_audio_file %8.1f ms (%u windows, %.0f of %.1f s analysed)\n",
                seconds, decode_ms, static_cast<double>(kAudioAnalyzedLimitSeconds), analyzed_decode_ms, first_ms,
                windows_ms, total_ms, m.windows_analyzed, static_cast<double>(m.analyzed_seconds),
                static_cast<double>(m.duration_seconds));
}

void bench_video(const fs::path& work, ImageAnalyzer& analyzer) {
    const fs::path clip = work / "clip1080.mp4";
    if (!make_video(clip)) std::exit(1);

    auto t = Clock::now();
    const float duration = probe_duration(clip);
    const double probe_ms = ms_since(t);
    // Lives to the end of the function, because frames holds paths into it and the loop below
    // still reads them.
    WorkFolder folder("kestrin-video-");
    t = Clock::now();
    const auto frames = extract_frames(clip, video_frame_rate(duration), kVideoMaxFrames, folder.path());
    const double extract_ms = ms_since(t);

    double decode_ms = 0, score_ms = 0;
    for (const auto& f : frames) {
        t = Clock::now();
        // Reading the PNG from disk counts as decoding, and scoring is timed apart from it, so the
        // two sums show where the time per frame goes.
        const RgbImage picture = decode_image(read_image_file(f));
        decode_ms += ms_since(t);
        t = Clock::now();
        score_image(analyzer, picture);
        score_ms += ms_since(t);
    }

    t = Clock::now();
    const AnalysisResult r = analyze_video_file(clip.string(), analyzer);
    const double total_ms = ms_since(t);
    std::printf("video 60 s 1080p: probe %.1f ms | extract %zu frames %.1f ms | PNG decode %.1f ms | "
                "scoring %.1f ms (%.1f ms/frame, first includes model load) | analyze_video_file %.1f ms (%u frames)\n",
                probe_ms, frames.size(), extract_ms, decode_ms, score_ms,
                frames.empty() ? 0.0 : score_ms / static_cast<double>(frames.size()), total_ms,
                std::get<VideoMetadata>(r.metadata).frames_analyzed);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 4;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--threads") == 0) threads = std::atoi(argv[++i]);
    set_inference_threads(threads);

    char tmpl[] = "/tmp/kestrin-bench-media-XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    const fs::path work = tmpl;
    int status = 0;
    try {
        // Inside the try block, like all the work below, so an AppError still reaches the clean-up
        // at the end. It also comes before standard error is silenced, so a failure to make the
        // models stays visible.
        const Models models = pick_models(work);
        std::printf("models: %s (cf %ju, vav %ju, audio %ju bytes), %d inference threads\n",
                    models.installed ? "installed detectors" : "synthetic models of the real sizes",
                    static_cast<std::uintmax_t>(fs::file_size(models.cf)),
                    static_cast<std::uintmax_t>(fs::file_size(models.ruvo)),
                    static_cast<std::uintmax_t>(fs::file_size(models.audio)), threads);
        AudioAnalyzer audio(models.audio);
        ImageAnalyzer image(models.cf, models.ruvo);
        // The per-window diagnostic lines would drown the figures.
        std::fflush(stderr);
        // From here on standard error leads nowhere, so the handler below prints its message to
        // standard output.
        if (!std::freopen("/dev/null", "w", stderr)) return 1;
        // The two lengths share one analyzer and one work folder; the length in the file name
        // keeps their fixtures apart.
        bench_audio(work, audio, 60);
        bench_audio(work, audio, 600);
        bench_video(work, image);
    } catch (const AppError& e) {
        std::printf("failed: %s\n", e.display().c_str());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
