// Image analysis figures for a 24-megapixel JPEG and a 1-megapixel PNG: decoding, each
// detector input (resize, crop, normalisation) and each model run, timed separately, with
// synthetic int8 models of the real detectors' file sizes and input shapes; and, in the same
// run, Pillow decoding the same file and making both detector inputs, whose bytes must equal ours.
//   image_analysis [--repeats N] [--runs N] [--threads N] [--keep DIR] [--one-core]
// --one-core pins this process and the Pillow side to one CPU, for the one-core comparison.

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/image/image_analysis.hpp"
#include "analysis/image/resize.hpp"
#include "analysis/model_loader/model_slot.hpp"
#include "base/app_error.hpp"

extern char** environ;

namespace fs = std::filesystem;
using namespace kestrin;

namespace {

using Clock = std::chrono::steady_clock;

// A full path, because run uses posix_spawn, which does not search PATH.
const char* kPython = "/usr/bin/python3";

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct Stats {
    double best = 0, median = 0;
};

// Needs at least one value, as front and the index read the vector unchecked; main raises its
// counts to 1 or more. For an even count the upper middle is taken: {4, 1, 3, 2} gives best 1 and
// median 3.
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

// Times f `repeats` times.
Stats timed(int repeats, const std::function<void()>& f) {
    // f returns nothing, so callers let it assign to a captured variable. After the last repeat
    // that variable still holds a result, which the next step uses as its input.
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        f();
        t.push_back(seconds_since(start));
    }
    return stats(t);
}

// Runs a command and returns its standard output; exits on failure.
std::string run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only standard output is caught; the child's error messages go straight to our standard
    // error. The unused read end is closed in the child.
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // Without this the read loop below would wait for ever, since our own open write end keeps the
    // pipe from reaching end of file.
    close(out[1]);
    if (rc != 0) {
        // posix_spawn returns the error number itself, so rc and not errno is turned into text.
        std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
        std::exit(1);
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal counts as a failure too, not only one with a non-zero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s %s failed\n", argv[0].c_str(), argv.size() > 2 ? argv[2].c_str() : "");
        std::exit(1);
    }
    return text;
}

