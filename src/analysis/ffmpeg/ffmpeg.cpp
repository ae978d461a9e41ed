// Finding and running the FFmpeg tools, and reading what they print.

#include "analysis/ffmpeg/ffmpeg.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <limits>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "audit/hash/hash.hpp"
#include "base/app_error.hpp"
#include "base/utf8.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/process.hpp"

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// Separate from the settable limit below, so changing that one does not affect how long a version
// check may take.
constexpr auto kVersionCheckLimit = std::chrono::seconds(10);
constexpr const char* kNoDurationText = "Couldn't read media duration.";
// Held as a plain count of milliseconds so that it can be atomic: one thread may change it while
// others start tools.
std::atomic<std::int64_t> g_time_limit_ms{std::chrono::milliseconds(kMediaToolDefaultTimeLimit).count()};

bool path_exists(const fs::path& p) {
    platform::FileStatus st;
    return platform::status_of(p, st) == 0;
}

// Whether the bare name starts from PATH. A start is remembered for the PATH it was found
// with; a failure is not, so a tool put on PATH later is still found.
bool starts_from_path(const char* name) {
    static std::mutex mutex;
    static std::set<std::string> started;
    const char* path = std::getenv("PATH");
    // Neither a tool name nor an environment value can contain a NUL, so two different name and
    // PATH pairs never form the same key.
    std::string key = std::string(name) + '\0' + (path ? path : "");
    {
        // The lock is released before the child runs, so other threads need not wait up to ten
        // seconds. Two threads may then check the same tool at once, which only inserts the same
        // key twice.
        std::lock_guard<std::mutex> lock(mutex);
        if (started.count(key)) return true;
    }
    // Only whether it starts counts; its output and exit code are ignored.
    const auto check = platform::run_child({name, "-version"}, kVersionCheckLimit);
    if (!check.started()) return false;
    std::lock_guard<std::mutex> lock(mutex);
    started.insert(std::move(key));
    return true;
}

