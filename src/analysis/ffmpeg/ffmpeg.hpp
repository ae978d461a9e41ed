#pragma once
// The FFmpeg and FFprobe command-line tools: finding them, running them with fixed command
// lines, and the private work folders the audio and video analyses let them write into.
//
// Every failure here is AppError AnalysisFailed unless noted. Media paths reach the tools as
// "file:" plus the absolute path, so a name that looks like an option or a protocol is still
// read as a local file. A path that exists but is not a regular file (a FIFO, a device, a
// folder) is refused with FileNotFound before any tool runs. Every run has a time limit after
// which the tool is killed. The tools read the input through the file protocol only and with
// the demuxers of its kind only (audio for decode_audio, video for extract_frames, either for
// probe_duration), so a playlist that names other files is refused with a detail that says so.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace kestrin {

inline constexpr const char* kFfmpegMissingText =
    "ffmpeg not installed: open the AI detection setup (one-time free download) and try again.";

// The data folder's subfolder that setup installs the tools into, and their names there.
std::filesystem::path ffmpeg_install_dir(const std::filesystem::path& data_dir);
inline constexpr const char* kFfmpegToolName = "ffmpeg";
inline constexpr const char* kFfprobeToolName = "ffprobe";

// The path to run: the data folder's tool, then $FFMPEG_DIR/bin/<tool>, then $FFMPEG_DIR/<tool>
// (each when it exists), then the bare name when it can be started from PATH. Located anew on
// every call; whether the bare name starts (a `-version` run) is found out once per process
// for each value of PATH, and remembered only when it does.
std::string locate_ffmpeg();
std::string locate_ffprobe();

// The time limit of every tool run (the `-version` check has a short limit of its own).
inline constexpr std::chrono::minutes kMediaToolDefaultTimeLimit{60};
std::chrono::milliseconds media_tool_time_limit();
void set_media_tool_time_limit(std::chrono::milliseconds limit);

// A medium opened once for reading. The tools read this very file through its descriptor (as
// /proc/self/fd/3 in the child), so a file put at the path after the open is never read.
class OpenedMedia {
public:
    // A path that exists but is not a regular file is FileNotFound; a failed open is Io.
    explicit OpenedMedia(const std::filesystem::path& path);
    int fd() const { return fd_.get(); }
    // SHA-256 of the whole file, read through the descriptor.
    std::string sha256() const;

private:
    platform::UniqueFd fd_;
};

// Length of the medium in seconds: ffprobe's format duration, else FFmpeg's "Duration:" line.
float probe_duration(const std::filesystem::path& media);
float probe_duration(const OpenedMedia& media);

// PNG frames at `fps` frames per second, at most `max_frames`, written into `out_dir`;
// returns their paths sorted (frame order). An empty list is not an error here.
std::vector<std::filesystem::path> extract_frames(const std::filesystem::path& video, float fps,
                                                  std::uint32_t max_frames, const std::filesystem::path& out_dir);
std::vector<std::filesystem::path> extract_frames(const OpenedMedia& video, float fps, std::uint32_t max_frames,
                                                  const std::filesystem::path& out_dir);

// Writes the audio as raw mono 16 kHz little-endian 32-bit floats to `out_file`; with
// `first_seconds`, only that much from the start ("-t" after the input).
void decode_audio(const std::filesystem::path& audio, const std::filesystem::path& out_file,
                  std::optional<float> first_seconds = std::nullopt);
void decode_audio(const OpenedMedia& audio, const std::filesystem::path& out_file,
                  std::optional<float> first_seconds = std::nullopt);

// The PNG frames among a folder's entries (extension exactly "png"), sorted by path. Entries
// that cannot be read are passed over; a folder that cannot be listed is Io.
std::vector<std::filesystem::path> next_png_frame(const std::filesystem::path& dir);

// Helpers of the above, exposed for tests.
// The last line of a tool's standard error as echo_untrusted shows it, or "unknown error".
std::string failure_detail(std::string_view stderr_text);
// Seconds from FFmpeg's standard error ("  Duration: 00:01:05.50, start: ...").
float duration_from_ffmpeg_output(std::string_view stderr_text);
// ffprobe's standard output read as a decimal number; nullopt when it is not one.
std::optional<float> parse_probe_output(std::string_view stdout_text);
// Shortest text that reads back as the same 32-bit value, no exponent, no fraction if whole.
std::string frame_rate_text(float fps);

// A private work folder in the system's temporary folder, named prefix + milliseconds since
// the epoch + a unique suffix, mode 0700. Removed with its content on destruction (failures
// ignored). A creation failure is Io.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& prefix);  // "kestrin-audio-" or "kestrin-video-"
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kestrin
