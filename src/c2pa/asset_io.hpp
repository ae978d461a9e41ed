#pragma once
// File access for embedding: positioned reads of the source, a sequential reader that also
// fingerprints every source byte, and the output file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/sha256.hpp"
#include "c2pa/cbor.hpp"
#include "c2pa/error.hpp"
#include "platform/files.hpp"

namespace kestrin::c2pa {

// I/O failures; the text is the operating system's.
class IoError : public std::runtime_error {
public:
    IoError(const std::string& what, int code) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

class InputFile {
public:
    // Regular files only.
    static InputFile open(const std::filesystem::path& path);
    // Reads the open file through a descriptor of its own.
    static InputFile duplicate(int fd);
    InputFile(InputFile&& o) noexcept = default;
    InputFile& operator=(InputFile&&) = delete;

    std::uint64_t size() const { return size_; }
    // Exactly len bytes at offset; a short file is a C2paError-style format fault for callers.
    Bytes read(std::uint64_t offset, std::size_t len) const;
    // Up to len bytes at offset (fewer at the end of the file).
    std::size_t read_some(std::uint64_t offset, char* buf, std::size_t len) const;
    int fd() const { return fd_.get(); }

private:
    InputFile(platform::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    platform::UniqueFd fd_;
    std::uint64_t size_ = 0;
};

// The digest of everything given to hash, as 32 raw bytes; the hash is ended.
Bytes finish_bytes(Sha256& hash);

// Reads the source once, front to back, in fixed-size blocks; every byte it passes over also
// goes into the source's fingerprint.
class SequentialSource {
public:
    static constexpr std::size_t kBlock = 1 << 20;
    explicit SequentialSource(const InputFile& file);

    std::uint64_t position() const { return pos_; }
    // Passes over bytes up to offset without handing them out.
    void skip_to(std::uint64_t offset);
    // Hands out the next len bytes in blocks.
    void read(std::uint64_t len, const std::function<void(std::string_view)>& out);
    // Exactly len bytes (small reads such as box headers).
    Bytes take(std::size_t len);
    // Reads to the end and gives the fingerprint as lower-case hex.
    std::string finish_fingerprint();

private:
    const InputFile& file_;
    std::uint64_t pos_ = 0;
    Sha256 fingerprint_;
    std::string buf_;
};

// The new file, staged under a temporary name in its folder (platform::StagedFile) and removed
// on destruction unless it was placed.
class OutputFile {
public:
    // Fails with IoError.
    static OutputFile create_in(const std::filesystem::path& folder);
    OutputFile(OutputFile&& o) noexcept = default;
    OutputFile& operator=(OutputFile&&) = delete;

    void write(std::string_view data);
    void write_at(std::uint64_t offset, std::string_view data);
    std::uint64_t position() const { return pos_; }
    // Flushes to the device.
    void sync();
    int fd() const { return file_.fd(); }
    // Gives the complete file the first free name of the sequence and returns its path
    // (platform::StagedFile::link_at_free_name). IoError, EEXIST when every name is taken.
    std::filesystem::path place(const platform::StagedFile::NameSequence& names);

private:
    explicit OutputFile(platform::StagedFile file) : file_(std::move(file)) {}
    platform::StagedFile file_;
    std::uint64_t pos_ = 0;
};

}  // namespace kestrin::c2pa
