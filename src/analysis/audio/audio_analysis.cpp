// Audio analysis: decoding to 16 kHz mono, the windows fed to the model, and the result.

#include "analysis/audio/audio_analysis.hpp"

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "analysis/ffmpeg/ffmpeg.hpp"
#include "analysis/fingerprint.hpp"
#include "analysis/image/image_analysis.hpp"
#include "analysis/little_endian.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "base/app_error.hpp"
#include "base/json.hpp"
#include "platform/files.hpp"

namespace kestrin {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTooShortText = "Audio file is too short to analyze.";
constexpr std::size_t kReadChunk = 1 << 16;  // samples per read

// The bytes are assembled as little-endian whatever the host's order, then reinterpreted without
// conversion. Four bytes must be readable at `p`.
float f32_at(const std::uint8_t* p) { return std::bit_cast<float>(load_le32(p)); }

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The decoded file, read in passes without holding it whole.
class DecodedFile {
public:
    // The size is taken once, from the open handle, so the decoder must have finished writing
    // before this runs; samples() never changes afterwards.
    explicit DecodedFile(const fs::path& p) : file_(std::fopen(p.c_str(), "rb")) {
        if (!file_) throw AppError::from_errno(errno);
        platform::FileStatus st;
        if (const int err = platform::status_of(file_.get(), st)) throw AppError::from_errno(err);
        bytes_ = static_cast<std::uint64_t>(st.size);
    }
    std::uint64_t bytes() const { return bytes_; }
    // An incomplete last sample is dropped: 4099 bytes give 1024 samples.
    std::size_t samples() const { return static_cast<std::size_t>(bytes_ / 4); }

    // Calls f(sample) for samples [from, to) in order.
    template <typename F>
    void each(std::size_t from, std::size_t to, F&& f) {
        // Seeking first makes each pass independent of where the last one stopped, which lets the
        // caller run over the same samples several times.
        if (std::fseek(file_.get(), static_cast<long>(from * 4), SEEK_SET) != 0) throw AppError::from_errno(errno);
        std::vector<std::uint8_t> buf(kReadChunk * 4);
        std::size_t pos = from;
        while (pos < to) {
            // A window of 80000 samples takes two reads, 65536 and then 14464. An empty range
            // reads nothing and never calls `f`.
            const std::size_t want = std::min(kReadChunk, to - pos);
            const std::size_t got = std::fread(buf.data(), 4, want, file_.get());
            if (got != want) {
                // Callers stay within samples(), so a short read means a failure or a file that
                // shrank. End of file sets no errno, hence EIO in that case.
                const int err = std::ferror(file_.get()) ? errno : EIO;
                throw AppError::from_errno(err ? err : EIO);
            }
            for (std::size_t i = 0; i < got; ++i) f(f32_at(buf.data() + 4 * i));
            pos += got;
        }
    }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::uint64_t bytes_ = 0;
};

// Decodes `path` (or the file already opened from it), all of it or its first seconds, into the
// caller's work folder; less than one sample is too short.
DecodedFile open_decoded_audio(const WorkFolder& work, const std::string& path, const OpenedMedia* opened = nullptr,
                               std::optional<float> first_seconds = std::nullopt, const char* name = "audio.f32le") {
    // The name is a parameter because one work folder can hold two decodes at once, the limited
    // one and the whole one.
    const fs::path out = work.path() / name;
    if (opened)
        decode_audio(*opened, out, first_seconds);
    else
        decode_audio(path, out, first_seconds);
    DecodedFile file(out);
    if (file.bytes() < 4) throw AppError::analysis_failed(kTooShortText);
    return file;
}

// Length in seconds of audio whose decode reached the analysed limit: the probe's, else (no
// length in the container) the decoded length of the whole file.
float length_beyond_limit(const WorkFolder& work, const std::string& path, const OpenedMedia* opened) {
    // Only AnalysisFailed leads on to the full decode; every other kind of error goes up to the
    // caller.
    try {
        return opened ? probe_duration(*opened) : probe_duration(fs::path(path));
    } catch (const AppError& e) {
        if (e.kind() != AppError::Kind::AnalysisFailed) throw;
    }
    // The caller still has "audio.f32le" open for its passes, so this decode needs a name of its
    // own or it would overwrite those samples.
    DecodedFile whole = open_decoded_audio(work, path, opened, std::nullopt, "whole.f32le");
    return static_cast<float>(whole.samples()) / static_cast<float>(kAudioSampleRate);
}

// Samples [first, second) of window i.
std::pair<std::size_t, std::size_t> window_range(std::size_t i, std::size_t stride, std::size_t n) {
    // Both ends are clamped to n. With n = 400000 and a stride of 160000, window 2 is [320000,
    // 400000).
    const std::size_t from = std::min(i * stride, n);
    return {from, std::min(from + kAudioWindowSamples, n)};
}

std::string window_line(const std::vector<float>& logits, float score) {
    std::string line = "[audio] logits=[";
    for (std::size_t i = 0; i < logits.size(); ++i) {
        if (i) line += ", ";
        line += json::format_f32(logits[i]);
    }
    char prob[64];
    std::snprintf(prob, sizeof prob, "] ai_prob=%.4f\n", static_cast<double>(score));
    return line + prob;
}

}  // namespace

