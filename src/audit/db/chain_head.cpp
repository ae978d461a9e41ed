/*
 * Keeps the id and chain hash of the newest log entry in a small file next to the database, and
 * provides the lock that guards the folder. Recording takes the lock, reads the present head, and
 * replaces the file only when the new id is greater. Reading takes no lock itself.
 */
#include "audit/db/chain_head.hpp"

#include <cerrno>

#include "audit/db/settings.hpp"
#include "base/app_error.hpp"
#include "platform/file_lock.hpp"

namespace kestrin {

namespace {

constexpr const char* kLockFileName = "audit.lock";
// The longest id has 19 digits; with the space and the newline that leaves 235 characters for the
// hash.
constexpr std::size_t kMaxHeadFileSize = 256;

bool is_lower_hex(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<ChainHead> parse_head(const std::string& text) {
    // The final newline shows that the text was not cut short.
    if (text.empty() || text.back() != '\n') return std::nullopt;
    const auto space = text.find(' ');
    if (space == std::string::npos) return std::nullopt;
    const auto id = parse_i64_strict(std::string_view(text).substr(0, space));
    ChainHead head;
    // Drops the space and the newline: in "12 ab\n" the size is 6 and the space is at 2, so 2
    // characters are taken from position 3, "ab". A second space would land in the hash and fail
    // the hex check.
    head.chain_hash = text.substr(space + 1, text.size() - space - 2);
    if (!id || *id <= 0 || text[0] == '+' || !is_lower_hex(head.chain_hash)) return std::nullopt;
    head.id = *id;
    return head;
}

void sync_folder(const std::filesystem::path& folder) {
    if (const int err = platform::sync_folder(folder)) throw AppError::from_errno(err);
}

}  // namespace

// The lock lasts as long as the returned descriptor, so the caller must keep it in a variable.
platform::UniqueFd lock_data_folder(const std::filesystem::path& folder) {
    auto lock = platform::lock_file(folder / kLockFileName, true);
    if (lock.error != 0) throw AppError::from_errno(lock.error);
    return std::move(lock.fd);
}

std::optional<ChainHead> read_chain_head(const std::filesystem::path& folder) {
    const auto file = folder / kChainHeadFileName;
    platform::UniqueFd fd;
    // Only a missing file means that no head was recorded; other failures are thrown. Opening
    // without blocking keeps a named pipe at this path from hanging the start.
    if (const int err = platform::open_for_reading(file, fd, {.follow_links = false, .nonblocking = true})) {
        if (err == ENOENT) return std::nullopt;
        throw AppError::from_errno(err);
    }
    std::string text;
    char buf[kMaxHeadFileSize + 1];
    for (;;) {
        std::size_t n = 0;
        if (const int err = platform::read_some(fd.get(), buf, sizeof buf, n)) throw AppError::from_errno(err);
        if (n == 0) break;
        text.append(buf, n);
        if (text.size() > kMaxHeadFileSize) break;
    }
    auto head = parse_head(text);
    if (!head) throw AppError::io("the file " + file.string() + " does not name an entry", EINVAL);
    return head;
}

void record_chain_head(const std::filesystem::path& folder, const ChainHead& head) {
    // Held to the end of the function, so no other holder of the lock can write between the
    // comparison and the replacement.
    const auto lock = lock_data_folder(folder);
    // Another process may have recorded a later entry since this one committed.
    try {
        if (auto recorded = read_chain_head(folder); recorded && recorded->id >= head.id) return;
    } catch (const AppError&) {
        // an unreadable head is replaced
    }
    const std::string text = std::to_string(head.id) + " " + head.chain_hash + "\n";
    if (const int err = platform::replace_file(folder / kChainHeadFileName, text, true))
        throw AppError::from_errno(err);
    sync_folder(folder);
}

}  // namespace kestrin
