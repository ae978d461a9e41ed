/*
 * Gives embedding its file access on top of the platform layer, turning that layer's error numbers
 * into IoError and a file that is too short into C2paError. InputFile reads at explicit offsets;
 * SequentialSource builds on it, moves forward only and fingerprints each block before handing it
 * out. OutputFile appends with write, patches with write_at, and gets its final name from place
 * once it is complete.
 */
#include "c2pa/asset_io.hpp"

#include <cstring>

#include "base/encoding.hpp"
#include "c2pa/cose.hpp"
#include "platform/files.hpp"

namespace kestrin::c2pa {

namespace {

[[noreturn]] void throw_errno(int err) { throw IoError(std::strerror(err), err); }

}  // namespace

InputFile InputFile::open(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO put in the file's place cannot hold the open.
    platform::OpenedFile f = platform::open_regular_nonblocking(path);
    if (f.error != 0) throw_errno(f.error);
    if (!f.fd) throw C2paError("the source is not a regular file");
    platform::clear_nonblocking(f.fd.get());
    return InputFile(std::move(f.fd), static_cast<std::uint64_t>(f.status().size));
}

InputFile InputFile::duplicate(int fd) {
    platform::UniqueFd own;
    platform::FileStatus st;
    if (const int err = platform::duplicate_fd(fd, own)) throw_errno(err);
    if (const int err = platform::status_of_fd(own.get(), st)) throw_errno(err);
    return InputFile(std::move(own), static_cast<std::uint64_t>(st.size));
}

std::size_t InputFile::read_some(std::uint64_t offset, char* buf, std::size_t len) const {
    std::size_t got = 0;
    // A single read may give fewer bytes than asked for, so the loop goes on until len is reached
    // or a read gives 0. A short result therefore means the end of the file.
    while (got < len) {
        std::size_t n = 0;
        if (const int err = platform::read_some_at(fd_.get(), buf + got, len - got, offset + got, n)) throw_errno(err);
        if (n == 0) break;
        got += n;
    }
    return got;
}

Bytes InputFile::read(std::uint64_t offset, std::size_t len) const {
    Bytes b(len, '\0');
    // The buffer is allocated before the file is read, so a length taken from the file has to be
    // bounded by the caller first, as scan_container does with kMaxTable.
    if (offset > size_ || read_some(offset, b.data(), len) != len) throw C2paError("the file ends inside a structure");
    return b;
}

Bytes finish_bytes(Sha256& hash) {
    const Sha256Digest md = hash.finish();
    return Bytes(reinterpret_cast<const char*>(md.data()), md.size());
}

SequentialSource::SequentialSource(const InputFile& file) : file_(file), buf_(kBlock, '\0') {}

void SequentialSource::read(std::uint64_t len, const std::function<void(std::string_view)>& out) {
    while (len > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(len, buf_.size()));
        const std::size_t got = file_.read_some(pos_, buf_.data(), want);
        if (got != want) throw C2paError("the source became shorter while it was read");
        const std::string_view chunk(buf_.data(), got);
        fingerprint_.update(chunk);
        pos_ += got;
        len -= got;
        // skip_to passes an empty function: skipped bytes still enter the fingerprint but go
        // nowhere else.
        if (out) out(chunk);
    }
}

void SequentialSource::skip_to(std::uint64_t offset) {
    if (offset < pos_) throw C2paError("source regions out of order");
    read(offset - pos_, nullptr);
}

Bytes SequentialSource::take(std::size_t len) {
    Bytes b;
    b.reserve(len);
    read(len, [&](std::string_view c) { b.append(c); });
    return b;
}

std::string SequentialSource::finish_fingerprint() {
    // Reads until nothing is left instead of up to size(), so bytes appended since the open count
    // too. The hash is ended afterwards, so this is the last call on the source.
    for (;;) {
        const std::size_t got = file_.read_some(pos_, buf_.data(), buf_.size());
        if (got == 0) break;
        fingerprint_.update(std::string_view(buf_.data(), got));
        pos_ += got;
    }
    const Sha256Digest md = fingerprint_.finish();
    return hex_encode(md.data(), md.size());
}

OutputFile OutputFile::create_in(const std::filesystem::path& folder) {
    platform::StagedFile file;
    if (const int err = file.create(folder, 0644)) throw_errno(err);
    return OutputFile(std::move(file));
}

void OutputFile::write(std::string_view d) {
    // write_at leaves pos_ alone, which lets a caller overwrite an earlier stretch without moving
    // the append position.
    write_at(pos_, d);
    pos_ += d.size();
}

void OutputFile::write_at(std::uint64_t offset, std::string_view d) {
    if (const int err = platform::write_all_at(file_.fd(), d, offset)) throw_errno(err);
}

void OutputFile::sync() {
    if (const int err = platform::sync_fd(file_.fd())) throw_errno(err);
}

std::filesystem::path OutputFile::place(const platform::StagedFile::NameSequence& names) {
    std::filesystem::path placed;
    if (const int err = file_.link_at_free_name(names, placed)) throw_errno(err);
    return placed;
}

}  // namespace kestrin::c2pa