// Reads raw floats in the machine's own byte order. Leftover bytes that do not fill a float are
// dropped, and a file that cannot be opened gives an empty vector, which same_bytes then finds
// different from a filled one.
std::vector<float> read_f32(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// Compares bits, not values, and is therefore stricter than ==: 0.0f and -0.0f count as different
// here.
bool same_bytes(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// "step best median" lines of the Pillow side.
std::map<std::string, Stats> parse_pillow(const std::string& text) {
    std::map<std::string, Stats> m;
    std::istringstream in(text);
    std::string name;
    Stats s;
    while (in >> name >> s.best >> s.median) m[name] = s;
    // Times are in seconds, as in the other Stats, because row multiplies both sides by 1000:
    // 0.0123 prints as 12.3 ms. Reading stops at the first group that is not a word and two
    // numbers.
    return m;
}

void row(const char* what, Stats s) { std::printf("  %-34s %9.1f ms %9.1f ms\n", what, s.best * 1e3, s.median * 1e3); }

fs::path make_work_dir() {
    std::string t = (fs::temp_directory_path() / "kestrin-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer, and t holds the real path afterwards.
    if (!mkdtemp(t.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return t;
}

std::uintmax_t bytes_of(const fs::path& p) { return fs::file_size(p); }

}  // namespace

int main(int argc, char** argv) {
    int repeats = 5, runs = 5, threads = inference_threads();
    std::string keep;
    bool one_core = false;
    // This flag has no value, so it is taken out first and the arguments behind it move down one
    // place. The loop after it can then step through strict pairs wherever the flag stood.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--one-core") continue;
        one_core = true;
        for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
        --argc;
        break;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--repeats") repeats = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--keep") keep = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: %s [--repeats N] [--runs N] [--threads N] [--keep DIR] [--one-core]\n",
                         argv[0]);
            return 2;
        }
    }
    // Set before the analyzer exists and before a model is run, so that no run takes place with
    // another thread count.
    set_inference_threads(threads);
    if (one_core) {
        // The first CPU this process may run on; children inherit the mask.
        cpu_set_t set;
        // Takes the lowest CPU in the allowed set and not simply CPU 0, which may be barred: with
        // CPUs 2 and 3 allowed it picks 2. Pinning must come before the Python runs and the
        // models, as only processes and threads started afterwards inherit the mask.
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
        int cpu = 0;
        while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &set)) ++cpu;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) return 1;
        std::printf("pinned to CPU %d with the Pillow side\n", cpu);
    }
    const fs::path script = fs::path(KESTRIN_SOURCE_DIR) / "bench" / "image_analysis.py";
    // A folder given with --keep is used as it is and left in place; only one made here is removed
    // at the end.
    const fs::path dir = keep.empty() ? make_work_dir() : fs::path(keep);
    fs::create_directories(dir);

    const auto prep_start = Clock::now();
    run({kPython, script.string(), "images", dir.string()});
    run({kPython, script.string(), "models", dir.string()});
    std::printf("fixtures and models made in %.1f s (in %s)\n", seconds_since(prep_start), dir.c_str());
    std::printf("models: cf %ju bytes [1,3,384,384], vav %ju bytes [1,3,256,256]; %d inference thread(s)\n",
                bytes_of(dir / "cf.int8.onnx"), bytes_of(dir / "vav.int8.onnx"), threads);

    // Variables named ruvo belong to the files and printed rows named vav; the two names mean the
    // same detector throughout.
    ImageAnalyzer analyzer(dir / "cf.int8.onnx", dir / "vav.int8.onnx");
    bool all_exact = true, first_image = true;
    int status = 0;
    for (const char* name : {"photo24mp.jpg", "photo1mp.png"}) {
        const fs::path image = dir / name;
        try {
            RgbImage pic;
            const Stats decode = timed(repeats, [&] { pic = load_rgb_image(image); });
            std::vector<float> cf_in, ruvo_in;
            const Stats cf_prep = timed(repeats, [&] { cf_in = preprocess_clip_crop(pic); });
            const Stats ruvo_prep = timed(repeats, [&] {
                ruvo_in = to_nchw_tensor(resize_rgb_bicubic(pic, kRuvoInputSide, kRuvoInputSide), kImageNetMean,
                                        kImageNetStd);
            });
            // Runs the whole path again from the file instead of adding up the medians above, so
            // that the figure can be set against Pillow's own total.
            std::vector<double> totals;
            for (int i = 0; i < repeats; ++i) {
                const auto start = Clock::now();
                const RgbImage p = load_rgb_image(image);
                const auto a = preprocess_clip_crop(p);
                const auto b = to_nchw_tensor(resize_rgb_bicubic(p, kRuvoInputSide, kRuvoInputSide), kImageNetMean,
                                              kImageNetStd);
                totals.push_back(seconds_since(start));
            }
            const Stats total = stats(totals);

            // The first run of each slot includes loading its model.
            std::vector<float> out;
            // The models stay loaded for the second image, so a first run exists only once. It has
            // to come before the repeated runs, or the loading time would end up in their first
            // value.
            Stats cf_first{}, ruvo_first{};
            if (first_image) {
                cf_first = timed(1, [&] { out = run_image_model(analyzer.cf_slot, cf_in, kCfInputSide, kCfInputSide); });
                ruvo_first =
                    timed(1, [&] { out = run_image_model(analyzer.ruvo_slot, ruvo_in, kRuvoInputSide, kRuvoInputSide); });
            }
            const Stats cf_run =
                timed(runs, [&] { out = run_image_model(analyzer.cf_slot, cf_in, kCfInputSide, kCfInputSide); });
            const Stats ruvo_run = timed(
                runs, [&] { out = run_image_model(analyzer.ruvo_slot, ruvo_in, kRuvoInputSide, kRuvoInputSide); });

            // Must finish before the two .f32 files are read, since they hold Pillow's version of
            // the inputs for this very image.
            const auto pillow = parse_pillow(
                run({kPython, script.string(), "pillow", image.string(), dir.string(), std::to_string(repeats)}));
            const bool exact_cf = same_bytes(cf_in, read_f32(dir / "cf.f32"));
            const bool exact_ruvo = same_bytes(ruvo_in, read_f32(dir / "vav.f32"));
            // Gathers over both images: a single difference makes the program end with status 1,
            // even though the figures are still printed.
            all_exact = all_exact && exact_cf && exact_ruvo;

            std::printf("\n%s: %u x %u, %ju bytes (%d repeats; best, median)\n", name, pic.width, pic.height,
                        bytes_of(image), repeats);
            row("decode", decode);
            row("cf input (resize, crop, normalise)", cf_prep);
            row("vav input (resize, normalise)", ruvo_prep);
            row("decode + both inputs", total);
            if (first_image) {
                row("cf first run (load + inference)", cf_first);
                row("vav first run (load + inference)", ruvo_first);
            }
            row("cf inference", cf_run);
            row("vav inference", ruvo_run);
            std::printf("  Pillow, same work:\n");
            for (const char* step : {"decode", "cf", "vav", "total"})
                if (pillow.count(step)) row(step, pillow.at(step));
            if (pillow.count("total")) {
                // Our median over Pillow's, so smaller is better: 120 ms against 240 ms prints
                // 0.50 x.
                const double ratio = total.median / pillow.at("total").median;
                std::printf("  decode + both inputs vs Pillow (medians): %.2f x%s\n", ratio,
                            !first_image ? ""
                            : one_core   ? " (target for the photo on one core: at most 0.50 x)"
                                         : " (target for the photo: at most 0.60 x)");
            }
            std::printf("  detector inputs equal Pillow's byte for byte: cf %s, vav %s\n", exact_cf ? "yes" : "NO",
                        exact_ruvo ? "yes" : "NO");
        } catch (const AppError& e) {
            // An error in one image is reported and remembered in the status, and the loop goes on
            // to the next image.
            std::fprintf(stderr, "%s: %s\n", name, e.display().c_str());
            status = 1;
        }
        first_image = false;
    }
    if (keep.empty()) fs::remove_all(dir);
    if (!all_exact) status = 1;
    return status;
}
