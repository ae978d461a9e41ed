#pragma once
// The setup download task: space check, then each manifest item downloaded with resumption,
// verified, moved into place and, for the FFmpeg archive, unpacked.

#include <cstdint>
#include <filesystem>
#include <string>

#include "setup/mod/runtime.hpp"

namespace kestrin {

inline constexpr std::uint64_t kSetupSpaceMargin = 100'000'000;
inline constexpr std::uint64_t kSetupUnpackSpace = 260'000'000;
inline constexpr const char* kSetupUserAgent = "Kestrin-Lumet-setup/1.0";

struct DownloadError {
    // NoDigest: the item's digest is not known, so a download of it could not be verified.
    enum class Kind { Cancelled, Network, Http, HashMismatch, Io, NoDigest };
    Kind kind;
    std::uint16_t status = 0;  // Http only
};

std::string download_error_code(const DownloadError& e);

// The task: its only outputs are the runtime updates and the files it writes. Ends the run with
// exactly one final state.
void run_setup(SetupRuntime& rt);

}  // namespace kestrin
