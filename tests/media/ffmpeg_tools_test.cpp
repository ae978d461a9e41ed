// The FFmpeg tools: where they are found, the command lines they get, what is read back from
// them, their errors, the time limit and the work folders.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "media_support.hpp"
#include "platform/process.hpp"

namespace kestrin {
namespace {

using namespace test;

// The stubs stand in for the tools, so a test can read back the exact command line that was built:
// recording_stub writes the log and lines splits it again, one argument per element.
class FfmpegToolsTest : public MediaTest {
protected:
    // A stub that records its arguments, one per line, into <dir>/<name>.args.
    fs::path recording_stub(const fs::path& where, const std::string& name, const std::string& extra = "") {
        const fs::path log = dir / (name + ".args");
        // Appending keeps the arguments of several runs in one log, in the order of the runs. The
        // extra commands come after the logging, so they can print what the caller should read
        // back.
        write_stub(where / name, "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.string() + "'; done\n" + extra);
        return log;
    }
    std::vector<std::string> lines(const fs::path& p) {
        std::vector<std::string> v;
        std::string s = read_file(p), line;
        for (char c : s) {
            if (c == '\n') {
                v.push_back(line);
                line.clear();
            } else {
                line += c;
            }
        }
        return v;
    }
};

// Places are filled from the last choice to the first, and each new one must win over those
// already filled: PATH, then FFMPEG_DIR, then bin inside it, then the installed folder under data.
// The two tools are looked up separately, so they may come from different places.
TEST_F(FfmpegToolsTest, ToolsAreFoundInTheirOrder) {
    const fs::path installed = data / "eu.kestrin.app" / "ffmpeg";
    const fs::path custom = dir / "custom";
    const fs::path on_path = dir / "path";
    ScopedEnv path_env("PATH", on_path.string());

    EXPECT_EQ(error_of([] { locate_ffmpeg(); }), std::string("analysis failed: ") + kFfmpegMissingText);
    EXPECT_EQ(error_of([] { locate_ffprobe(); }), std::string("analysis failed: ") + kFfmpegMissingText);

    write_stub(on_path / "ffmpeg", "exit 3\n");  // started counts, whatever the exit code
    // A tool on PATH comes back as its bare name, one found in a folder as its full path.
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_EQ(error_of([] { locate_ffprobe(); }), std::string("analysis failed: ") + kFfmpegMissingText);

    ScopedEnv dir_env("FFMPEG_DIR", custom.string());
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");  // the folder holds nothing yet
    write_stub(custom / "ffmpeg", "");
    EXPECT_EQ(locate_ffmpeg(), (custom / "ffmpeg").string());
    write_stub(custom / "bin" / "ffmpeg", "");
    EXPECT_EQ(locate_ffmpeg(), (custom / "bin" / "ffmpeg").string());
    write_stub(custom / "ffprobe", "");
    EXPECT_EQ(locate_ffprobe(), (custom / "ffprobe").string());

    write_stub(installed / "ffmpeg", "");
    EXPECT_EQ(locate_ffmpeg(), (installed / "ffmpeg").string());
    EXPECT_EQ(locate_ffprobe(), (custom / "ffprobe").string());
}

TEST_F(FfmpegToolsTest, DurationLinesOfFfmpeg) {
    struct Case {
        const char* text;
        float seconds;
        const char* error;
    };
    // The word after "Duration:" must have three parts split by colons, worth 3600, 60 and 1:
    // 01:02:03.00 is 3600 + 120 + 3 = 3723. N/A and 10.5 have a single part and give the format
    // error, while text without such a line gives the other error.
    const Case cases[] = {
        {"Input #0, mov\n    Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n", 65.5f, nullptr},
        {"  Duration: 01:02:03.00,\r\n", 3723.0f, nullptr},
        {"  Duration:\n  Duration: 00:00:10.00, start", 10.0f, nullptr},  // no second word: passed over
        {"  Duration: 00:x:10.00, start", 10.0f, nullptr},                 // an unreadable part counts 0
        {"  Duration: N/A, start: 0.000000", 0, "analysis failed: Unexpected duration format."},
        {"  Duration: 10.5, start", 0, "analysis failed: Unexpected duration format."},
        {"no such line\n", 0, "analysis failed: Couldn't determine media duration."},
        {"", 0, "analysis failed: Couldn't determine media duration."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.error) {
            EXPECT_EQ(error_of([&] { duration_from_ffmpeg_output(c.text); }), c.error);
        } else {
            EXPECT_EQ(duration_from_ffmpeg_output(c.text), c.seconds);
        }
    }
}

TEST_F(FfmpegToolsTest, ProbeOutputAndFrameRateTexts) {
    // Blanks around the number are allowed, but the rest must be one finite number: a unit, a
    // decimal comma, nan and inf give no value. A negative number is passed on as it is.
    EXPECT_EQ(parse_probe_output("10.000000\n"), 10.0f);
    EXPECT_EQ(parse_probe_output("  +2.5e1 \r\n"), 25.0f);
    EXPECT_EQ(parse_probe_output("-3"), -3.0f);
    for (const char* bad : {"", "\n", "N/A\n", "nan", "inf", "10 s", "1,5"}) EXPECT_FALSE(parse_probe_output(bad)) << bad;

    // The text has the fewest digits that still name the same float, and no exponent even at 1e-7.
    // It ends up in the fps filter of the ffmpeg command line.
    EXPECT_EQ(frame_rate_text(2.0f), "2");
    EXPECT_EQ(frame_rate_text(0.5f), "0.5");
    EXPECT_EQ(frame_rate_text(1.5f), "1.5");
    EXPECT_EQ(frame_rate_text(2.0f / 3.0f), "0.6666667");
    EXPECT_EQ(frame_rate_text(1e-7f), "0.0000001");

    // The last line counts, with its line ending cut; a byte that is not valid UTF-8 turns into
    // U+FFFD, so the detail stays valid text.
    EXPECT_EQ(failure_detail(""), "unknown error");
    EXPECT_EQ(failure_detail("first\nlast one\r\n"), "last one");
    EXPECT_EQ(failure_detail("a\nb"), "b");
    EXPECT_EQ(failure_detail("bad \xff byte\n"), "bad \xEF\xBF\xBD byte");
}

// The command lines, with every media path handed over as file: plus the absolute path, read
// through the file protocol with the demuxers of its kind.
TEST_F(FfmpegToolsTest, CommandLinesUseFileUrlsOfAbsolutePaths) {
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const auto ffprobe_log = recording_stub(tools, "ffprobe", "echo 12.5\n");
    const auto ffmpeg_log = recording_stub(tools, "ffmpeg");
    // Handed over bare, a name with a leading dash would be taken for an option; the file: prefix
    // prevents that.
    const fs::path odd = dir / "-odd name.wav";
    write_file(odd, "x");
    const fs::path cwd = fs::current_path();
    // The relative name only resolves inside the test folder. The working directory belongs to the
    // whole process, so it is put back before the log is compared.
    fs::current_path(dir.path());
    EXPECT_EQ(probe_duration("-odd name.wav"), 12.5f);
    fs::current_path(cwd);
    // With csv=p=0 ffprobe prints the value without a section name, leaving the bare number that
    // parse_probe_output accepts. Unlike the ffmpeg lists below, this one joins audio and video
    // demuxers, as either kind may be probed.
    EXPECT_EQ(lines(ffprobe_log), (std::vector<std::string>{"-v", "error", "-protocol_whitelist", "file",
                                                            "-format_whitelist", "mp3,wav,aac,ogg,flac,mov,avi,matroska",
                                                            "-show_entries", "format=duration", "-of", "csv=p=0",
                                                            "file:" + odd.string()}));

    fs::create_directories(dir / "frames");
    // The stub writes no frames and no audio, so these calls pass on its exit code alone. The
    // three runs end up in one log in this order: frames, audio, frames.
    extract_frames(odd, 0.5f, 60, dir / "frames");
    decode_audio(odd, dir / "out" / "audio.f32le");
    extract_frames(odd, 2.0f, 7, dir / "frames");
    const std::string in = "file:" + odd.string();
    const std::vector<std::string> video = {"-protocol_whitelist", "file", "-format_whitelist", "mov,avi,matroska"};
    const std::vector<std::string> audio = {"-protocol_whitelist", "file", "-format_whitelist", "mp3,wav,aac,ogg,flac,mov"};
    // Input options count for the next -i, so the limits go between -y and -i; after the input
    // they would be taken as output options.
    auto run = [](std::vector<std::string> head, const std::vector<std::string>& limits, std::vector<std::string> tail) {
        head.insert(head.end(), limits.begin(), limits.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::vector<std::string> want = run({"-y"}, video, {"-i", in, "-vf", "fps=0.5", "-frames:v", "60", "-q:v", "2",
                                                        "file:" + (dir / "frames" / "frame_%05d.png").string()});
    for (auto& a : run({"-y"}, audio, {"-i", in, "-ar", "16000", "-ac", "1", "-f", "f32le",
                                        "file:" + (dir / "out" / "audio.f32le").string()}))
        want.push_back(a);
    for (auto& a : run({"-y"}, video, {"-i", in, "-vf", "fps=2", "-frames:v", "7", "-q:v", "2",
                                        "file:" + (dir / "frames" / "frame_%05d.png").string()}))
        want.push_back(a);
    EXPECT_EQ(lines(ffmpeg_log), want);
}

// A tool found on PATH is started with -version once for each PATH value, and only a start is
// remembered: a tool that was missing is looked for again.
TEST_F(FfmpegToolsTest, TheStartCheckRunsOncePerPathValue) {
    const fs::path first = dir / "first", second = dir / "second";
    fs::create_directories(first);
    ScopedEnv path_env("PATH", first.string());
    EXPECT_EQ(error_of([] { locate_ffmpeg(); }), std::string("analysis failed: ") + kFfmpegMissingText);
    const auto first_log = recording_stub(first, "ffmpeg");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_EQ(lines(first_log), std::vector<std::string>{"-version"});

    // What is remembered is kept per tool as well: ffprobe gets its own start check under a PATH
    // value that ffmpeg was already checked for.
    const auto probe_log = recording_stub(first, "ffprobe");
    EXPECT_EQ(locate_ffprobe(), "ffprobe");
    EXPECT_EQ(locate_ffprobe(), "ffprobe");
    EXPECT_EQ(lines(probe_log), std::vector<std::string>{"-version"});

    fs::create_directories(second);
    const fs::path second_log = dir / "second.args";
    // Written by hand because recording_stub names its log after the tool, and a second ffmpeg
    // would append to the first one's log.
    write_stub(second / "ffmpeg", "printf '%s\\n' \"$@\" >> '" + second_log.string() + "'\n");
    ScopedEnv other_path("PATH", second.string());
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_EQ(locate_ffmpeg(), "ffmpeg");
    EXPECT_EQ(lines(second_log), std::vector<std::string>{"-version"});
    EXPECT_EQ(lines(first_log), std::vector<std::string>{"-version"});
}

// Decoding only the first seconds adds "-t" and the seconds after the input.
TEST_F(FfmpegToolsTest, TheFirstSecondsOfAudioAreAskedForAfterTheInput) {
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const auto ffmpeg_log = recording_stub(tools, "ffmpeg");
    const fs::path in = dir / "long.wav";
    write_file(in, "x");
    decode_audio(in, dir / "a.f32le", 300.0f);
    decode_audio(in, dir / "b.f32le", 2.5f);
    const std::string arg = "file:" + in.string();
    const std::vector<std::string> limits = {"-protocol_whitelist", "file", "-format_whitelist", "mp3,wav,aac,ogg,flac,mov"};
    std::vector<std::string> expected;
    for (const auto& [seconds, out] : {std::pair{"300", "a.f32le"}, std::pair{"2.5", "b.f32le"}}) {
        expected.push_back("-y");
        expected.insert(expected.end(), limits.begin(), limits.end());
        // Standing after -i, the -t option limits what is written, not what is read. The list
        // spells out std::string because the loop can only deduce its type from elements of one
        // type.
        for (const std::string& a : {std::string("-i"), arg, std::string("-t"), std::string(seconds), std::string("-ar"),
                                     std::string("16000"), std::string("-ac"), std::string("1"), std::string("-f"),
                                     std::string("f32le"), "file:" + (dir / out).string()})
            expected.push_back(a);
    }
    EXPECT_EQ(lines(ffmpeg_log), expected);
}

TEST_F(FfmpegToolsTest, DurationFromRealToolsWithAndWithoutFfprobe) {
    make_clip(dir / "clip.mp4", 10);
    make_tone(dir / "concat:x.wav", 3);  // a protocol-like name is still a local file
    EXPECT_EQ(probe_duration(dir / "clip.mp4"), 10.0f);
    // Without file: in front, ffmpeg would read concat: as the name of one of its protocols.
    EXPECT_EQ(probe_duration(dir / "concat:x.wav"), 3.0f);

    // Only ffmpeg: the "Duration:" line of its standard error.
    const fs::path tools = dir / "only-ffmpeg";
    fs::create_directories(tools);
    // Both settings below are needed: the folder offers ffmpeg alone, and the PATH folder that
    // does not exist hides a system ffprobe.
    fs::create_symlink("/usr/bin/ffmpeg", tools / "ffmpeg");
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    ScopedEnv path_env("PATH", (dir / "empty").string());
    EXPECT_EQ(probe_duration(dir / "clip.mp4"), 10.0f);
    EXPECT_EQ(probe_duration(dir / "concat:x.wav"), 3.0f);
}

TEST_F(FfmpegToolsTest, FailuresCarryTheToolsLastLine) {
    write_file(dir / "empty.mp4", "");
    EXPECT_EQ(error_of([&] { probe_duration(dir / "empty.mp4"); }), "analysis failed: Couldn't read media duration.");
    EXPECT_EQ(error_of([&] { probe_duration(dir / "missing.mp4"); }), "analysis failed: Couldn't read media duration.");

    write_file(dir / "bad.mp3", "this is not audio");
    // The expected detail is taken from a run of the same ffmpeg, as its wording differs between
    // versions. The later check against "unknown error" makes sure that real text was compared and
    // not the fallback on both sides.
    const auto own = run_process({"/usr/bin/ffmpeg", "-y", "-i", "file:" + (dir / "bad.mp3").string(), "-ar", "16000",
                                  "-ac", "1", "-f", "f32le", "file:" + (dir / "x.f32le").string()});
    ASSERT_NE(own.status, 0);
    EXPECT_EQ(error_of([&] { decode_audio(dir / "bad.mp3", dir / "y.f32le"); }),
              "analysis failed: Couldn't decode audio file. Make sure it's a valid audio file.\nDetails: " +
                  failure_detail(own.err));
    EXPECT_NE(failure_detail(own.err), "unknown error");

    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    write_stub(tools / "ffmpeg", "printf 'noise\\nbad things happened\\r\\n' >&2\nexit 1\n");
    EXPECT_EQ(error_of([&] { extract_frames(dir / "bad.mp3", 2, 60, dir.path()); }),
              "analysis failed: Couldn't extract video frames. Make sure it's a valid video file.\nDetails: bad things "
              "happened");
    write_stub(tools / "ffmpeg", "exit 1\n");
    EXPECT_EQ(error_of([&] { decode_audio(dir / "bad.mp3", dir / "y.f32le"); }),
              "analysis failed: Couldn't decode audio file. Make sure it's a valid audio file.\nDetails: unknown error");
    // Being present in FFMPEG_DIR is enough to be chosen; whether the file can run shows only when
    // it is started. The error then names the system's reason in place of the tool's last line.
    write_file(tools / "ffmpeg", "not executable");
    fs::permissions(tools / "ffmpeg", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(error_of([&] { decode_audio(dir / "bad.mp3", dir / "y.f32le"); }),
              "analysis failed: Couldn't start FFmpeg: Permission denied");
}

TEST_F(FfmpegToolsTest, OnlyRegularFilesReachTheTools) {
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const auto ffmpeg_log = recording_stub(tools, "ffmpeg");
    const auto ffprobe_log = recording_stub(tools, "ffprobe", "echo 3\n");
    ASSERT_EQ(::mkfifo((dir / "x.mp3").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.mp4");
    const std::string fifo = "file not found: " + (dir / "x.mp3").string();
    EXPECT_EQ(error_of([&] { decode_audio(dir / "x.mp3", dir / "o.f32le"); }), fifo);
    EXPECT_EQ(error_of([&] { probe_duration(dir / "x.mp3"); }), fifo);
    EXPECT_EQ(error_of([&] { extract_frames(dir / "folder.mp4", 2, 60, dir.path()); }),
              "file not found: " + (dir / "folder.mp4").string());
    // The stubs create their logs when they run, so a missing log proves that the tool was not
    // started.
    EXPECT_FALSE(fs::exists(ffmpeg_log));
    EXPECT_FALSE(fs::exists(ffprobe_log));
}

TEST_F(FfmpegToolsTest, AToolThatNeverEndsIsKilledWithItsChildren) {
    const fs::path tools = dir / "tools";
    ScopedEnv dir_env("FFMPEG_DIR", tools.string());
    const fs::path pid_file = dir / "sleeper.pid";
    // The shell starts a child of its own, notes its process id from $! and waits. Killing the
    // shell alone would leave that sleeper running for 600 s, which the last check would notice.
    write_stub(tools / "ffmpeg", "sleep 600 &\necho $! > '" + pid_file.string() + "'\nwait\n");
    set_media_tool_time_limit(std::chrono::milliseconds(1500));
    write_file(dir / "a.wav", "x");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of([&] { decode_audio(dir / "a.wav", dir / "o.f32le"); }),
              "analysis failed: FFmpeg did not finish within 1.5 seconds and was stopped.");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    const pid_t sleeper = static_cast<pid_t>(std::stol(read_file(pid_file)));
    // Signal 0 is not delivered; kill only reports whether the process exists. An orphan stays
    // visible until its new parent has collected it, so the check is repeated for up to 2 s.
    EXPECT_TRUE(wait_until([&] { return ::kill(sleeper, 0) != 0; }, std::chrono::seconds(2)))
        << "the tool's own child outlived the time limit";
}

TEST_F(FfmpegToolsTest, ChildOutputIsCapturedAndBounded) {
    auto r = platform::run_child({"/bin/sh", "-c", "printf out; printf err >&2; exit 7"}, std::chrono::seconds(10));
    EXPECT_TRUE(r.started());
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, "out");
    EXPECT_EQ(r.err, "err");
    // Standard input is empty rather than inherited.
    r = platform::run_child({"/bin/sh", "-c", "cat; echo done"}, std::chrono::seconds(10));
    // With an empty input cat ends at once; on an inherited terminal it would wait until the 10 s
    // limit.
    EXPECT_EQ(r.out, "done\n");
    // A flood of standard error keeps its end.
    r = platform::run_child({"/bin/sh", "-c", "head -c 5000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo last line >&2"},
                            std::chrono::seconds(30));
    // The 5000000 bytes of x make one huge line, which the empty echo ends before the last line
    // follows. The size must stay within kChildCaptureLimit and failure_detail must still find
    // that last line, so anything dropped has to come from before it.
    EXPECT_LE(r.err.size(), platform::kChildCaptureLimit);
    EXPECT_TRUE(failure_detail(r.err) == "last line") << r.err.substr(r.err.size() - 50);
    r = platform::run_child({(dir / "none").string()}, std::chrono::seconds(10));
    EXPECT_EQ(r.start_error, ENOENT);
}

TEST_F(FfmpegToolsTest, WorkFoldersArePrivateUniqueAndRemoved) {
    fs::path first, second;
    {
        WorkFolder a("kestrin-audio-");
        WorkFolder b("kestrin-audio-");
        first = a.path();
        second = b.path();
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), tmp);
        EXPECT_EQ(first.filename().string().rfind("kestrin-audio-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(::stat(first.c_str(), &st), 0);
        // 0700 leaves access to the owner alone; the mask cuts off the file type bits.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        write_file(first / "audio.f32le", "data");
        // A file and a subfolder inside make sure that the removal at the end of the scope takes
        // the contents as well.
        fs::create_directories(first / "deeper");
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    {
        ScopedEnv t("TMPDIR", (dir / "not" / "yet").string());
        WorkFolder c("kestrin-video-");  // a missing parent is created
        EXPECT_EQ(c.path().parent_path(), dir / "not" / "yet");
    }
    {
        // A plain file stands where a parent folder is needed, so nothing can be made below it,
        // and the constructor must throw instead of giving a path that does not exist.
        write_file(dir / "plain", "");
        ScopedEnv t("TMPDIR", (dir / "plain" / "sub").string());
        EXPECT_EQ(error_of([] { WorkFolder d("kestrin-video-"); }).rfind("io error: ", 0), 0u);
    }
}

TEST_F(FfmpegToolsTest, FrameListingKeepsLowerCasePngInOrder) {
    fs::create_directories(dir / "frames");
    // Created out of order on purpose of the sort: zero-padded numbers make the order by name the
    // order by frame, with 00010 after 00002.
    for (const char* name : {"frame_00002.png", "frame_00001.png", "frame_00010.png", "frame_00003.PNG", "notes.txt"})
        write_file(dir / "frames" / name, "");
    EXPECT_EQ(next_png_frame(dir / "frames"),
              (std::vector<fs::path>{dir / "frames" / "frame_00001.png", dir / "frames" / "frame_00002.png",
                                     dir / "frames" / "frame_00010.png"}));
    EXPECT_EQ(error_of([&] { next_png_frame(dir / "none"); }).rfind("io error: ", 0), 0u);

    make_clip(dir / "clip.mp4", 3);
    fs::create_directories(dir / "out");
    const auto frames = extract_frames(dir / "clip.mp4", 2.0f, 60, dir / "out");
    // 3 s at 2 frames a second give 6 frames, well below the limit of 60.
    EXPECT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames.front(), dir / "out" / "frame_00001.png");
}

}  // namespace
}  // namespace kestrin
