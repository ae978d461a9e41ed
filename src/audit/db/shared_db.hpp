#pragma once
// The database lock: every use of the one connection goes through it.

#include <memory>
#include <mutex>
#include <utility>

#include "audit/db/database.hpp"

namespace kestrin {

// The one lock around the database connection. A holder that throws leaves it usable.
class SharedDb {
public:
    explicit SharedDb(std::unique_ptr<AuditDb> db) : db_(std::move(db)) {}

    template <typename F>
    auto with(F&& f) -> decltype(f(std::declval<AuditDb&>())) {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(*db_);
    }
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
    // Only with lock() held.
    AuditDb& unlocked() { return *db_; }

private:
    std::mutex mutex_;
    std::unique_ptr<AuditDb> db_;
};

}  // namespace kestrin
