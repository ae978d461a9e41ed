#pragma once
// Shared state of first-run setup.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json.hpp"

namespace kestrin {

struct SetupRuntime {
    std::mutex mutex;
    std::string run_state = "idle";
    std::vector<Json> items;
    std::optional<std::string> error;
    std::atomic<bool> cancel{false};
};

}  // namespace kestrin
