// The setup run: the space check, then each item downloaded, checked and installed.

#include "setup/mod/download.hpp"

#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "audit/hash/hash.hpp"
#include "base/app_error.hpp"
#include "base/task_pool.hpp"
#include "platform/files.hpp"
#include "platform/http/http_client.hpp"
#include "setup/mod/ffmpeg_install.hpp"

namespace kestrin {

namespace {

using Kind = DownloadError::Kind;

// The status counts only for Kind::Http, whose code text includes it.
DownloadError fail(Kind k, std::uint16_t status = 0) { return DownloadError{k, status}; }

// The open partial file while a body is received.
class PartFile {
public:
    // `append` is true to continue a partial file after a 206 and false to start over after a 200.
    bool open(const std::filesystem::path& p, bool append) {
        return platform::open_for_writing(p, append, 0644, fd_) == 0;
    }
    bool write_all(const std::string& bytes) { return platform::write_all(fd_.get(), bytes) == 0; }
    // The result matters, because a write error can show up as late as the close.
    bool close() { return fd_.close() == 0; }

private:
    platform::UniqueFd fd_;
};

// A missing file gives 0, so a first download starts at offset 0 without a special case.
std::uint64_t file_length_or_zero(const std::filesystem::path& p) {
    std::error_code ec;
    const auto len = std::filesystem::file_size(p, ec);
    return ec ? 0 : len;
}

void remove_quietly(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::remove(p, ec);
}

bool digest_matches(const std::string& got, const std::string& want) {
    // Equal lengths let the loop index both texts. Letter case is folded because the manifest
    // accepts digests in either case.
    if (got.size() != want.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        char a = got[i], b = want[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

bool visible_ascii(const std::string& s) {
    for (unsigned char c : s)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

bool stop_requested(const SetupRuntime& rt) { return rt.cancel.load() || setup_tasks_abandoned(); }

// Hashes the complete partial file off this thread and moves it into place when it matches.
std::optional<DownloadError> verify_and_place(SetupRuntime& rt, const ManifestItem& item,
                                              const std::filesystem::path& part, const std::filesystem::path& dest) {
    rt.set_item_progress(item.id, "verifying", item.size, item.size);
    std::string digest;
    try {
        // The file is synced and hashed before the rename, since afterwards only its length is
        // checked. get() waits for the job and rethrows what it threw.
        digest = blocking_pool()
                     .submit([part] {
                         sync_file(part);
                         return hash_file(part);
                     })
                     .get();
    } catch (...) {
        // The partial file stays, so the next run finds it complete and only repeats the check.
        return fail(Kind::Io);
    }
    if (!item.sha256 || !digest_matches(digest, *item.sha256)) {
        // A full-length file with the wrong digest has to go. While it stayed, each later run
        // would find offset equal to item.size and check it again instead of downloading.
        remove_quietly(part);
        return fail(Kind::HashMismatch);
    }
    std::error_code ec;
    // Both paths are in the same folder, so this is a plain rename, and `dest` receives only
    // content that has passed the check.
    std::filesystem::rename(part, dest, ec);
    if (ec) return fail(Kind::Io);
    return std::nullopt;
}

// Gives nullopt once the verified file is at its target. The second attempt serves only a refused
// resume, that is a 416 or a 206 for another range; the partial file is deleted first, so that
// attempt normally asks for the whole file.
std::optional<DownloadError> download_item(SetupRuntime& rt, const http::Client& client, const ManifestItem& item,
                                           const std::filesystem::path& data_dir) {
    if (!is_item_installable(item)) return fail(Kind::NoDigest);
    const auto dest = item_target_path(item, data_dir);
    const auto part = partial_path(dest);
    std::error_code ec;
    std::filesystem::create_directories(dest.parent_path(), ec);
    if (ec) return fail(Kind::Io);

    for (int attempt = 0; attempt < 2; ++attempt) {
        std::uint64_t offset = file_length_or_zero(part);
        // A partial file longer than the item cannot be its beginning, so the download starts
        // over.
        if (offset > item.size) {
            remove_quietly(part);
            offset = 0;
        }
        // An earlier run may have received everything and stopped before the check. A range
        // starting at the very end would have no bytes to ask for.
        if (offset == item.size) return verify_and_place(rt, item, part, dest);

        http::Request req;
        req.url = item.url;
        // Offsets count from 0: with 400 bytes on disk, "bytes=400-" asks for the 401st byte
        // onwards.
        if (offset > 0) req.headers.push_back({"Range", "bytes=" + std::to_string(offset) + "-"});
        std::unique_ptr<http::Response> resp;
        try {
            resp = client.send(req);
        } catch (const http::HttpError&) {
            return fail(stop_requested(rt) ? Kind::Cancelled : Kind::Network);
        }

        const int status = resp->status();
        PartFile file;
        if (status == 200) {
            // A 200 carries the whole body even when a range was asked for, so appending it would
            // duplicate the beginning.
            offset = 0;
            if (!file.open(part, false)) return fail(Kind::Io);
        } else if (status == 206) {
            const auto range = resp->header("Content-Range");
            const std::string expected = "bytes " + std::to_string(offset) + "-";
            // Appending is right only if the server's range starts at our offset. For 400, "bytes
            // 400-999/1000" passes and "bytes 0-999/1000" does not; the closing dash keeps "bytes
            // 4000-" from matching.
            if (!range || !visible_ascii(*range) || range->rfind(expected, 0) != 0) {
                remove_quietly(part);
                if (attempt == 0) continue;
                return fail(Kind::Http, 206);
            }
            if (!file.open(part, true)) return fail(Kind::Io);
        } else if (status == 416) {
            remove_quietly(part);
            if (attempt == 0) continue;
            return fail(Kind::Http, 416);
        } else {
            return fail(Kind::Http, static_cast<std::uint16_t>(status));
        }

        rt.set_item_progress(item.id, "downloading", offset, item.size);
        for (;;) {
            // A cancel keeps the partial file, and the next run resumes from its length.
            if (stop_requested(rt)) {
                file.close();
                return fail(Kind::Cancelled);
            }
            std::optional<std::string> chunk;
            try {
                chunk = resp->read_chunk();
            } catch (const http::HttpError&) {
                // Giving up a transfer also surfaces as an HttpError, so the stop flags decide
                // whether this is a cancel or a network failure. What was written so far is kept.
                return fail(stop_requested(rt) ? Kind::Cancelled : Kind::Network);
            }
            if (!chunk) break;
            // Never write past the manifest size: more bytes means a different file.
            if (chunk->size() > item.size - offset) {
                file.close();
                remove_quietly(part);
                return fail(Kind::HashMismatch);
            }
            if (!file.write_all(*chunk)) return fail(Kind::Io);
            offset += chunk->size();
            rt.set_item_progress(item.id, "downloading", offset, item.size);
        }
        if (!file.close()) return fail(Kind::Io);
        // A body that ended early counts as a network failure, not a mismatch, and its bytes are
        // kept for resuming.
        if (file_length_or_zero(part) != item.size) return fail(Kind::Network);
        return verify_and_place(rt, item, part, dest);
    }
    return fail(Kind::Http, 416);  // not reached: attempt 1 always returns
}

bool install_archive(SetupRuntime& rt, const ManifestItem& item, const std::filesystem::path& data_dir) {
    rt.set_item_progress(item.id, "extracting", item.size, item.size);
    const auto zip = item_target_path(item, data_dir);
    try {
        // The job may use the locals by reference because get() waits for it to end.
        blocking_pool()
            .submit([&] {
                install_ffmpeg_archive(zip, ffmpeg_dir(data_dir), kFfmpegVersion, item.sha256.value_or(""), item.url);
            })
            .get();
    } catch (...) {
        return false;
    }
    // The zip has served its purpose; is_ffmpeg_installed looks only at the tools and the marker.
    remove_quietly(zip);
    return true;
}

}  // namespace

std::string download_error_code(const DownloadError& e) {
    switch (e.kind) {
        case Kind::Network: return "network";
        // A 404 gives "http-404".
        case Kind::Http: return "http-" + std::to_string(e.status);
        case Kind::HashMismatch: return "hash-mismatch";
        case Kind::Io: return "io";
        case Kind::Cancelled: return "cancelled";
        case Kind::NoDigest: return "no-digest";
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new kind lacks its text.
    return "io";
}

// Handles the items in manifest order and stops at the first failure or cancel. Each way out sets
// the final run state. Items already in place stay there and are skipped by the next run.
void run_setup(SetupRuntime& rt) {
    const SetupConfig& cfg = rt.config;
    const auto data_dir = cfg.resolve_data_dir();
    std::error_code ec;
    // The error is not looked at here; download_item creates the target folders again and reports
    // a failure as "io".
    std::filesystem::create_directories(data_dir, ec);

    const SetupStatus status = compute_setup_status(cfg.manifest, data_dir, cfg.free_space);
    // The unpacking space is added only while ffmpeg is missing, which is what video_ready tells.
    // Bytes already in partial files are not counted in missing_bytes.
    const std::uint64_t needed =
        status.missing_bytes + kSetupSpaceMargin + (status.video_ready ? 0 : kSetupUnpackSpace);
    // Free space of 0 means unknown and does not stop the run.
    if (status.free_bytes != 0 && status.free_bytes < needed) {
        rt.set_run_state("failed", SetupFailure{"disk-full", "", needed, status.free_bytes});
        return;
    }

    // An item that would be downloaded without a known digest could never be verified: refuse
    // the run before any request.
    for (const auto& item : cfg.manifest) {
        // An item without a digest passes when it is already installed, since the loop below will
        // not download it.
        if (is_item_installable(item) || is_item_installed(item, data_dir)) continue;
        rt.set_item_progress(item.id, "failed", 0, item.size);
        rt.set_run_state("failed", SetupFailure{download_error_code(fail(Kind::NoDigest)), item.id, 0, 0});
        return;
    }

    std::unique_ptr<http::Client> client;
    try {
        http::ClientOptions opts;
        opts.user_agent = kSetupUserAgent;
        opts.connect_timeout = cfg.connect_timeout;
        opts.read_timeout = cfg.read_timeout;
        // Polled while the client waits, so a cancel ends even a transfer that receives nothing.
        opts.abandon = [&rt] { return stop_requested(rt); };
        client = std::make_unique<http::Client>(std::move(opts));
    } catch (const std::exception&) {
        // The item id is left blank because the failure belongs to no single item.
        rt.set_run_state("failed", SetupFailure{"network", "", 0, 0});
        return;
    }

    for (const auto& item : cfg.manifest) {
        if (is_item_installed(item, data_dir)) {
            rt.set_item_progress(item.id, "done", item.size, item.size);
            continue;
        }
        if (auto err = download_item(rt, *client, item, data_dir)) {
            // A cancel is not a failure: the item's progress stays as last reported and only the
            // run state changes.
            if (err->kind == Kind::Cancelled) {
                rt.set_run_state("cancelled", std::nullopt);
                return;
            }
            rt.set_item_progress(item.id, "failed", 0, item.size);
            rt.set_run_state("failed", SetupFailure{download_error_code(*err), item.id, 0, 0});
            return;
        }
        // For the archive, download_item leaves just a verified zip, so the item is done only
        // after unpacking.
        if (item.is_archive && !install_archive(rt, item, data_dir)) {
            rt.set_item_progress(item.id, "failed", 0, item.size);
            rt.set_run_state("failed", SetupFailure{"extract", item.id, 0, 0});
            return;
        }
        rt.set_item_progress(item.id, "done", item.size, item.size);
    }
    rt.set_run_state("done", std::nullopt);
}

}  // namespace kestrin
