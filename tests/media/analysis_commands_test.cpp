// analyze_image, analyze_audio and analyze_video through the command layer: results stored
// with their entries, kind refusals, errors that store nothing, and the database lock left
// free while a model runs.

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "analysis/image/image_analysis.hpp"
#include "audit/db/database.hpp"
#include "audit/db/entries.hpp"
#include "base/json.hpp"
#include "lib/app_state.hpp"
#include "lib/commands/dispatch.hpp"
#include "media_support.hpp"
#include "setup/mod/runtime.hpp"

namespace kestrin {
namespace {

using namespace test;

class AnalysisCommandsTest : public MediaTest {
protected:
    std::shared_ptr<AppState> state = make_app_state(open_audit_db_in((dir / "db").string()));
    // The dispatcher works on the same state object as the tests, so an analyzer put into `state`
    // later in a test is used by the next call.
    Dispatcher dispatcher{CommandTable::with_handlers(), CommandContext{state, std::make_shared<SetupRuntime>()}};

    void SetUp() override {
        MediaTest::SetUp();
        fs::create_directories(dir / "db");
        state->image_analyzer = std::make_shared<ImageAnalyzer>(test_model("const_cf=1"), test_model("const_ruvo=0,0"));
        state->audio_analyzer = std::make_shared<AudioAnalyzer>(test_model("audio_const=2,0"));
    }
    Reply call(const std::string& name, const Json& args = Json::object()) { return dispatcher.call(name, args); }
    // Records the file through the scan command, as a user would, and returns the new entry's id.
    // The fingerprint that later analyses compare with is the one taken here.
    std::int64_t record(const fs::path& file) {
        Reply r = call("scan_file", {{"filePath", file.string()}});
        EXPECT_TRUE(r.ok) << json::dump(r.value);
        return r.value["id"].get<std::int64_t>();
    }
    // Reads the analysis back through the command layer. An entry without a result gives JSON
    // null, while an unknown id gives the text "no entry", so a lost entry cannot pass for one
    // that was never analysed.
    Json stored(std::int64_t id) {
        Reply r = call("get_audit_entries");
        for (const auto& e : r.value)
            if (e["id"] == id) return e["analysis"];
        return "no entry";
    }
    // Expects the command to fail and returns its message. A reply that is not a string is dumped
    // as JSON, so a mismatch shows what came back instead of throwing.
    std::string error(const std::string& name, std::int64_t id) {
        Reply r = call(name, {{"entryId", id}});
        EXPECT_FALSE(r.ok);
        return r.value.is_string() ? r.value.get<std::string>() : json::dump(r.value);
    }
};

TEST_F(AnalysisCommandsTest, EachCommandStoresItsResultWithTheEntry) {
    ASSERT_EQ(run_python("from PIL import Image; Image.new('RGB', (64, 40), (200, 30, 90)).save(__import__('sys').argv[1])",
                         {(dir / "pic.png").string()}).status, 0);
    make_tone(dir / "tone.wav", 6);
    make_clip(dir / "clip.mp4", 2);
    const auto image = record(dir / "pic.png");
    const auto audio = record(dir / "tone.wav");
    const auto video = record(dir / "clip.mp4");

    Reply r = call("analyze_image", {{"entryId", image}});
    ASSERT_TRUE(r.ok) << json::dump(r.value);
    EXPECT_EQ(r.value["modelName"], kImageModelName);
    // The image model is fixed to output 1, and the expected probability is the logistic function
    // of it: 1 / (1 + e^-1), about 0.731.
    EXPECT_NEAR(r.value["aiProbability"].get<double>(), 1.0 / (1.0 + std::exp(-1.0)), 1e-6);
    EXPECT_EQ(r.value["metadata"]["kind"], "image");
    // The reply and the stored analysis must be the same document, so a client that reloads the
    // list sees what the command returned.
    EXPECT_EQ(stored(image), r.value);

    ::testing::internal::CaptureStderr();
    r = call("analyze_audio", {{"entryId", audio}});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok) << json::dump(r.value);
    EXPECT_EQ(r.value["modelName"], "deepfake-audio-detection");
    EXPECT_EQ(r.value["metadata"]["windowsAnalyzed"], 1);
    EXPECT_EQ(stored(audio), r.value);

    r = call("analyze_video", {{"entryId", video}});
    ASSERT_TRUE(r.ok) << json::dump(r.value);
    EXPECT_EQ(r.value["metadata"]["kind"], "video");
    EXPECT_EQ(r.value["metadata"]["framesPerSecondExtracted"], 2.0);
    EXPECT_EQ(stored(video), r.value);
    // Still the three recorded files: an analysis is written into its entry and adds none.
    EXPECT_EQ(call("get_total_scan_count").value, 3);

