#pragma once
// Unpacks the FFmpeg tools from the downloaded ZIP into the data folder's ffmpeg folder.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kestrin {

// Largest uncompressed entry that is unpacked, and the most bytes written for one entry.
inline constexpr std::uint64_t kMaxArchiveEntryBytes = 400'000'000;

// Installs ffmpeg and ffprobe (made executable) and LICENSE.txt when present, writes SOURCE.txt,
// and writes VERSION last as the completion marker (deleted first). An entry larger than
// `max_entry_bytes`, by its header or by what it actually unpacks to, fails the installation.
// Throws std::runtime_error.
void install_ffmpeg_archive(const std::filesystem::path& zip_path, const std::filesystem::path& dest_dir,
                            const std::string& version, const std::string& sha256, const std::string& url,
                            std::uint64_t max_entry_bytes = kMaxArchiveEntryBytes);

// Writes bytes to path + ".part", syncs it, then renames it over path. Throws std::system_error.
void write_file_atomically(const std::filesystem::path& path, const std::string& bytes);
// fsync of an existing file. Throws std::system_error.
void sync_file(const std::filesystem::path& path);

}  // namespace kestrin
