#include "lib/app.hpp"

#include <cstdio>
#include <exception>
#include <future>

#include "audit/db/entries.hpp"
#include "base/task_pool.hpp"
#include "lib/app_state.hpp"
#include "lib/inbox_watcher.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "setup/mod/runtime.hpp"

namespace kestrin {

namespace {

void report_chain(SharedDb& db) {
    try {
        auto broken = db.with([](AuditDb& d) { return verify_chain(d); });
        if (broken)
            std::fprintf(stderr,
                         "WARNING: Hash chain broken at entry id %lld. The audit log may have been tampered with.\n",
                         static_cast<long long>(*broken));
    } catch (const AppError& e) {
        std::fprintf(stderr, "WARNING: Chain verification failed: %s\n", e.display().c_str());
    }
}

// The log against the head recorded beside it; a folder that never recorded one says nothing.
void report_head(SharedDb& db) {
    try {
        const auto folder = db.with([](AuditDb& d) { return d.folder(); });
        if (folder.empty()) return;
        const auto head = read_chain_head(folder);  // read before the log, which only grows past it
        if (!head) return;
        const HeadCheck check = db.with([&](AuditDb& d) { return check_chain_head(d, *head); });
        const auto id = static_cast<long long>(head->id);
        if (check == HeadCheck::LogEndsBefore)
            std::fprintf(stderr,
                         "WARNING: The audit log ends before entry id %lld, its last recorded entry. Entries may "
                         "have been removed from the audit log.\n",
                         id);
        else if (check == HeadCheck::EntryDiffers)
            std::fprintf(stderr,
                         "WARNING: Entry id %lld is not the entry recorded as the last one. The audit log may have "
                         "been tampered with.\n",
                         id);
    } catch (const AppError& e) {
        std::fprintf(stderr, "WARNING: The recorded last entry of the audit log could not be checked: %s\n",
                     e.display().c_str());
    }
}

// Files that a writer which was killed left under a temporary name, in the folders known at
// start that receive new files; a stamped copy's folder is cleaned at its next stamp.
void remove_stale_temporaries() {
    if (const auto folders = inbox_folders()) platform::remove_stale_temporaries(folders->outbox);
    for (const auto& folder : {platform::downloads_dir(), platform::documents_dir()})
        if (folder) platform::remove_stale_temporaries(*folder);
}

// The headless steps; the log's checks run before the watcher starts, or, given `deferred`, on
// the blocking pool with their outcome in *deferred.
std::shared_ptr<Dispatcher> start_core(bool start_watcher, std::future<void>* deferred) {
    remove_stale_temporaries();
    auto state = make_app_state(open_audit_db());
    // the chain head is written beside the log under a temporary name too
    if (const auto folder = state->db->with([](AuditDb& d) { return d.folder(); }); !folder.empty())
        platform::remove_stale_temporaries(folder);
    if (deferred) {
        *deferred = blocking_pool().submit([db = state->db] {
            report_chain(*db);
            report_head(*db);
        });
    } else {
        report_chain(*state->db);
        report_head(*state->db);
    }
    if (start_watcher) start_inbox_watcher(state->db);
    CommandContext ctx;
    ctx.state = state;
    ctx.setup = std::make_shared<SetupRuntime>();
    return std::make_shared<Dispatcher>(CommandTable::with_handlers(), std::move(ctx));
}

}  // namespace

std::shared_ptr<Dispatcher> start_headless(bool start_watcher) { return start_core(start_watcher, nullptr); }

int run(const ShellRunner& shell) {
    std::shared_ptr<Dispatcher> dispatcher;
    // The window opens while the chain is checked; the process ends only after its outcome is printed.
    std::future<void> chain_check;
    struct WaitForCheck {
        std::future<void>& check;
        ~WaitForCheck() {
            if (check.valid()) check.wait();
        }
    } wait_for_check{chain_check};
    try {
        dispatcher = start_core(true, &chain_check);
    } catch (const AppError& e) {
        std::fprintf(stderr, "Failed to init audit database: %s\n", e.diagnostic().c_str());
        return 101;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "start-up failed: %s\n", e.what());
        return 101;
    }
    if (!shell) {
        std::fprintf(stderr, "kestrin-lumet: this build has no desktop shell; start-up ends here\n");
        return 101;
    }
    try {
        return shell(dispatcher);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the application: %s\n", e.what());
        return 101;
    }
}

}  // namespace kestrin
