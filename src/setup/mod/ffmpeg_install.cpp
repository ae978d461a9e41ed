// Unpacking the FFmpeg tools from their ZIP archive into the data folder.

#include "setup/mod/ffmpeg_install.hpp"

#include <zip.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "base/service_addresses.hpp"
#include "platform/files.hpp"
#include "setup/manifest/manifest.hpp"

namespace kestrin {

namespace {

// Size of the buffer that copy_entry allocates once per unpacked entry and refills until the entry
// ends.
constexpr std::size_t kCopyBlock = 1'048'576;

[[noreturn]] void throw_error(int err, const std::string& what) {
    throw std::system_error(err, std::generic_category(), what);
}

// The helpers from here on turn an error number into a std::system_error that names the step and
// the file, so callers need no result checks.
void write_all(const platform::UniqueFd& fd, std::string_view bytes, const std::string& what) {
    if (const int err = platform::write_all(fd.get(), bytes)) throw_error(err, "cannot write " + what);
}

// Has to run before place(): syncing first means the final name is never given to data that the
// disk has not yet accepted. An error from close counts as a failed write as well.
void sync_and_close(platform::UniqueFd& fd, const std::string& what) {
    if (const int err = platform::sync_fd(fd.get())) throw_error(err, "cannot sync " + what);
    if (const int err = fd.close()) throw_error(err, "cannot close " + what);
}

platform::UniqueFd create_part(const std::filesystem::path& part, mode_t mode) {
    platform::UniqueFd fd;
    if (const int err = platform::open_for_writing(part, false, mode, fd))
        throw_error(err, "cannot create " + part.string());
    // The mode is set again on the open descriptor because the umask can strip bits at creation:
    // 0755 under a umask of 077 would give 0700.
    if (const int err = platform::set_mode(fd.get(), mode)) throw_error(err, "cannot set the mode of " + part.string());
    return fd;
}

// A rename replaces an existing file in one step, so a reader of `path` finds either the old file
// or the complete new one.
void place(const std::filesystem::path& part, const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::rename(part, path, ec);
    if (ec) throw std::system_error(ec, "cannot move " + part.string() + " into place");
}

// Ends the archive without writing anything back, which suits a handle that is only read from. A
// unique_ptr skips its deleter when zip_open returned null.
struct ArchiveCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// A failed zip_open leaves only a number and no archive to ask for the text, so a temporary error
// object is built from the code. The text belongs to that object and must be copied before
// zip_error_fini releases it.
std::string zip_open_error(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string msg = zip_error_strerror(&e);
    zip_error_fini(&e);
    return msg;
}

// Matches whole path components only. With the tail "LICENSE" the suffix is "/LICENSE", 8
// characters: "build/LICENSE" has 13 and matches from position 5, while "MYLICENSE" fails because
// no slash precedes the tail.
bool ends_with_component(const std::string& name, const std::string& tail) {
    if (name == tail) return true;
    const std::string suffix = "/" + tail;
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The output name for an entry of the archive, or nullopt when it is not unpacked.
std::optional<std::string> output_for(std::string name) {
    // Some archives separate folders with backslashes; the comparisons below know only the forward
    // slash. The parameter is a copy, so the archive's own name string stays as it was.
    for (auto& c : name)
        if (c == '\\') c = '/';
    // The result is one of three fixed names, so the folders in an entry's name never become part
    // of the output path. If two entries map to the same name, the later one replaces the earlier.
    if (ends_with_component(name, std::string("bin/") + kFfmpegToolName)) return std::string(kFfmpegToolName);
    if (ends_with_component(name, std::string("bin/") + kFfprobeToolName)) return std::string(kFfprobeToolName);
    if (ends_with_component(name, "LICENSE")) return std::string("LICENSE.txt");
    return std::nullopt;
}

void copy_entry(zip_file_t* zf, const std::filesystem::path& out, bool executable, std::uint64_t cap) {
    const auto part = partial_path(out);
    try {
        // The descriptor lives inside the try block, so it is gone before the handler deletes the
        // part file.
        platform::UniqueFd fd = create_part(part, executable ? 0755 : 0644);
        std::vector<char> block(kCopyBlock);
        std::uint64_t written = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(zf, block.data(), block.size());
            if (n < 0) throw std::runtime_error(std::string("cannot unpack: ") + zip_file_strerror(zf));
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            // Checked before the block is written, so the part file never exceeds the cap. With a
            // cap of 400,000,000 and full blocks, 381 blocks make 399,507,456 bytes; the next
            // would reach 400,556,032 and throws unwritten.
            if (written > cap) throw std::runtime_error("archive entry too large");
            write_all(fd, std::string_view(block.data(), static_cast<std::size_t>(n)), part.string());
        }
        sync_and_close(fd, part.string());
        place(part, out);
    } catch (...) {
        // Uses the non-throwing remove, so a failed cleanup cannot replace the error that is
        // rethrown.
        std::error_code ec;
        std::filesystem::remove(part, ec);
        throw;
    }
}


}  // namespace

// The read-only descriptor is enough, because fsync flushes the file's data whichever descriptor
// wrote it.
void sync_file(const std::filesystem::path& path) {
    platform::UniqueFd fd;
    if (const int err = platform::open_for_reading(path, fd)) throw_error(err, "cannot open " + path.string());
    sync_and_close(fd, path.string());
}

// Until the final rename succeeds, a failure leaves whatever was at `path` unchanged.
void write_file_atomically(const std::filesystem::path& path, const std::string& bytes) {
    const auto part = partial_path(path);
    {
        platform::UniqueFd fd = create_part(part, 0644);
        write_all(fd, bytes, part.string());
        sync_and_close(fd, part.string());
    }
    place(part, path);
}

void install_ffmpeg_archive(const std::filesystem::path& zip_path, const std::filesystem::path& dest_dir,
                            const std::string& version, const std::string& sha256, const std::string& url,
                            std::uint64_t max_entry_bytes) {
    int open_error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(zip_path.c_str(), ZIP_RDONLY, &open_error));
    if (!archive) throw std::runtime_error("cannot open the archive: " + zip_open_error(open_error));

