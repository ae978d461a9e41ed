// Evidence log figures: hashing throughput beside openssl and sha256sum, chained inserts per
// second, chain verification over 100,000 entries; then, over logs of analysed entries made
// directly: verify_chain beside a raw scan that hashes the same rows once each, the time from
// process start to the window's first frame with a large log beside an empty one, file_preview
// with a large log beside a one-entry log, and a range report's time and peak memory.
//   evidence_log [--hash-mib N] [--entries N] [--analysed N] [--frame-entries N]
//                [--report-entries N] [--runs N]
// The first-frame figures need the shell's bench/startup_app beside this program, xvfb-run and
// dbus-run-session; without them they are left out.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/previews/preview_state.hpp"
#include "audit/db/entries.hpp"
#include "audit/db/records.hpp"
#include "audit/hash/hash.hpp"
#include "base/sha256.hpp"
#include "base/time.hpp"
#include "crypto/identity/identity.hpp"
#include "lib/app_state.hpp"
#include "platform/paths.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "process_memory.hpp"
#include "reports/assembly/build_report.hpp"

// Handed to posix_spawnp when the caller gives no environment of its own, and copied entry by
// entry in first_frame_inner to build a changed one.
extern char** environ;

namespace fs = std::filesystem;
using namespace kestrin;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system's date during a run cannot distort a figure.
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Sorts its own copy, so the caller's order stays. With an even count it takes the upper of the
// two middle values: {1, 2, 3, 4} gives v[2], which is 3. An empty vector gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Spawns a command with standard output to `out_fd` (or /dev/null when -1), standard error to
// /dev/null when quiet; gives its pid.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env, int out_fd, bool quiet = false) {
    // The pointers lead into the strings of argv, which was taken by value, so they are writable
    // and stay valid until posix_spawnp has returned. Both arrays must end in a null pointer.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // exec-style calls want char*, and env is const, so the pointers are taken from a private
    // copy.
    std::vector<std::string> env_copy = env;
    std::vector<char*> envp;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's descriptor 1 becomes out_fd; the parent's own copy stays open and is the
    // caller's to close.
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The name is looked up along PATH, so callers can pass plain tool names. An empty env means
    // "inherit ours", not "run with no variables".
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Runs a command with its output sent to /dev/null; returns the wall time in seconds.
double time_command(std::vector<std::string> argv) {
    const auto start = Clock::now();
    const pid_t pid = spawn(std::move(argv), {}, -1);
    // No real run yields a negative time, so -1 marks a command that could not be started.
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds_since(start);
}