std::vector<float> f32le_samples(std::span<const std::uint8_t> bytes) {
    std::vector<float> out(bytes.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = f32_at(bytes.data() + 4 * i);
    return out;
}

WindowPlan audio_window_plan(std::size_t n) {
    // Returning here keeps count at 1 or more for short and even empty input, so later code has at
    // least one window to average.
    if (n <= kAudioWindowSamples) return {1, 0};
    const std::size_t count = std::min(n / kAudioWindowSamples, kAudioMaxWindows);
    // From 80001 to 159999 samples the count is 1, and the stride of 0 avoids dividing by count -
    // 1 = 0. For n = 200000 the count is 2 and the stride 120000, giving [0, 80000) and [120000,
    // 200000). The division rounds down, so the last window never passes n but may end a sample
    // before it.
    const std::size_t stride = n < 2 * kAudioWindowSamples ? 0 : (n - kAudioWindowSamples) / (count - 1);
    return {count, stride};
}

std::vector<std::vector<float>> audio_windows(std::span<const float> normalised, std::size_t stride, std::size_t count) {
    const std::size_t n = normalised.size();
    std::vector<std::vector<float>> windows;
    if (n <= kAudioWindowSamples) {
        std::vector<float> w(normalised.begin(), normalised.end());
        w.resize(kAudioWindowSamples, 0.0f);
        windows.push_back(std::move(w));
        return windows;
    }
    // Stride and count should come from audio_window_plan for this same n; with other values
    // window_range may clamp a window to fewer than 80000 samples, or to none.
    for (std::size_t i = 0; i < count; ++i) {
        const auto [from, to] = window_range(i, stride, n);
        windows.emplace_back(normalised.begin() + static_cast<std::ptrdiff_t>(from),
                             normalised.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return windows;
}

std::string minutes_seconds(float seconds) {
    const float m = std::trunc(seconds / 60.0f);
    // Both parts are cut, not rounded: 125.9 seconds gives 2 and 5, printed as "2:05".
    const float s = std::trunc(std::fmod(seconds, 60.0f));
    // Converting an infinite or NaN float to an integer is undefined, so such a length prints as
    // "0:00".
    const auto mi = static_cast<long long>(std::isfinite(m) ? m : 0.0f);
    const auto si = static_cast<long long>(std::isfinite(s) ? s : 0.0f);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", mi, si);
    return buf;
}

std::optional<std::string> audio_note(float duration_seconds, float analyzed_seconds, std::size_t analyzed_samples) {
    // The padding note wins over the length note. Exactly 80000 samples fill the window and get no
    // note here.
    if (analyzed_samples < kAudioWindowSamples) return std::string(kAudioShortNote);
    // Strictly greater, so a file of exactly 300 seconds gets no note, while one of 723 seconds
    // reads "Analyzed: 5:00 of 12:03".
    if (duration_seconds > kAudioAnalyzedLimitSeconds)
        return "Analyzed: " + minutes_seconds(analyzed_seconds) + " of " + minutes_seconds(duration_seconds);
    return std::nullopt;
}

DecodedAudio load_audio_samples(const std::string& path) {
    // Declared before `file`, so it is destroyed after it: the decoded file is closed before its
    // folder is removed.
    WorkFolder work("kestrin-audio-");
    DecodedFile file = open_decoded_audio(work, path);
    DecodedAudio audio;
    audio.samples.reserve(file.samples());
    file.each(0, file.samples(), [&](float x) { audio.samples.push_back(x); });
    audio.duration_seconds = static_cast<float>(audio.samples.size()) / static_cast<float>(kAudioSampleRate);
    return audio;
}

AnalysisResult analyze_audio_file(const std::string& path, AudioAnalyzer& analyzer,
                                  std::optional<std::string_view> fingerprint) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<OpenedMedia> opened;
    // With a fingerprint the hash is checked before any decoding, and the same descriptor then
    // feeds the decoder and the probe. Without one, no hash is computed and the tools get the
    // path.
    if (fingerprint) {
        opened.emplace(path);
        require_recorded_fingerprint(opened->sha256(), *fingerprint);
    }

    float duration = 0, analyzed = 0;
    std::size_t n = 0;
    std::vector<std::vector<float>> windows;
    {
        // Only what is analysed is decoded. When that reaches the limit the file may go on, and
        // its length comes from the probe.
        WorkFolder work("kestrin-audio-");
        const OpenedMedia* media = opened ? &*opened : nullptr;
        DecodedFile file = open_decoded_audio(work, path, media, kAudioAnalyzedLimitSeconds);
        const std::size_t total = file.samples();
        // 300 seconds at 16000 samples a second is 4800000 samples.
        const auto limit_samples = static_cast<std::size_t>(kAudioAnalyzedLimitSeconds * kAudioSampleRate);
        duration = total >= limit_samples ? length_beyond_limit(work, path, media)
                                          : static_cast<float>(total) / static_cast<float>(kAudioSampleRate);
        // A probed length of 723 seconds gives 300 here, while 299.5 stays as it is, even though
        // the decode reached the limit.
        analyzed = duration < kAudioAnalyzedLimitSeconds ? duration : kAudioAnalyzedLimitSeconds;
        const float wanted = static_cast<float>(kAudioSampleRate) * analyzed;
        // A probed length may be negative, and converting that to an unsigned type is undefined,
        // so it becomes 0.
        n = wanted > 0.0f ? static_cast<std::size_t>(wanted) : 0;
        // The probe and the decode can disagree; the cap keeps the passes below from reading past
        // the decoded samples.
        n = std::min(n, total);

        // Mean and variance in order, 32-bit, as over the samples in memory.
        float sum = 0.0f;
        // The passes must run in this order: the variance needs the mean, and the windows need
        // both. They cover all n analysed samples, not just those that land in a window.
        file.each(0, n, [&](float x) { sum += x; });
        const float count = static_cast<float>(n);
        const float mean = n ? sum / count : 0.0f;
        float sq = 0.0f;
        file.each(0, n, [&](float x) {
            const float d = x - mean;
            sq += d * d;
        });
        const float variance = n ? sq / count : 0.0f;
        // The guard keeps the divisor above zero. For pure silence the variance is 0 and sd is
        // about 0.000316, so the samples become 0 instead of NaN.
        const float sd = std::sqrt(variance + kAudioVarianceGuard);

        const WindowPlan plan = audio_window_plan(n);
        for (std::size_t i = 0; i < plan.count; ++i) {
            const auto [from, to] = window_range(i, plan.stride, n);
            std::vector<float> w;
            w.reserve(kAudioWindowSamples);
            file.each(from, to, [&](float x) { w.push_back((x - mean) / sd); });
            // Padding comes after normalising, so the zeros stand at the mean level of the
            // recording and do not affect mean or sd. 1000 samples get 79000 zeros.
            if (n <= kAudioWindowSamples) w.resize(kAudioWindowSamples, 0.0f);
            // All windows are built before the model runs, so up to three are held together and
            // the temporary files can go first.
            windows.push_back(std::move(w));
        }
    }  // the work folder and the decoded file are gone from here on

    float total_score = 0.0f;
    for (auto& w : windows) {
        // The samples are handed over here, so a window's contents must not be used after this
        // call; only the number of windows is.
        const auto logits = run_audio_model(analyzer, std::move(w));
        const auto probs = softmax(logits);
        // The first class's probability is the score: logits of 2 and 0 give about 0.88. No logits
        // count as an undecided 0.5.
        const float score = probs.empty() ? 0.5f : probs[0];
        const std::string line = window_line(logits, score);
        std::fwrite(line.data(), 1, line.size(), stderr);
        total_score += score;
    }
    // The plan has at least one window, so this never divides by zero. Scores of 0.9, 0.6 and 0.3
    // average to 0.6.
    const float score = total_score / static_cast<float>(windows.size());

    AnalysisResult r = scored_analysis_result(kAudioModelName, kAudioModelVersion, score);
    // `start` was taken on entry, so the figure includes hashing, decoding and probing as well as
    // the model runs.
    r.inference_ms = elapsed_ms(start);
    r.note = audio_note(duration, analyzed, n);
    r.metadata = AudioMetadata{duration, analyzed, static_cast<std::uint32_t>(windows.size()), kAudioSampleRate};
    return r;
}

}  // namespace kestrin