    std::filesystem::create_directories(dest_dir);
    // The marker goes first, so that nothing half-replaced ever counts as installed.
    std::error_code ec;
    std::filesystem::remove(dest_dir / kFfmpegVersionMarker, ec);
    // A marker that was not there is no error, so a first installation passes. One that cannot be
    // deleted stops the run before any tool is replaced.
    if (ec) throw std::system_error(ec, "cannot remove the old completion marker");

    bool have_ffmpeg = false, have_ffprobe = false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), index, 0, &st) != 0 || (st.valid & ZIP_STAT_NAME) == 0)
            throw std::runtime_error(std::string("cannot read the archive: ") + zip_strerror(archive.get()));
        // Each entry is opened before its name is looked at, so even an entry that would be
        // skipped fails the installation if it cannot be opened. The handle is closed at the end
        // of each pass, before the archive itself goes.
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), index, 0), zip_fclose);
        if (!file) throw std::runtime_error(std::string("cannot open an archive entry: ") + zip_strerror(archive.get()));
        const auto output = output_for(st.name);
        if (!output) continue;
        // Rejects an oversized entry before a part file is created. The header may lack the size
        // or understate it, so copy_entry counts the real bytes against the same limit.
        if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > max_entry_bytes)
            throw std::runtime_error("archive entry too large: " + std::string(st.name));
        const bool tool = *output == kFfmpegToolName || *output == kFfprobeToolName;
        copy_entry(file.get(), dest_dir / *output, tool, max_entry_bytes);
        if (*output == kFfmpegToolName) have_ffmpeg = true;
        if (*output == kFfprobeToolName) have_ffprobe = true;
    }
    // LICENSE.txt is optional; both tools are not. A tool that was found is already in its final
    // place by now, and only the absent marker shows that the set is incomplete.
    if (!have_ffmpeg || !have_ffprobe) throw std::runtime_error("the archive lacks bin/ffmpeg or bin/ffprobe");

    const std::string source = "FFmpeg " + version + " (Kestrin essentials build), downloaded by Kestrin Lumet from\n" +
                               url + "\nSHA-256 of the archive: " + sha256 +
                               "\nLicence: see LICENSE.txt in this folder.\nSource code: https://ffmpeg.org and " +
                               service::kDownloadBase + "/ffmpeg/releases/tag/" + version + "\n";
    try {
        write_file_atomically(dest_dir / "SOURCE.txt", source);
    } catch (const std::exception&) {
        // The source note is informative only.
    }
    // Reached only after both tools are synced and renamed. The marker goes through a part file
    // too, so it can't appear with half its text.
    write_file_atomically(dest_dir / kFfmpegVersionMarker, version + " sha256:" + sha256 + "\n");
}

}  // namespace kestrin
