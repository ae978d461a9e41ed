// The state of a setup run: its run state and failure, progress per item, and starting a run.

#include "setup/mod/runtime.hpp"

#include <condition_variable>
#include <system_error>

#include "base/task_pool.hpp"
#include "platform/paths.hpp"
#include "setup/mod/download.hpp"

namespace kestrin {

namespace {

// Running download tasks, and the signal that the process is exiting. Created after the pools it
// uses, so it is destroyed before them: its destructor stops the tasks and waits for them.
std::atomic<bool> g_abandoned{false};

// Counts the posted runs so that process exit can wait for them.
class SetupTasks {
public:
    ~SetupTasks() {
        // Set before the wait: the running downloads have to see the flag to stop early, otherwise
        // exit would last as long as they do.
        g_abandoned.store(true);
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return running_ == 0; });
    }
    void started() {
        std::lock_guard<std::mutex> lock(mutex_);
        ++running_;
    }
    void finished() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int running_ = 0;
};

SetupTasks& setup_tasks() {
    // Called only for their effect of creating the pools first; statics are destroyed in reverse
    // order of construction.
    command_pool();
    blocking_pool();
    static SetupTasks tasks;
    return tasks;
}

}  // namespace

std::filesystem::path SetupConfig::resolve_data_dir() const { return data_dir ? data_dir() : app_data_dir(); }

// State and failure change under one lock, so a snapshot never pairs a new state with an old
// failure. Passing nullopt clears the previous failure.
void SetupRuntime::set_run_state(const std::string& new_state, std::optional<SetupFailure> failure) {
    std::lock_guard<std::mutex> lock(mutex);
    state = new_state;
    error = std::move(failure);
}

// An id that matches no row changes nothing and triggers no callback.
void SetupRuntime::set_item_progress(const std::string& id, const std::string& phase, std::uint64_t done,
                                     std::uint64_t total) {
    std::optional<SetupItemProgress> changed;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& item : items)
            if (item.id == id) {
                item.phase = phase;
                item.done = done;
                item.total = total;
                changed = item;
                break;
            }
    }
    // Works on the copy taken under the lock. With the lock released, the callback may itself call
    // setup_progress_snapshot; the mutex is not recursive, so calling it under the lock would
    // deadlock.
    if (changed && config.on_progress) config.on_progress(*changed);
}

SetupProgress SetupRuntime::setup_progress_snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return SetupProgress{state, items, error};
}

// The "error" key is present in either case, as an object or as null.
Json setup_progress_to_json(const SetupProgress& p) {
    Json items = Json::array();
    for (const auto& i : p.items) {
        Json j;
        j["id"] = i.id;
        j["phase"] = i.phase;
        j["done"] = i.done;
        j["total"] = i.total;
        items.push_back(std::move(j));
    }
    Json out;
    out["state"] = p.state;
    out["items"] = std::move(items);
    if (p.error) {
        Json e;
        e["code"] = p.error->code;
        e["item"] = p.error->item;
        e["needed"] = p.error->needed;
        e["free"] = p.error->free;
        out["error"] = std::move(e);
    } else {
        out["error"] = nullptr;
    }
    return out;
}

// An item already installed starts with phase "done" but a count of 0: at size 500 it reads 0 of
// 500. The phase, not the count, tells that it is complete.
std::vector<SetupItemProgress> initial_progress_items(const SetupConfig& config) {
    const auto data_dir = config.resolve_data_dir();
    std::vector<SetupItemProgress> out;
    for (const auto& item : config.manifest)
        out.push_back({item.id, is_item_installed(item, data_dir) ? "done" : "pending", 0, item.size});
    return out;
}

void remove_partial_downloads(const SetupConfig& config) {
    const auto data_dir = config.resolve_data_dir();
    for (const auto& item : config.manifest) {
        std::error_code ec;
        // Errors are ignored, so an item without a partial file does not stop the loop.
        std::filesystem::remove(partial_path(item_target_path(item, data_dir)), ec);
    }
}

bool prepare_setup_run(SetupRuntime& rt, bool clean) {
    {
        std::lock_guard<std::mutex> lock(rt.mutex);
        // Test and switch share one lock, so of two simultaneous starts only one gets true.
        if (rt.state == "running") return false;
        rt.state = "running";
        rt.error.reset();
        // Runs with the mutex held, so the config's data_dir function must not call a runtime
        // method that takes it.
        rt.items = initial_progress_items(rt.config);
    }
    // Clears a cancel left from an earlier run. A refused start returns above and so can't wipe
    // out a cancel meant for the run in progress.
    rt.cancel.store(false);
    if (clean) remove_partial_downloads(rt.config);
    return true;
}

void begin_setup_run(const std::shared_ptr<SetupRuntime>& rt, bool clean) {
    SetupTasks& tasks = setup_tasks();
    if (!prepare_setup_run(*rt, clean)) return;
    // Counted before posting, so exit also waits for a run that is queued but has not begun. The
    // lambda's shared_ptr keeps the runtime alive until then.
    tasks.started();
    command_pool().post([rt, &tasks] {
        try {
            run_setup(*rt);
        } catch (...) {
            // Without this, an escaped exception would leave the state at "running", and
            // prepare_setup_run would refuse every later start.
            rt->set_run_state("failed", SetupFailure{"io", "", 0, 0});
        }
        tasks.finished();
    });
}

bool setup_tasks_abandoned() { return g_abandoned.load(); }

}  // namespace kestrin
