// Range report figures: wall time and peak memory of one signed range report over a log of
// N entries (default 10,000), from reading the entries to the saved file.
//   reports [--entries N] [--language CODE]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "audit/db/database.hpp"
#include "audit/db/entries.hpp"
#include "base/sha256.hpp"
#include "crypto/identity/identity.hpp"
#include "platform/protected_storage/protected_storage.hpp"
#include "process_memory.hpp"
#include "reports/assembly/build_report.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using kestrin::bench::reset_peak_rss;
using kestrin::bench::status_kib;

}  // namespace

// Fills a fresh database in a temporary folder, then times one build_pdf_report call over it.
// Filling the log is left out of both the time and, where the kernel allows the reset, the peak.
int main(int argc, char** argv) {
    std::int64_t entries = 10000;
    std::string language = "en";
    // Arguments are read in pairs of flag and value. A last flag without a value is ignored, an
    // unknown pair is skipped, and a count that is not a number becomes 0 through strtoll.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0) entries = std::strtoll(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--language") == 0) language = argv[i + 1];
    }
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/kestrin-bench-reports-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return 1;
    const std::filesystem::path dir = tmpl;
    std::filesystem::create_directories(dir / "home" / "Downloads");
    // Set before the database is opened, so that folders looked up through these variables fall
    // inside the temporary directory.
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home" / "config").c_str(), 1);
    unsetenv("XDG_DOWNLOAD_DIR");
    kestrin::platform::ScopedMasterKeyStore keys(kestrin::platform::memory_key_store());

    int status = 0;
    try {
        auto db = kestrin::open_audit_db_in(dir / "data");
        kestrin::create_identity(*db);
        // A log of mixed entries, two in three media files analysed.
        const kestrin::FileType types[] = {kestrin::FileType::Image, kestrin::FileType::Audio,
                                           kestrin::FileType::Video, kestrin::FileType::Image,
                                           kestrin::FileType::Stamp, kestrin::FileType::Attestation};
        // Of each six entries, indexes 1 and 2 (audio and video) get an analysis: 0 and 3 fail the
        // i % 3 test, 4 and 5 the type test.
        for (std::int64_t i = 0; i < entries; ++i) {
            const kestrin::FileType t = types[i % 6];
            const std::string name = "holiday-photo-" + std::to_string(i) + ".jpg";
            auto e = kestrin::insert_entry(*db, name, "/media/" + name, 100000 + i, t,
                                           kestrin::sha256_hex(std::to_string(i)));
            if (i % 3 != 0 && (t == kestrin::FileType::Image || t == kestrin::FileType::Audio ||
                               t == kestrin::FileType::Video)) {
                kestrin::AnalysisResult a;
                a.model_name = "community-forensics-vit";
                a.model_version = "int8";
                // Scores run from 0.00 to 0.99 by index: entry 151 gets 0.51, and 0.49 as its
                // counterpart.
                a.ai_probability = static_cast<float>(i % 100) / 100.0f;
                a.authentic_probability = 1.0f - a.ai_probability;
                a.verdict = kestrin::verdict_from_score(a.ai_probability);
                a.inference_ms = 300;
                kestrin::save_analysis(*db, e.id, a);
            }
        }

        // Read before the mark is reset and the clock starts, so it shows what the process already
        // held when the report began.
        const long rss_before = status_kib("VmRSS:");
        const bool reset = reset_peak_rss();
        const auto start = Clock::now();
        // The range ends an hour from now, which keeps the entries just inserted clear of its
        // upper edge.
        const std::string path = kestrin::reports::build_pdf_report(
            *db, kestrin::reports::RangeScope{0, kestrin::unix_seconds_now() + 3600, std::nullopt}, language);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const long peak = status_kib("VmHWM:");

        std::printf("range report over %lld entries (%s)\n", static_cast<long long>(entries), language.c_str());
        std::printf("  time            %.3f s\n", seconds);
        std::printf("  peak RSS        %.1f MiB%s\n", static_cast<double>(peak) / 1024.0,
                    reset ? "" : " (process peak: the kernel refused to reset the mark)");
        std::printf("  RSS before      %.1f MiB\n", static_cast<double>(rss_before) / 1024.0);
        // file_size throws if the report is not at the returned path, which ends in the handler
        // below with status 1.
        std::printf("  file size       %.1f KiB\n",
                    static_cast<double>(std::filesystem::file_size(path)) / 1024.0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reports bench failed: %s\n", e.what());
        status = 1;
    }
    // The database object died with the try block, so its folder can go. With the error code
    // overload a failed removal neither throws nor changes the status.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
