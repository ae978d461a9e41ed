// Video analysis: the frame rates chosen for clips of several lengths, frame scores in frame
// order as the image scoring gives them, the result rules, and the failure paths.

#include <cmath>

#include "analysis/image/decode.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/video/video_analysis.hpp"
#include "base/json.hpp"
#include "media_support.hpp"

namespace kestrin {
namespace {

using namespace test;

// Runs analyze_video_file on clips that ffmpeg makes on the spot and compares the result with
// figures worked out in the tests. The analyzers come from test models, so a frame's score is
// either known beforehand or can be computed again from the test's own frames. Each test has a
// temporary folder of its own, and an empty one after a run shows that the analysis removed its
// work folder, also after an error. The rate rule and the result rule are also called directly,
// without a clip. The last test goes through the failures, at first with the real tools and then
// with stub scripts found through FFMPEG_DIR.
class VideoAnalysisTest : public MediaTest {};

// One process asks for the same model name with other values (analysis_commands_test does).
TEST_F(VideoAnalysisTest, TestModelsOfOneNameWithOtherValuesAreOtherFiles) {
    // Compares the contents and not the paths: if both specs gave the same file, a test could
    // score with the values another test asked for.
    EXPECT_NE(read_file(test_model("const_cf=1")), read_file(test_model("const_cf=0")));
}

TEST_F(VideoAnalysisTest, FrameRatesOfClipsOfEachLength) {
    struct Case {
        int seconds;
        float fps;
        const char* fps_json;
        int frames;
    };
    // Two equal outputs of the second model give 0.5, so the mean is exactly 0.5 for any number of
    // frames and can be compared without a tolerance.
    auto analyzer = image_analyzer("const_cf=0", "const_ruvo=0,0");
    // Frames are seconds times rate: 10 x 2 = 20, then 20 x 1.5, 45 x 2/3 and 60 x 0.5 all give
    // 30. Longer clips get a lower rate, not more frames.
    for (const auto& c : {Case{10, 2.0f, "2.0", 20}, Case{20, 1.5f, "1.5", 30}, Case{45, 2.0f / 3.0f, "0.6666667", 30},
                          Case{60, 0.5f, "0.5", 30}}) {
        SCOPED_TRACE(c.seconds);
        const fs::path clip = dir / ("clip" + std::to_string(c.seconds) + ".mp4");
        make_clip(clip, c.seconds);
        const auto r = analyze_video_file(clip.string(), *analyzer);
        const auto& m = std::get<VideoMetadata>(r.metadata);
        EXPECT_EQ(m.duration_seconds, static_cast<float>(c.seconds));
        EXPECT_EQ(m.frames_per_second_extracted, c.fps);
        // The count may differ by up to 2, so 18 to 22 frames pass for the 10 s clip.
        EXPECT_NEAR(static_cast<int>(m.frames_analyzed), c.frames, 2);
        EXPECT_EQ(m.frame_scores.size(), m.frames_analyzed);
        EXPECT_EQ(r.ai_probability, 0.5f);
        EXPECT_EQ(r.model_name, kImageModelName);
        EXPECT_EQ(r.model_version, kImageModelVersion);
        EXPECT_EQ(r.note, std::nullopt);
        // The rate is a float and must be written with a float's digits: 2/3 as 0.6666667, and 2
        // with its ".0".
        const std::string text = json::dump(analysis_result_to_json(r));
        EXPECT_NE(text.find(std::string("\"framesPerSecondExtracted\":") + c.fps_json), std::string::npos) << text;
        EXPECT_TRUE(work_folders().empty());
        fs::remove(clip);
    }
}

TEST_F(VideoAnalysisTest, FrameScoresAreTheImageScoresInFrameOrder) {
    make_clip(dir / "clip.mp4", 4, "160x120");
    auto analyzer = image_analyzer("dot_cf=21", "dot_ruvo=22");
    const auto r = analyze_video_file((dir / "clip.mp4").string(), *analyzer);

    // The test's own frames, decoded and scored one by one.
    fs::create_directories(dir / "own");
    // The scores are compared bit for bit, so these frames need the same pixels as those of the
    // analysis; PNG keeps them without loss. 4 s at 2 frames per second give 8 frames, below the
    // limit of 60.
    ffmpeg_make({"-i", "file:" + (dir / "clip.mp4").string(), "-vf", "fps=2", "-frames:v", "60", "-q:v", "2",
                 "file:" + (dir / "own" / "frame_%05d.png").string()});
    std::vector<float> want;
    float sum = 0;
    for (const auto& f : next_png_frame(dir / "own")) {
        const auto [cf, ruvo] = score_image(*analyzer, load_rgb_image(f));
        // The NaN check can't be left to std::max: with NaN as its first argument it returns NaN,
        // since NaN < ruvo is false.
        want.push_back(std::isnan(cf) ? ruvo : std::max(cf, ruvo));
        // Added up as float and in frame order, because another type or order could round
        // differently and break the exact comparison of the mean.
        sum += want.back();
    }
    // Stops the test here on a wrong count; front() and back() below need a vector that isn't
    // empty.
    ASSERT_EQ(want.size(), 8u);
    const auto& m = std::get<VideoMetadata>(r.metadata);
    EXPECT_EQ(m.frame_scores, want);
    EXPECT_NE(want.front(), want.back());  // the frames differ, so the order shows
    EXPECT_EQ(r.ai_probability, sum / 8.0f);
    EXPECT_EQ(r.authentic_probability, 1.0f - r.ai_probability);
    EXPECT_EQ(r.verdict, verdict_from_score(r.ai_probability));
}

TEST_F(VideoAnalysisTest, RatesMeansAndNotes) {
    struct Rate {
        float duration, fps;
    };
    // Up to 15 s, and for zero, negative and NaN durations, the rate is 2. Above that it is 30 /
    // duration: 30 / 20 = 1.5 and 30 / 600 = 0.05. Both rules give 2 at 15 s, so there is no jump.
    for (const auto& c : {Rate{10, 2}, Rate{15, 2}, Rate{0, 2}, Rate{-4, 2}, Rate{NAN, 2}, Rate{20, 1.5f},
                          Rate{45, 2.0f / 3.0f}, Rate{60, 0.5f}, Rate{600, 0.05f}})
        EXPECT_EQ(video_frame_rate(c.duration), c.fps) << c.duration;

    auto r = video_analysis_result(10, 2, {0.1f, 0.2f, 0.3f});
    EXPECT_NEAR(r.ai_probability, 0.2f, 1e-6);
    EXPECT_EQ(r.verdict, Verdict::LikelyAuthentic);
    // A mean of 0.2 carries the low score note, while 0.3 below doesn't.
    EXPECT_EQ(r.note, std::string(kVideoLowScoreNote));
    EXPECT_EQ(std::get<VideoMetadata>(r.metadata).frame_scores, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    r = video_analysis_result(10, 2, {0.3f});
    EXPECT_EQ(r.note, std::nullopt);
    // One NaN score makes the whole mean NaN, which must not count as a low score.
    r = video_analysis_result(10, 2, {0.2f, NAN});
    EXPECT_EQ(r.note, std::nullopt);
    EXPECT_EQ(r.verdict, verdict_from_score(NAN));

    // A frame whose first score is NaN counts with the second detector's.
    make_clip(dir / "clip.mp4", 1);
    // The second model's numbers are the natural logarithms of 0.4 and 0.6, so a softmax gives
    // back 0.4 and 0.6, and the first is the frame score.
    auto analyzer = image_analyzer("nan_cf", "const_ruvo_p4=-0.9162907,-0.5108256");
    r = analyze_video_file((dir / "clip.mp4").string(), *analyzer);
    for (float s : std::get<VideoMetadata>(r.metadata).frame_scores) EXPECT_NEAR(s, 0.4f, 1e-6);
    EXPECT_EQ(r.note, std::nullopt);
}

TEST_F(VideoAnalysisTest, Failures) {
    auto analyzer = image_analyzer("const_cf=0", "const_ruvo=0,0");
    auto run = [&](const fs::path& p) { return error_of([&] { analyze_video_file(p.string(), *analyzer); }); };
    make_tone(dir / "tone.wav", 3);
    write_file(dir / "empty.mp4", "");

    // A missing file and an empty one both stop at the duration probe, hence the same text.
    EXPECT_EQ(run(dir / "missing.mp4"), "analysis failed: Couldn't read media duration.");
    EXPECT_EQ(run(dir / "empty.mp4"), "analysis failed: Couldn't read media duration.");
    // The sound file has a duration, so it passes the probe and fails at the frames. The details
    // come from the tool, so only the start of the text is compared.
    const std::string e = run(dir / "tone.wav");  // no video stream
    EXPECT_EQ(e.rfind("analysis failed: Couldn't extract video frames. Make sure it's a valid video file.\nDetails: ", 0), 0u) << e;
    EXPECT_TRUE(work_folders().empty());

    make_clip(dir / "clip.mp4", 1);
    // Neither model file exists. Creating the analyzer doesn't throw; the error comes with the
    // first use and names the first model.
    ImageAnalyzer no_models(dir / "m" / "cf.int8.onnx", dir / "m" / "vav.int8.onnx");
    EXPECT_EQ(error_of([&] { analyze_video_file((dir / "clip.mp4").string(), no_models); }),
              "model not found: " + (dir / "m" / "cf.int8.onnx").string());
    EXPECT_TRUE(work_folders().empty());

    // Stub tools: a probe that answers 10 s, and an ffmpeg that writes what the test says.
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    write_stub(tools / "ffprobe", "echo 10\n");
    const fs::path frames_log = dir / "ffmpeg.calls";
    // Exit status 0 without a frame must still be an error. The log proves that the stub ran and
    // not Debian's ffmpeg.
    write_stub(tools / "ffmpeg", "echo called >> '" + frames_log.string() + "'\nexit 0\n");
    EXPECT_EQ(run(dir / "clip.mp4"), "analysis failed: No frames could be extracted from the video.");
    EXPECT_TRUE(fs::exists(frames_log));
    EXPECT_TRUE(work_folders().empty());

    // Takes the last argument as the output pattern, strips "file:" and puts a broken frame into
    // that folder, under a name the analysis picks up. Extraction then succeeds and decoding
    // fails.
    write_stub(tools / "ffmpeg", "for a in \"$@\"; do last=$a; done\nd=$(dirname \"${last#file:}\")\n"
                                 "printf 'not a png' > \"$d/frame_00001.png\"\n");
    EXPECT_EQ(run(dir / "clip.mp4").rfind("internal error: frame decode: ", 0), 0u);
    EXPECT_TRUE(work_folders().empty());

    // A probe failure comes before any frame work.
    fs::remove(frames_log);
    write_stub(tools / "ffprobe", "echo N/A\n");
    EXPECT_EQ(run(dir / "clip.mp4"), "analysis failed: Couldn't read media duration.");
    EXPECT_FALSE(fs::exists(frames_log));
}

}  // namespace
}  // namespace kestrin
