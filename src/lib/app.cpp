#include "lib/app.hpp"

#include <cstdio>
#include <exception>

#include "audit/db/entries.hpp"
#include "lib/app_state.hpp"
#include "lib/inbox_watcher.hpp"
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

}  // namespace

std::shared_ptr<Dispatcher> start_headless(bool start_watcher) {
    auto state = make_app_state(open_audit_db());
    report_chain(*state->db);
    if (start_watcher) start_inbox_watcher(state->db);
    CommandContext ctx;
    ctx.state = state;
    ctx.setup = std::make_shared<SetupRuntime>();
    return std::make_shared<Dispatcher>(CommandTable::with_handlers(), std::move(ctx));
}

int run(const ShellRunner& shell) {
    std::shared_ptr<Dispatcher> dispatcher;
    try {
        dispatcher = start_headless(true);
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