// Runs a command and gives its standard output (empty when it fails to start).
std::string output_of(std::vector<std::string> argv, const std::vector<std::string>& env = {}, bool quiet = false) {
    int p[2];
    if (pipe(p) != 0) return {};
    const pid_t pid = spawn(std::move(argv), env, p[1], quiet);
    // The parent's write end has to go before the read loop: while it is open, read would never
    // report end of file and the loop would hang. It also makes the loop end at once when the
    // spawn failed.
    close(p[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(p[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(p[0]);
    // Waiting comes after the pipe is drained. The other way round, a child that writes more than
    // the pipe holds would block on its write while we block on its exit.
    if (pid > 0) waitpid(pid, nullptr, 0);
    return text;
}

// Walks PATH one colon-separated piece at a time. For "/usr/bin:/bin" the first colon is at 8, so
// the pieces are "/usr/bin" and, from position 9, "/bin"; the missing second colon then ends the
// loop. Empty pieces are skipped, and an unset PATH gives false.
bool on_path(const char* tool) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t colon = rest.find(':', at);
        const std::string dir = rest.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty() && access((fs::path(dir) / tool).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return false;
}

using kestrin::bench::reset_peak_rss;
using kestrin::bench::status_kib;

// A log of `n` analysed image entries written in one transaction, each chained as the
// application chains them; the data folder's layout is the application's.
void make_log(const fs::path& data_home, std::int64_t n) {
    auto db = open_audit_db_in(data_home / platform::kAppIdentifier);
    // One transaction for the whole log: a commit per row would make a log of a million entries
    // far slower to build, and building it is not what is being measured.
    Transaction tx(*db);
    // Empty for the first entry, which has no predecessor. As ids also start at 1, the function
    // expects a data folder without entries.
    std::optional<std::string> prev;
    const Instant start = now_utc();
    for (std::int64_t i = 1; i <= n; ++i) {
        AuditEntry e;
        e.id = i;
        e.file_name = "IMG_" + std::to_string(100000 + i) + ".jpg";
        e.file_path = "/home/user/Pictures/2025/" + e.file_name;
        // Multiplication and remainder go left to right, so this is (i * 37) % 900000: entry 1
        // gets 2000037, and entry 25000 gets 925000 % 900000 = 25000 on top, 2025000.
        e.file_size = 2000000 + i * 37 % 900000;
        e.file_type = FileType::Image;
        e.sha256 = sha256_hex(e.file_name);
        // Entries lie one second apart and end at the start time: with n = 100 entry 1 is 99
        // seconds old and entry 100 is dated at the start. The second part stays below
        // 1,000,000,000, so it never spills into another second.
        e.timestamp = Instant{start.seconds - n + i, static_cast<std::uint32_t>(i % 1000) * 1000000u};
        e.status = EntryStatus::Analyzed;
        e.prev_hash = prev;
        // Has to come after the other fields, prev_hash included, are filled in. The analysis
        // result is made later and never put into e, so it has no part in this hash.
        e.chain_hash = compute_chain_hash(e);
        // The score is a fraction from 0 up to just below 1 that repeats every 997 entries: i =
        // 996 gives about 0.999, i = 997 gives 0 again.
        AnalysisResult a = scored_analysis_result("Kestrin image check",
                                                  "community-forensics-vit + swinv2 detector (int8), AI score = max",
                                                  static_cast<float>(i % 997) / 997.0f);
        a.inference_ms = 300 + static_cast<std::uint64_t>(i % 200);
        db->prepare(
              "INSERT INTO audit_entries (id, file_name, file_path, file_size, file_type, sha256, timestamp, status, "
              "prev_hash, chain_hash, analysis_json) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
            .bind(1, e.id)
            .bind(2, e.file_name)
            .bind(3, e.file_path)
            .bind(4, e.file_size)
            .bind(5, "image")
            .bind(6, e.sha256)
            .bind(7, format_rfc3339(e.timestamp, false))
            .bind(8, "analyzed")
            .bind(9, prev)
            .bind(10, e.chain_hash)
            .bind(11, serialize_analysis_result(a))
            .run();
        // Carries the link forward: the next entry stores this hash as its prev_hash, which is
        // what verify_chain follows.
        prev = e.chain_hash;
    }
    tx.commit();
}

// Every digest leaves one byte here. Writes to a volatile object must take place, so the hashing
// in the raw scan cannot be dropped as unused work.
volatile unsigned char g_digest_sink;

// The rows verify_chain checks, read plainly with one SHA-256 over each row's covered columns.
std::int64_t raw_scan_and_hash(AuditDb& db) {
    Statement st = db.prepare(
        "SELECT id, file_name, file_path, file_size, sha256, timestamp, prev_hash, chain_hash FROM audit_entries "
        "ORDER BY id ASC");
    // One context and one fetched algorithm serve the whole scan. Looking the algorithm up for
    // every row would add cost that belongs to neither reading nor hashing, and would flatter
    // verify_chain in the comparison.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);  // once, as a careful scan would
    std::int64_t rows = 0;
    unsigned char md[32];
    unsigned int len = 0;
    std::string buf;
    while (st.step()) {
        // clear keeps the string's capacity, so after the first rows the buffer hardly allocates
        // any more.
        buf.clear();
        const std::int64_t id = st.column_int64(0), size = st.column_int64(3);
        buf.append(reinterpret_cast<const char*>(&id), 8);
        // The numbers are positions in the SELECT above: 1 and 2 are name and path, 3 is the size
        // taken as an integer, 4 to 7 are digest, time and the two chain hashes. A change to the
        // column list must be followed here. A null, such as the first row's prev_hash, counts as
        // empty text.
        for (int c : {1, 2}) buf += st.column_as_text(c).value_or("");
        buf.append(reinterpret_cast<const char*>(&size), 8);
        for (int c : {4, 5, 6, 7}) buf += st.column_as_text(c).value_or("");
        // Starts the context afresh, so each row gets its own digest and not a running one over
        // the table.
        EVP_DigestInit_ex2(ctx, sha256, nullptr);
        EVP_DigestUpdate(ctx, buf.data(), buf.size());
        EVP_DigestFinal_ex(ctx, md, &len);
        g_digest_sink = md[0];
        ++rows;
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(sha256);
    return rows;
}

// The inner run under the display: process start to first frame of startup_app per data folder.
int first_frame_inner(int argc, char** argv) {
    // argv: self --first-frame-inner STARTUP_APP RUNS LABEL=DATA_HOME...
    const std::string program = argv[2];
    const int runs = std::atoi(argv[3]);
    std::vector<std::pair<std::string, std::string>> logs;
    for (int i = 4; i < argc; ++i) {
        const std::string a = argv[i];
        const auto eq = a.find('=');
        logs.emplace_back(a.substr(0, eq), a.substr(eq + 1));
    }
    std::vector<std::vector<double>> times(logs.size());
    // Goes round runs + 1 times, since round 0 is thrown away: with 7 runs each log is started 8
    // times and 7 times are kept. Taking the logs in turn within a round spreads any slow drift of
    // the machine over all of them.
    for (int r = 0; r <= runs; ++r) {
        for (std::size_t k = 0; k < logs.size(); ++k) {
            // A new home for every start, removed afterwards, keeps settings and caches of one
            // start from speeding up the next. Only the data folder, which holds the log under
            // test, is reused.
            char home[] = "/tmp/kestrin-bench-home-XXXXXX";
            if (!mkdtemp(home)) return 1;
            std::vector<std::string> env;
            for (char** e = environ; *e; ++e) {
                const std::string v = *e;
                // The inherited values are left out before new ones are added, because with two
                // entries of the same name it would be unclear which one the program sees.
                if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
                env.push_back(v);
            }
            env.push_back(std::string("HOME=") + home);
            env.push_back("XDG_DATA_HOME=" + logs[k].second);
            env.push_back(std::string("XDG_CONFIG_HOME=") + home + "/config");
            env.push_back(std::string("XDG_CACHE_HOME=") + home + "/cache");
            env.push_back("GSETTINGS_BACKEND=memory");
            env.push_back("NO_AT_BRIDGE=1");
            timespec ts{};
            // The start is taken here and the end is printed by the other process, so both must
            // come from one system-wide clock. CLOCK_MONOTONIC counts from the same origin in all
            // processes of the machine, in contrast to a per-process timer.
            clock_gettime(CLOCK_MONOTONIC, &ts);
            const long long start = static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
            const std::string out = output_of({program}, env, true);
            std::error_code ec;
            fs::remove_all(home, ec);
            const auto at = out.find("first-frame ");
            if (at == std::string::npos) {
                std::fprintf(stderr, "%s printed no first frame\n", program.c_str());
                return 1;
            }
            // 12 is the length of "first-frame ", so the number after it is read. It is a reading
            // in nanoseconds: a start of 5,000,000,000 and a printed 5,150,000,000 give 150 ms.
            // The span covers the spawn as well as the program's own start.
            const double ms = static_cast<double>(std::atoll(out.c_str() + at + 12) - start) / 1e6;
            if (r > 0) times[k].push_back(ms);  // the first round only warms the caches
        }
    }
    // One line per log, label then median then best, which main takes apart again. min_element is
    // dereferenced, so every log needs at least one kept time; main ensures that by raising the
    // run count to 1 or more.
    for (std::size_t k = 0; k < logs.size(); ++k)
        std::printf("%s %.3f %.3f\n", logs[k].first.c_str(), median(times[k]),
                    *std::min_element(times[k].begin(), times[k].end()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the option loop: the program starts itself again with this flag, and the
    // arguments after it are positional, not pairs.
    if (argc > 1 && std::strcmp(argv[1], "--first-frame-inner") == 0) return first_frame_inner(argc, argv);
    std::size_t hash_mib = 1024;
    std::int64_t entries = 100000, analyzed = 1000000, frame_entries = 100000, report_entries = 100000;
    int runs = 7;
    // Options are read as name and value pairs. An unknown name is passed over together with its
    // value, and a last name without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hash-mib") == 0) hash_mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--entries") == 0) entries = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--analysed") == 0) analyzed = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--frame-entries") == 0) frame_entries = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--report-entries") == 0) report_entries = std::strtoll(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    char tmpl[] = "/tmp/kestrin-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const fs::path dir = tmpl;

    // (a) hashing throughput on one file, three implementations, each after a warm-up read.
    const auto file = dir / "data.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        // Fills the block with scattered bytes instead of one repeated value. The product is
        // formed first, then shifted: i = 1 gives 324027, whose low byte is 187.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
        for (std::size_t i = 0; i < hash_mib; ++i) {
            // Changes the first byte so that neighbouring blocks differ.
            block[0] = static_cast<char>(i);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    // Sizes are given in MiB but rates in MB: 1024 MiB are 1073.7 MB, so a run of one second
    // prints 1073.7 MB/s.
    const double mb = static_cast<double>(hash_mib) * 1048576.0 / 1e6;
    hash_file(file);  // warm the page cache
    auto t = Clock::now();
    const auto digest = hash_file(file);
    const double ours = seconds_since(t);
    // The two tools are timed from spawn to exit, so their figures include process start, while
    // hash_file is timed inside this process. The larger the file, the less that matters.
    const double openssl = time_command({"openssl", "dgst", "-sha256", file.string()});
    const double coreutils = time_command({"sha256sum", file.string()});
    std::printf("hash_file            %8.1f MB/s  (%zu MiB, %s)\n", mb / ours, hash_mib, digest.substr(0, 16).c_str());
    std::printf("openssl dgst -sha256 %8.1f MB/s\n", mb / openssl);
    std::printf("sha256sum            %8.1f MB/s\n", mb / coreutils);
    // A ratio of times, tool over ours, so a value above 1 means that hash_file was the faster
    // one.
    std::printf("hash_file / openssl  %8.2f x\n", openssl / ours);
    fs::remove(file);

    // (b) chained inserts per second, each in its own transaction.
    auto db = open_audit_db_in(dir / "db");
    t = Clock::now();
    for (std::int64_t i = 0; i < entries; ++i)
        insert_entry(*db, "photo.jpg", "/home/user/Pictures/photo.jpg", 123456 + i, FileType::Image,
                     "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const double insert_s = seconds_since(t);
    std::printf("chained inserts      %8.0f entries/s  (%lld entries)\n", static_cast<double>(entries) / insert_s,
                static_cast<long long>(entries));

    // (c) full chain verification.
    t = Clock::now();
    // Gives an empty optional for an unbroken chain; any value means that a break was found, which
    // is why the text below tests only for presence.
    const auto broken = verify_chain(*db);
    const double verify_s = seconds_since(t);
    std::printf("verify_chain         %8.3f s  over %lld entries (%s)\n", verify_s, static_cast<long long>(entries),
                broken ? "broken" : "intact");
    // Gives up this log's handle before the large logs are built and measured.
    db.reset();

    // (d) verify_chain over a large log of analysed entries beside a raw scan of the same rows.
    const fs::path big = dir / "big", middle = dir / "middle", empty = dir / "empty";
    t = Clock::now();
    make_log(big, analyzed);
    make_log(middle, frame_entries);
    // The handle is dropped at once; the call is there to set up a log without entries, so that
    // the first-frame runs meet an existing log in all three folders.
    open_audit_db_in(empty / platform::kAppIdentifier);
    std::printf("\nlogs of %lld and %lld analysed entries made in %.1f s (%.0f MiB)\n", static_cast<long long>(analyzed),
                static_cast<long long>(frame_entries), seconds_since(t),
                static_cast<double>(fs::file_size(big / platform::kAppIdentifier / "audit.db")) / 1048576.0);
    {
        auto big_db = open_audit_db_in(big / platform::kAppIdentifier);
        raw_scan_and_hash(*big_db);  // warm the page cache
        std::vector<double> verify_times, raw_times;
        std::optional<std::int64_t> big_broken;
        // Raw scan and verification alternate, so that a busy moment on the machine does not fall
        // on one side alone. With three rounds the median is the middle value, and one outlier has
        // no effect.
        for (int r = 0; r < 3; ++r) {
            t = Clock::now();
            raw_scan_and_hash(*big_db);
            raw_times.push_back(seconds_since(t));
            t = Clock::now();
            big_broken = verify_chain(*big_db);
            verify_times.push_back(seconds_since(t));
        }
        const double v = median(verify_times), raw = median(raw_times);
        std::printf("verify_chain         %8.3f s  over %lld analysed entries (%s), median of 3\n", v,
                    static_cast<long long>(analyzed), big_broken ? "broken" : "intact");
        std::printf("raw scan + SHA-256   %8.3f s  over the same rows\n", raw);
        std::printf("verify / raw scan    %8.2f x  (target: at most 1.2 x)\n", v / raw);
    }

    // (e) file_preview of a recorded file: a large log beside a log of that one entry.
    {
        const fs::path picture = dir / "picture.png";
        {
            // A small PNG: a 1 x 1 grey pixel.
            static const unsigned char kPng[] = {
                0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x3A, 0x7E, 0x9B,
                0x55, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x68, 0x00, 0x00, 0x00,
                0x82, 0x00, 0x81, 0x77, 0xCD, 0x72, 0xB6, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
                0x42, 0x60, 0x82};
            std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(kPng), sizeof kPng);
        }
        auto per_call = [&](const fs::path& data_home) {
            auto state = make_app_state(open_audit_db_in(data_home / platform::kAppIdentifier));
            // Records the picture as the newest entry, under the path that file_preview is then
            // asked for. In the large log this adds one entry to those made above, hence the
            // analyzed + 1 in the printed line. The size 67 is the length of kPng.
            state->db->with([&](AuditDb& d) {
                return insert_entry(d, "picture.png", picture.string(), 67, FileType::Image, hash_file(picture));
            });
            file_preview(state->previews, *state->db, picture.string());  // builds and caches the preview
            int calls = 0;
            const auto start = Clock::now();
            // At least 3 calls, then on until 2 seconds or 2000 calls are reached: calls of 10 ms
            // stop after about 200, calls of one second after 3. The minimum also keeps the
            // division below away from zero.
            while (calls < 2000 && (calls < 3 || seconds_since(start) < 2.0)) {
                file_preview(state->previews, *state->db, picture.string());
                ++calls;
            }
            return seconds_since(start) / calls;
        };
        const fs::path one = dir / "one";
        const double small_log = per_call(one), big_log = per_call(big);
        std::printf("file_preview         %8.3f ms per call with %lld entries, %.3f ms with 1 (%.2f x)\n",
                    big_log * 1e3, static_cast<long long>(analyzed + 1), small_log * 1e3, big_log / small_log);
    }

    // (f) process start to first frame with the large logs beside an empty one.
    const fs::path startup_app = fs::read_symlink("/proc/self/exe").parent_path() / "startup_app";
    if (fs::exists(startup_app) && on_path("xvfb-run") && on_path("dbus-run-session")) {
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        // A display and a session bus must exist before the window program starts, so this program
        // runs itself again inside both wrappers and reads the figures from its output. The empty
        // log is passed first, because the other lines are printed as differences from it.
        const std::string text = output_of(
            {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -nolisten tcp", "dbus-run-session", "--", self,
             "--first-frame-inner", startup_app.string(), std::to_string(runs), "empty=" + empty.string(),
             std::to_string(frame_entries) + "=" + middle.string(), std::to_string(analyzed) + "=" + big.string()},
            {}, true);
        double empty_ms = -1, empty_best = -1;
        const std::string labels[] = {"empty", std::to_string(frame_entries), std::to_string(analyzed)};
        std::printf("first frame after process start, %d runs each (median, best):\n", runs);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t nl = text.find('\n', at);
            const std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
            at = nl == std::string::npos ? text.size() : nl + 1;
            const auto space = line.find(' ');
            if (space == std::string::npos) continue;
            const std::string label = line.substr(0, space);
            // The wrappers may print lines of their own, so only lines that begin with one of the
            // three labels are taken as figures.
            if (std::find(std::begin(labels), std::end(labels), label) == std::end(labels)) continue;
            char* rest = nullptr;
            // strtod leaves rest just behind the first number, where the second begins: "100000
            // 152.300 149.800" gives the label 100000, 152.3 as median and 149.8 as best.
            const double ms = std::strtod(line.c_str() + space + 1, &rest);
            const double best = std::strtod(rest, nullptr);
            if (label == "empty") {
                empty_ms = ms;
                empty_best = best;
                std::printf("  empty log            %8.1f ms %8.1f ms\n", ms, best);
            } else {
                std::printf("  %-9s entries    %8.1f ms %8.1f ms  (%+.1f ms, %+.1f ms beside the empty log)\n",
                            label.c_str(), ms, best, ms - empty_ms, best - empty_best);
            }
        }
        if (text.empty()) std::printf("  (no figures: the runs under xvfb-run failed)\n");
    } else {
        std::printf("first frame: left out (needs bench/startup_app, xvfb-run and dbus-run-session)\n");
    }

    // (g) a signed range report over a log of analysed entries.
    {
        fs::create_directories(dir / "home" / "Downloads");
        // Points the home and config folders into the scratch folder, so that lookups through
        // these variables stay out of the user's own. This changes the environment of the whole
        // process, which is why the step comes after the ones that start other programs.
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "home" / "config").c_str(), 1);
        unsetenv("XDG_DOWNLOAD_DIR");
        // Has to be in place before create_identity and to live until the report is built, since
        // both steps work with the identity's key.
        platform::ScopedMasterKeyStore keys(platform::memory_key_store());
        const fs::path report_log = dir / "report";
        make_log(report_log, report_entries);
        auto report_db = open_audit_db_in(report_log / platform::kAppIdentifier);
        create_identity(*report_db);
        const long rss_before = status_kib("VmRSS:");
        // Building the log and the identity may have used more memory than the report does.
        // Resetting the mark after them makes VmHWM show the report's own peak; when that fails,
        // the printed line says that the figure covers the whole process.
        const bool reset = reset_peak_rss();
        t = Clock::now();
        const std::string path = reports::build_pdf_report(
            *report_db, reports::RangeScope{0, unix_seconds_now() + 3600, std::nullopt}, "en");
        const double seconds = seconds_since(t);
        const long peak = status_kib("VmHWM:");
        // The status values are in KiB: 40960 before and a peak of 61440 print as 60.0 MiB, 20.0
        // MiB above the 40.0 MiB before.
        std::printf("range report         %8.3f s  over %lld entries, peak RSS %.1f MiB (%.1f MiB above the %.1f MiB "
                    "before)%s, %.0f KiB file (targets: under 2 s and 64 MiB)\n",
                    seconds, static_cast<long long>(report_entries), static_cast<double>(peak) / 1024.0,
                    static_cast<double>(peak - rss_before) / 1024.0, static_cast<double>(rss_before) / 1024.0,
                    reset ? "" : " (process peak: the kernel refused to reset the mark)",
                    static_cast<double>(fs::file_size(path)) / 1024.0);
    }

    std::error_code ec;
    // The form with an error code does not throw, so a failed clean-up cannot spoil a finished
    // run.
    fs::remove_all(dir, ec);
    return 0;
}