std::string locate_tool(const char* name) {
    // The search order is the app's own install folder, FFMPEG_DIR/bin, FFMPEG_DIR, then PATH. It
    // is repeated on each call, so a tool installed while the program runs is picked up.
    const fs::path installed = ffmpeg_install_dir(app_data_dir()) / name;
    if (path_exists(installed)) return installed.string();
    // An empty value counts as unset; otherwise the paths below would be relative and match files
    // in the current folder.
    if (const char* dir = std::getenv("FFMPEG_DIR"); dir && *dir) {
        const fs::path base(dir);
        if (path_exists(base / "bin" / name)) return (base / "bin" / name).string();
        if (path_exists(base / name)) return (base / name).string();
    }
    // The bare name is returned, not a full path, so PATH is searched again when the tool is run.
    if (starts_from_path(name)) return name;
    throw AppError::analysis_failed(kFfmpegMissingText);
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    // Invalid bytes are dealt with before splitting, so every line is valid text for messages.
    const std::string decoded = sanitize_utf8(text);
    std::size_t pos = 0;
    while (pos < decoded.size()) {
        std::size_t nl = decoded.find('\n', pos);
        std::string line = decoded.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // "a\r\n\nb" gives "a", "" and "b". A carriage return is dropped only before a newline,
        // and a final newline adds no empty line.
        if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

// A fixed set that does not depend on the locale and, unlike std::isspace, takes negative char
// values.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The result points into the caller's text, which must outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A decimal number with optional sign, fraction and exponent (no "inf" or "nan").
std::optional<float> parse_decimal_f32(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view body = s;
    bool negative = false;
    // from_chars does not accept a leading '+', so the sign is taken off here and put back at the
    // end.
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Checking the first character keeps out "inf", "nan" and a second sign as in "+-1", since
    // from_chars would read all three.
    if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.')) return std::nullopt;
    float v = 0;
    const char* last = body.data() + body.size();
    auto [end, ec] = std::from_chars(body.data(), last, v, std::chars_format::general);
    // The whole text must be a number: "12.5s" gives nullopt rather than 12.5.
    if (end != last) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for 32 bits: the nearest value, infinity or zero.
        double d = 0;
        auto [dend, dec] = std::from_chars(body.data(), last, d, std::chars_format::general);
        if (dend != last) return std::nullopt;
        // When a double cannot hold it either, the sign of the exponent decides: 1e400 becomes
        // infinity and 1e-400 becomes zero.
        v = dec == std::errc() ? static_cast<float>(d) : (body.find_first_of("eE") != std::string_view::npos &&
                                                         body.find("e-") == std::string_view::npos &&
                                                         body.find("E-") == std::string_view::npos
                                                             ? std::numeric_limits<float>::infinity()
                                                             : 0.0f);
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

// "file:" plus the absolute path, or the path as given when it cannot be made absolute.
std::string output_arg(const fs::path& out) {
    std::error_code ec;
    fs::path abs = fs::absolute(out, ec);
    if (ec) abs = out;
    // The prefix keeps a name that begins with '-' from being read as an option and one with a
    // colon from being read as a protocol. Inputs given by path go through here too.
    return "file:" + abs.string();
}

// The medium as the tools are given it, with the descriptor the child inherits (or -1).
struct ToolInput {
    std::string arg;
    int fd = -1;
};

ToolInput input_of(const fs::path& media) {
    platform::FileStatus st;
    // Something that exists but is not a regular file, such as a folder or a pipe, is refused
    // before a tool can block on it. A missing file passes, and the tool's own failure reports it.
    if (platform::status_of(media, st) == 0 && !st.regular) throw AppError::file_not_found(media.string());
    return {output_arg(media), -1};
}

ToolInput input_of(const OpenedMedia& media) {
    // The number in the path is the descriptor's number inside the child, while media.fd() is the
    // number in this process. Opening it through /proc reaches the same file even if the path has
    // since been renamed or replaced. ToolInput only borrows the descriptor, so `media` must stay
    // alive until the tool has ended.
    return {"file:/proc/self/fd/" + std::to_string(platform::kChildPassedFd), media.fd()};
}

// The demuxers each kind of medium may be read with (FFmpeg's names; "mov" also stands for
// mp4 and m4a, "matroska" for webm). Playlists and other formats that open further files or
// addresses are never among them, and inputs are read through the file protocol alone.
constexpr const char* kAudioFormats = "mp3,wav,aac,ogg,flac,mov";
constexpr const char* kVideoFormats = "mov,avi,matroska";
// The probe is not told whether it has audio or video, so it accepts the formats of both lists.
constexpr const char* kMediaFormats = "mp3,wav,aac,ogg,flac,mov,avi,matroska";

// A tool's command line: `head`, the options that hold the input to `formats`, then `tail`.
std::vector<std::string> tool_argv(std::vector<std::string> head, const char* formats, std::vector<std::string> tail) {
    // FFmpeg applies options to the next input named on the command line, so these must come
    // before the "-i" in `tail`; placed after it they would not restrict that input.
    for (const char* a : {"-protocol_whitelist", "file", "-format_whitelist", formats}) head.emplace_back(a);
    for (auto& a : tail) head.push_back(std::move(a));
    return head;
}

// Why the tool refused the input under tool_argv's limits, from its standard error; nullopt when
// that is not why it failed.
std::optional<std::string> refusal_detail(std::string_view stderr_text, const char* kind) {
    for (const auto& line : lines_of(stderr_text)) {
        if (line.find("not on whitelist") == std::string::npos) continue;
        // The other whitelist message concerns protocols, as in "Protocol 'http' not on whitelist
        // 'file'!": the medium points to something that is not a local file.
        if (line.find("Format not on whitelist") == std::string::npos)
            return std::string("it refers to data outside the file, which is not read.");
        // "[concat @ 0x55d0c0] Format not on whitelist 'mp3,wav'": the demuxer's name.
        std::string name;
        if (!line.empty() && line.front() == '[') {
            const auto at = line.find(" @ ");
            // In the example " @ " is at index 7, which gives the six letters of "concat". The
            // bounds admit names of 1 to 31 characters.
            if (at != std::string::npos && at > 1 && at <= 32) name = line.substr(1, at - 1);
        }
        // The name comes from tool output and ends up in an error message, so one with any other
        // character is dropped and the text says "a format". Commas are allowed because one
        // demuxer can carry several names, as in "mov,mp4".
        if (!std::all_of(name.begin(), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ','; }))
            name.clear();
        const std::string what = name.empty() ? "a format" : "the \"" + name + "\" format";
        return "its content is in " + what + " that is not accepted for " + kind + " files.";
    }
    return std::nullopt;
}

// The duration could not be read; the detail says why when the input was refused.
[[noreturn]] void throw_no_duration(std::string_view stderr_text) {
    if (auto why = refusal_detail(stderr_text, "media"))
        throw AppError::analysis_failed(std::string(kNoDurationText) + "\nDetails: " + *why);
    throw AppError::analysis_failed(kNoDurationText);
}

// Throws only when the tool does not start or runs out of time. The exit code is left to the
// callers, because the probes rely on the printed text instead.
platform::ChildResult run_tool(const std::vector<std::string>& argv, const char* label, int pass_fd = -1) {
    // Read once, so the limit applied and the one named in the message agree even if another
    // thread changes the setting meanwhile.
    const auto limit = media_tool_time_limit();
    auto r = platform::run_child(argv, limit, pass_fd);
    if (!r.started()) throw AppError::analysis_failed(std::string("Couldn't start ") + label + ": " + std::strerror(r.start_error));
    if (r.timed_out) {
        char secs[32];
        // %g leaves out needless zeros: 90500 ms prints as "90.5" and 120000 ms as "120".
        std::snprintf(secs, sizeof secs, "%g", static_cast<double>(limit.count()) / 1000.0);
        throw AppError::analysis_failed(std::string(label) + " did not finish within " + secs +
                                        " seconds and was stopped.");
    }
    return r;
}

}  // namespace

fs::path ffmpeg_install_dir(const fs::path& data_dir) { return data_dir / "ffmpeg"; }

std::string locate_ffmpeg() { return locate_tool(kFfmpegToolName); }
std::string locate_ffprobe() { return locate_tool(kFfprobeToolName); }

std::chrono::milliseconds media_tool_time_limit() { return std::chrono::milliseconds(g_time_limit_ms.load()); }
// Takes effect from the next tool started; one already running keeps the limit it was given.
void set_media_tool_time_limit(std::chrono::milliseconds limit) { g_time_limit_ms.store(limit.count()); }

std::string failure_detail(std::string_view stderr_text) {
    const auto lines = lines_of(stderr_text);
    if (lines.empty()) return "unknown error";
    // FFmpeg usually prints the error that stopped it last. The text may repeat names from the
    // media, so it goes through echo_untrusted first.
    return echo_untrusted(lines.back());
}

std::optional<float> parse_probe_output(std::string_view stdout_text) {
    const std::string decoded = sanitize_utf8(stdout_text);
    // "12.5\n" gives 12.5; "N/A", which ffprobe prints when the container has no length, gives
    // nullopt.
    return parse_decimal_f32(trim(decoded));
}

float duration_from_ffmpeg_output(std::string_view stderr_text) {
    for (const auto& line : lines_of(stderr_text)) {
        std::string_view rest = line;
        while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
        // The first line that begins this way and has a second word decides; later ones are not
        // looked at.
        if (rest.substr(0, 9) != "Duration:") continue;
        // Words separated by white space; the first is "Duration:" (or begins with it).
        std::vector<std::string_view> words;
        std::size_t i = 0;
        while (i < rest.size() && words.size() < 2) {
            while (i < rest.size() && is_space(rest[i])) ++i;
            std::size_t j = i;
            while (j < rest.size() && !is_space(rest[j])) ++j;
            if (j > i) words.push_back(rest.substr(i, j - i));
            i = j;
        }
        // "Duration:" with nothing after it does not count, and the search goes on with the next
        // line.
        if (words.size() < 2) continue;
        std::string_view word = words[1];
        while (!word.empty() && word.back() == ',') word.remove_suffix(1);
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        for (;;) {
            const std::size_t colon = word.find(':', start);
            parts.push_back(word.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        // "N/A" has no colons and so makes one part, which ends here with an error rather than as
        // a length of zero.
        if (parts.size() != 3) throw AppError::analysis_failed("Unexpected duration format.");
        float v[3];
        // A part that is not a number counts as 0 and does not fail the whole value.
        for (int k = 0; k < 3; ++k) v[k] = parse_decimal_f32(parts[k]).value_or(0.0f);
        // "00:01:30.50," loses its comma and splits into 0, 1 and 30.5: 60 seconds from hours and
        // minutes, 90.5 in all.
        const float hm = v[0] * 3600.0f + v[1] * 60.0f;
        return hm + v[2];
    }
    throw AppError::analysis_failed("Couldn't determine media duration.");
}

std::string frame_rate_text(float fps) {
    char buf[128];
    // to_chars ignores the locale, so the decimal point is never a comma, which would break a
    // filter argument. It writes the shortest text that reads back to the same float: 0.5 gives
    // "0.5" and 300 gives "300". decode_audio_of uses it for seconds as well.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, fps, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

namespace {

float probe_duration_of(const ToolInput& input) {
    std::optional<std::string> ffprobe;
    // Failing to find ffprobe is no error, since FFmpeg can report the length too. Once ffprobe is
    // found its answer is final: unreadable output throws and does not fall back to FFmpeg.
    try {
        ffprobe = locate_ffprobe();
    } catch (const AppError&) {
    }
    if (ffprobe) {
        auto r = run_tool(tool_argv({*ffprobe, "-v", "error"}, kMediaFormats,
                                    {"-show_entries", "format=duration", "-of", "csv=p=0", input.arg}),
                          "ffprobe", input.fd);
        // A number on standard output is enough; the exit code is not consulted.
        if (auto v = parse_probe_output(r.out)) return *v;
        throw_no_duration(r.err);
    }
    const std::string ffmpeg = locate_ffmpeg();
    // Without an output file FFmpeg describes the input on standard error and then exits with a
    // failure code, so that code says nothing here and the text is read instead.
    auto r = run_tool(tool_argv({ffmpeg}, kMediaFormats, {"-i", input.arg, "-hide_banner"}), "FFmpeg", input.fd);
    // Checked first so that a refused input is reported with its reason, not as a missing duration
    // line.
    if (refusal_detail(r.err, "media")) throw_no_duration(r.err);
    return duration_from_ffmpeg_output(r.err);
}

std::vector<fs::path> extract_frames_of(const ToolInput& input, float fps, std::uint32_t max_frames,
                                        const fs::path& out_dir) {
    const std::string ffmpeg = locate_ffmpeg();
    // "-y" overwrites without asking. A rate of 0.5 takes one picture every two seconds, so with
    // at most 10 frames about the first 20 seconds are covered. The five-digit, zero-padded
    // numbers make name order equal time order up to frame 99999.
    auto r = run_tool(tool_argv({ffmpeg, "-y"}, kVideoFormats,
                                {"-i", input.arg, "-vf", "fps=" + frame_rate_text(fps), "-frames:v",
                                 std::to_string(max_frames), "-q:v", "2", output_arg(out_dir / "frame_%05d.png")}),
                      "FFmpeg", input.fd);
    if (r.exit_code != 0)
        throw AppError::analysis_failed("Couldn't extract video frames. Make sure it's a valid video file.\nDetails: " +
                                        refusal_detail(r.err, "video").value_or(failure_detail(r.err)));
    // Every PNG in the folder is returned, so `out_dir` should hold none from before.
    return next_png_frame(out_dir);
}

void decode_audio_of(const ToolInput& input, const fs::path& out_file, std::optional<float> first_seconds) {
    const std::string ffmpeg = locate_ffmpeg();
    std::vector<std::string> tail = {"-i", input.arg};
    if (first_seconds) {
        // Placed after "-i", the option limits what is written, not what is read: 300 seconds
        // yields at most 4800000 samples, the count the audio analysis compares against.
        tail.push_back("-t");
        tail.push_back(frame_rate_text(*first_seconds));
    }
    // The audio analysis reads this file as raw little-endian floats and turns sample counts into
    // seconds with kAudioSampleRate, so rate, channel count and format must change together with
    // that code.
    for (const char* a : {"-ar", "16000", "-ac", "1", "-f", "f32le"}) tail.push_back(a);
    tail.push_back(output_arg(out_file));
    auto r = run_tool(tool_argv({ffmpeg, "-y"}, kAudioFormats, std::move(tail)), "FFmpeg", input.fd);
    if (r.exit_code != 0)
        throw AppError::analysis_failed("Couldn't decode audio file. Make sure it's a valid audio file.\nDetails: " +
                                        refusal_detail(r.err, "audio").value_or(failure_detail(r.err)));
}

}  // namespace

OpenedMedia::OpenedMedia(const fs::path& path) {
    // Opening without blocking keeps a pipe that has no writer from hanging the program.
    platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw AppError::from_errno(f.error);
    // No error and yet no descriptor is reported just as input_of reports a path that is not a
    // regular file.
    if (!f.fd) throw AppError::file_not_found(path.string());
    fd_ = std::move(f.fd);
}

std::string OpenedMedia::sha256() const { return hash_open_file(fd_.get()); }

// Both overloads share one implementation and differ only in input_of: a path is opened by the
// tool itself, an OpenedMedia is read through the descriptor the child inherits.
float probe_duration(const fs::path& media) { return probe_duration_of(input_of(media)); }
float probe_duration(const OpenedMedia& media) { return probe_duration_of(input_of(media)); }

std::vector<fs::path> next_png_frame(const fs::path& dir) {
    std::vector<fs::path> frames;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path& p = it->path();
        if (p.extension() == ".png") frames.push_back(p);
    }
    // A failed increment turns the iterator into the end iterator, so the loop can stop as if the
    // folder were finished. This check tells a read error from a complete list.
    if (ec) throw AppError::io(ec.message(), ec.value());
    // Directory order is unspecified; sorting by name puts the numbered frames back in time order.
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::vector<fs::path> extract_frames(const fs::path& video, float fps, std::uint32_t max_frames, const fs::path& out_dir) {
    return extract_frames_of(input_of(video), fps, max_frames, out_dir);
}
std::vector<fs::path> extract_frames(const OpenedMedia& video, float fps, std::uint32_t max_frames,
                                     const fs::path& out_dir) {
    return extract_frames_of(input_of(video), fps, max_frames, out_dir);
}

void decode_audio(const fs::path& audio, const fs::path& out_file, std::optional<float> first_seconds) {
    decode_audio_of(input_of(audio), out_file, first_seconds);
}
void decode_audio(const OpenedMedia& audio, const fs::path& out_file, std::optional<float> first_seconds) {
    decode_audio_of(input_of(audio), out_file, first_seconds);
}

WorkFolder::WorkFolder(const std::string& prefix) {
    // The system's temporary folder ($TMPDIR, else /tmp), created when missing.
    const char* env = std::getenv("TMPDIR");
    const fs::path tmp = env && *env ? fs::path(env) : fs::path("/tmp");
    std::error_code ec;
    fs::create_directories(tmp, ec);
    if (ec) throw AppError::io(ec.message(), ec.value());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 would give a negative count, which is raised to 0.
    const auto ms = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    // The random suffix keeps two analyses started in the same millisecond apart.
    std::string tmpl = (tmp / (prefix + std::to_string(ms) + "-XXXXXX")).string();
    // The call replaces the X's in `tmpl` with the suffix it chose, so path_ can be set only
    // afterwards. If it throws, the destructor does not run, and there is no folder to remove.
    if (const int err = platform::make_temp_folder(tmpl)) throw AppError::from_errno(err);
    path_ = tmpl;
}

WorkFolder::~WorkFolder() {
    // With an error code remove_all reports failure without throwing, which matters in a
    // destructor that may run while another exception is passing. Files in the folder should be
    // closed by then.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace kestrin
