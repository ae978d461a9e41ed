// Evidence log figures: hashing throughput beside openssl and sha256sum, chained inserts per
// second, and chain verification over 100,000 entries.
//   evidence_log [--hash-mib N] [--entries N]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audit/db/entries.hpp"
#include "audit/hash/hash.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Runs a command with its output sent to /dev/null; returns the wall time in seconds.
double time_command(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&fa);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t hash_mib = 1024;
    std::int64_t entries = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hash-mib") == 0) hash_mib = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--entries") == 0) entries = std::strtoll(argv[i + 1], nullptr, 10);
    }
    char tmpl[] = "/tmp/kestrin-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::filesystem::path dir = tmpl;

    // (a) hashing throughput on one file, three implementations, each after a warm-up read.
    const auto file = dir / "data.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 2654435761u >> 13);
        for (std::size_t i = 0; i < hash_mib; ++i) {
            block[0] = static_cast<char>(i);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const double mb = static_cast<double>(hash_mib) * 1048576.0 / 1e6;
    kestrin::hash_file(file);  // warm the page cache
    auto t = Clock::now();
    const auto digest = kestrin::hash_file(file);
    const double ours = seconds_since(t);
    const double openssl = time_command({"openssl", "dgst", "-sha256", file.string()});
    const double coreutils = time_command({"sha256sum", file.string()});
    std::printf("hash_file            %8.1f MB/s  (%zu MiB, %s)\n", mb / ours, hash_mib, digest.substr(0, 16).c_str());
    std::printf("openssl dgst -sha256 %8.1f MB/s\n", mb / openssl);
    std::printf("sha256sum            %8.1f MB/s\n", mb / coreutils);
    std::printf("hash_file / openssl  %8.2f x\n", openssl / ours);
    std::filesystem::remove(file);

    // (b) chained inserts per second, each in its own transaction.
    auto db = kestrin::open_audit_db_in(dir / "db");
    t = Clock::now();
    for (std::int64_t i = 0; i < entries; ++i)
        kestrin::insert_entry(*db, "photo.jpg", "/home/user/Pictures/photo.jpg", 123456 + i, kestrin::FileType::Image,
                              "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    const double insert_s = seconds_since(t);
    std::printf("chained inserts      %8.0f entries/s  (%lld entries)\n", static_cast<double>(entries) / insert_s,
                static_cast<long long>(entries));

    // (c) full chain verification.
    t = Clock::now();
    const auto broken = kestrin::verify_chain(*db);
    const double verify_s = seconds_since(t);
    std::printf("verify_chain         %8.3f s  over %lld entries (%s)\n", verify_s, static_cast<long long>(entries),
                broken ? "broken" : "intact");
    db.reset();
    std::filesystem::remove_all(dir);
    return 0;
}