    // A second run analyses again and replaces the stored result.
    state->audio_analyzer = std::make_shared<AudioAnalyzer>(test_model("audio_const_low=0,2"));
    ::testing::internal::CaptureStderr();
    Reply again = call("analyze_audio", {{"entryId", audio}});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(again.ok);
    // The model's two scores are now 0,2 instead of 2,0, which has to bring the probability below
    // one half. The comparison after it shows that the entry holds this second result.
    EXPECT_LT(again.value["aiProbability"].get<double>(), 0.5);
    EXPECT_EQ(stored(audio), again.value);
}

TEST_F(AnalysisCommandsTest, WrongKindsAndMissingEntriesAreRefusedFirst) {
    make_tone(dir / "tone.wav", 1);
    ASSERT_EQ(run_python("from PIL import Image; Image.new('RGB', (8, 8)).save(__import__('sys').argv[1])",
                         {(dir / "pic.png").string()}).status, 0);
    const auto audio = record(dir / "tone.wav");
    const auto image = record(dir / "pic.png");
    // No models at all: a refusal must come before any model is looked for.
    state->image_analyzer = std::make_shared<ImageAnalyzer>(dir / "none" / "cf.int8.onnx", dir / "none" / "vav.int8.onnx");
    state->audio_analyzer = std::make_shared<AudioAnalyzer>(dir / "none" / "model.onnx");

    EXPECT_EQ(error("analyze_image", audio), "invalid file type: only image files can be analyzed with this command");
    EXPECT_EQ(error("analyze_video", audio), "invalid file type: only video files can be analyzed with this command");
    EXPECT_EQ(error("analyze_audio", image), "invalid file type: only audio files can be analyzed with this command");
    // An assessment is an entry too, but it has no media file behind it, so all three commands
    // must refuse it by its kind.
    const auto assessment = call("save_assessment", {{"answersJson", "{}"}, {"assessmentText", "x"}});
    ASSERT_TRUE(assessment.ok) << json::dump(assessment.value);
    for (const char* c : {"analyze_image", "analyze_audio", "analyze_video"})
        EXPECT_EQ(error(c, assessment.value["id"].get<std::int64_t>()).rfind("invalid file type: only ", 0), 0u) << c;

    // The expected text is taken from the database function itself, so the test requires the
    // command to pass the message on unchanged without fixing its wording.
    const std::string load_error = error_of([&] { state->db->with([](AuditDb& db) { return get_entry(db, 999); }); });
    // Makes sure that the lookup really threw. Otherwise the next line would compare with the
    // placeholder for no error.
    EXPECT_NE(load_error, "(no error)");
    EXPECT_EQ(error("analyze_image", 999), load_error);

    // A missing model: its path, and nothing stored.
    EXPECT_EQ(error("analyze_image", image), "model not found: " + (dir / "none" / "cf.int8.onnx").string());
    // Comparing with nullptr tests for JSON null: the entry exists but holds no analysis.
    EXPECT_EQ(stored(image), nullptr);
}

TEST_F(AnalysisCommandsTest, AFailedAnalysisKeepsTheStoredOne) {
    make_clip(dir / "clip.mp4", 1);
    const auto video = record(dir / "clip.mp4");
    Reply first = call("analyze_video", {{"entryId", video}});
    ASSERT_TRUE(first.ok) << json::dump(first.value);
    // The entry and its first result remain in the database; only the file on disk is gone.
    fs::remove(dir / "clip.mp4");
    // The file is opened for its fingerprint before any tool runs.
    EXPECT_EQ(error("analyze_video", video), "io error: No such file or directory");
    // A failed run must not clear or overwrite the earlier result, so this is still the reply of
    // the first run.
    EXPECT_EQ(stored(video), first.value);

    // Without any tool, audio fails with the missing-tool text.
    make_tone(dir / "tone.wav", 1);
    // Recorded while PATH is still intact. From the next line on, PATH names a folder that does
    // not exist, so no ffmpeg can be found through it.
    const auto audio = record(dir / "tone.wav");
    ScopedEnv path_env("PATH", (dir / "nothing").string());
    EXPECT_EQ(error("analyze_audio", audio), std::string("analysis failed: ") + kFfmpegMissingText);
    EXPECT_EQ(stored(audio), nullptr);
}

// A file changed since it was recorded is not analysed and nothing is stored under its entry;
// with the recorded bytes back in place the same entry is analysed.
TEST_F(AnalysisCommandsTest, AFileChangedSinceItWasRecordedIsNotAnalyzed) {
    // The ASSERT inside leaves only this lambda, not the test, when Python fails. The two pictures
    // made with it have the same size and differ only in their red value.
    auto png = [&](const fs::path& out, int red) {
        ASSERT_EQ(run_python("import sys; from PIL import Image; Image.new('RGB', (32, 24), (int(sys.argv[2]), 9, 9))"
                             ".save(sys.argv[1])",
                             {out.string(), std::to_string(red)})
                      .status,
                  0);
    };
    png(dir / "pic.png", 10);
    png(dir / "other.png", 200);
    make_tone(dir / "tone.wav", 1);
    // Each replacement is a valid medium of the same kind, with only the pitch or the frame size
    // changed. It would analyse without trouble, so only the fingerprint can give it away.
    make_tone(dir / "other.wav", 1, "880");
    make_clip(dir / "clip.mp4", 1);
    make_clip(dir / "other.mp4", 1, "32x32");
    const struct {
        const char* command;
        const char* file;
        const char* other;
        bool in_place;  // overwritten in place, else another file renamed over it
    } cases[] = {
        {"analyze_image", "pic.png", "other.png", true},  {"analyze_image", "pic.png", "other.png", false},
        {"analyze_audio", "tone.wav", "other.wav", true}, {"analyze_audio", "tone.wav", "other.wav", false},
        {"analyze_video", "clip.mp4", "other.mp4", true}, {"analyze_video", "clip.mp4", "other.mp4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.in_place ? " in place" : " renamed over"));
        const fs::path file = dir / c.file;
        // The original bytes are kept in memory, because both kinds of replacement destroy the
        // file at this path.
        const std::string recorded = read_file(file);
        // Every round records the file again and gets an entry of its own, so a result stored in
        // the round before cannot satisfy or spoil the checks of this one.
        const auto id = record(file);
        // Overwriting keeps the file itself and changes its bytes, while renaming puts a different
        // file at the path. Both have to be noticed.
        if (c.in_place) {
            write_file(file, read_file(dir / c.other));
        } else {
            // A copy is renamed instead of the replacement itself, so that the replacement is
            // still there for other rounds.
            fs::copy_file(dir / c.other, dir / "swap", fs::copy_options::overwrite_existing);
            fs::rename(dir / "swap", file);
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(error(c.command, id), "analysis failed: the file no longer has the fingerprint it was recorded with");
        EXPECT_EQ(stored(id), nullptr);
        // Puts back the recorded bytes, though not necessarily the same file or its timestamps.
        // The analysis that follows succeeds, so the content is what counts.
        write_file(file, recorded);
        Reply r = call(c.command, {{"entryId", id}});
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(r.ok) << json::dump(r.value);
        EXPECT_EQ(stored(id), r.value);
    }
    // Neither the refused runs nor the successful ones may leave a working folder behind.
    EXPECT_TRUE(work_folders().empty());
}

// The tools read the file whose fingerprint was checked: a longer medium put at the path as a
// tool starts is not what it reads.
TEST_F(AnalysisCommandsTest, TheToolsReadTheFileThatWasChecked) {
    // Each pair differs clearly in length, 2 against 4 seconds and 6 against 12, so the reported
    // duration tells which file the tool read.
    make_clip(dir / "clip.mp4", 2);
    make_clip(dir / "long.mp4", 4);
    make_tone(dir / "tone.wav", 6);
    make_tone(dir / "long.wav", 12);
    // A tool placed in this folder is used ahead of the system's own, which is how the stub gets
    // to run.
    const fs::path installed = data / "eu.kestrin.app" / "ffmpeg";
    const struct {
        const char* command;
        const char* tool;  // the first tool the analysis runs
        const char* file;
        const char* other;
        float seconds;
    } cases[] = {
        {"analyze_video", "ffprobe", "clip.mp4", "long.mp4", 2.0f},
        {"analyze_audio", "ffmpeg", "tone.wav", "long.wav", 6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const fs::path file = dir / c.file;
        // Recorded before the stub is written, so the fingerprint belongs to the shorter medium.
        const auto id = record(file);
        // The stub swaps the longer medium in at the path once, then runs the real tool.
        write_stub(installed / c.tool, "if [ -e '" + (dir / c.other).string() + "' ]; then mv '" +
                                           (dir / c.other).string() + "' '" + file.string() + "'; fi\nexec /usr/bin/" +
                                           c.tool + " \"$@\"\n");
        ::testing::internal::CaptureStderr();
        Reply r = call(c.command, {{"entryId", id}});
        ::testing::internal::GetCapturedStderr();
        // Removed before the assertions, so the stub is gone even if one of them ends the test.
        fs::remove(installed / c.tool);
        ASSERT_TRUE(r.ok) << json::dump(r.value);
        // The stub moves the longer file away from its place, so its absence is the proof that the
        // swap took place. Without this check the test could pass with nothing swapped.
        EXPECT_FALSE(fs::exists(dir / c.other)) << "the stub did not run";
        // The path now holds the longer medium, yet the duration must be that of the checked one:
        // 2 seconds and not 4 for the clip. This holds only if the tool is not simply sent back to
        // the path to open it.
        EXPECT_NEAR(r.value["metadata"]["durationSeconds"].get<double>(), c.seconds, 0.1) << r.value;
        EXPECT_EQ(stored(id), r.value);
    }
}

// A file whose content does not fit its kind, or that names other files (an ffconcat playlist
// of many references to a medium beside it), is refused and nothing is stored.
TEST_F(AnalysisCommandsTest, ContentOfAnotherFormatIsRefused) {
    make_tone(dir / "tone.wav", 1);
    make_clip(dir / "clip.mp4", 1);
    // Builds a playlist that names the same medium 50 times. ffmpeg recognises the format by its
    // first line, whatever the file is called, and would follow the references if it were allowed
    // to.
    auto playlist = [](const std::string& target) {
        std::string text = "ffconcat version 1.0\n";
        for (int i = 0; i < 50; ++i) text += "file " + target + "\n";
        return text;
    };
    // Sound under a video name: the extension makes it a video entry, while its content is a WAV
    // file.
    fs::copy_file(dir / "tone.wav", dir / "sound.mp4");
    struct Case {
        const char* command;
        const char* file;
        std::string content;  // empty: already made
        std::string error;
    };
    // The three openings show which step refused the file. The .mp4 playlist already fails when
    // the duration is read, while the WAV content gets past that step and is refused when frames
    // are extracted.
    const std::string audio = "analysis failed: Couldn't decode audio file. Make sure it's a valid audio file.\nDetails: ";
    const std::string media = "analysis failed: Couldn't read media duration.\nDetails: ";
    const std::string video = "analysis failed: Couldn't extract video frames. Make sure it's a valid video file.\nDetails: ";
    const Case cases[] = {
        {"analyze_audio", "list.mp3", playlist("tone.wav"),
         audio + "its content is in the \"concat\" format that is not accepted for audio files."},
        {"analyze_video", "list.mp4", playlist("clip.mp4"),
         media + "its content is in the \"concat\" format that is not accepted for media files."},
        {"analyze_video", "sound.mp4", "", video + "its content is in the \"wav\" format that is not accepted for video files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty content marks sound.mp4, which was copied above and must not be overwritten.
        if (!c.content.empty()) write_file(dir / c.file, c.content);
        const auto id = record(dir / c.file);
        EXPECT_EQ(error(c.command, id), c.error);
        EXPECT_EQ(stored(id), nullptr);
        // A refusal has to clear its working folder as well.
        EXPECT_TRUE(work_folders().empty());
    }
}

TEST_F(AnalysisCommandsTest, TheDatabaseAnswersWhileAModelRuns) {
    make_tone(dir / "tone.wav", 6);
    const auto audio = record(dir / "tone.wav");
    // Put in place after recording, so only the analysis is slow and the entry already exists for
    // the queries below.
    state->audio_analyzer = std::make_shared<AudioAnalyzer>(test_model("slow_audio=60"));

    // Set by the callback and polled by the test, which may be on different threads, hence the
    // atomic.
    std::atomic<bool> done{false};
    std::promise<Reply> result;
    ::testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    // invoke returns before the analysis has finished and hands the reply to the callback. The
    // callback refers to locals of this test, so the test has to wait for the result before it
    // leaves.
    ASSERT_TRUE(dispatcher.invoke("analyze_audio", {{"entryId", audio}}, [&](Reply r) {
        done = true;
        result.set_value(std::move(r));
    }));
    // Gives the analysis time to get through decoding and into the model, the phase in which the
    // database has to be free.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int answered_during = 0;
    for (int i = 0; i < 5 && !done; ++i) {
        Reply list = call("get_audit_entries");
        Reply count = call("get_audit_count");
        // Checked again after both replies. If the queries had been held up until the analysis
        // ended, `done` would be true by now and the round would not count.
        if (!done) {
            EXPECT_TRUE(list.ok);
            EXPECT_EQ(count.value, 1);
            ++answered_during;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Blocks until the callback has delivered the reply. The stored result can only be compared
    // after that.
    Reply r = result.get_future().get();
    ::testing::internal::GetCapturedStderr();
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(r.ok) << json::dump(r.value);
    // At least one round must have been answered during the run. The message gives the time taken,
    // to tell an analysis that was too quick from a database that was blocked.
    EXPECT_GT(answered_during, 0) << "the analysis took only "
                                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(stored(audio), r.value);
}

}  // namespace
}  // namespace kestrin
