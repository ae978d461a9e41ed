#pragma once
// The table of guided flows, keyed by workflow id. Kept in memory only.

#include <map>
#include <mutex>
#include <string>

#include "lib/json.hpp"

namespace kestrin {

struct WorkflowTable {
    std::mutex mutex;
    std::map<std::string, Json> workflows;
};

}  // namespace kestrin
