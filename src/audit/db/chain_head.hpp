#pragma once
// The last entry of the evidence log, also kept in a small file beside the database, so that a
// log that lost its newest entries, or all of them, is noticed at the next start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.hpp"

namespace kestrin {

struct ChainHead {
    std::int64_t id = 0;
    std::string chain_hash;
};

inline constexpr const char* kChainHeadFileName = "chain-head";

// The head recorded in `folder`; nullopt when none was ever recorded. A file that cannot be read,
// or that does not hold "ID HASH\n", is an Io error.
std::optional<ChainHead> read_chain_head(const std::filesystem::path& folder);

// Records `head` unless the recorded one is a later entry: a synced file renamed over the old one,
// then the folder synced, all under the folder's lock. Throws AppError (Io).
void record_chain_head(const std::filesystem::path& folder, const ChainHead& head);

// The lock of the data folder, held while the database is opened and while the head is recorded;
// waits for another process to release it. Throws AppError (Io).
platform::UniqueFd lock_data_folder(const std::filesystem::path& folder);

}  // namespace kestrin
