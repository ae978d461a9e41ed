#pragma once
// Shared state of first-run setup: the run state, per-item progress and the failure, guarded by
// one lock, and the cancel flag outside it. One instance lives as long as the application.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "setup/manifest/manifest.hpp"

namespace kestrin {

struct SetupItemProgress {
    std::string id;
    std::string phase;  // pending, downloading, verifying, extracting, done, failed
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

struct SetupFailure {
    std::string code;  // disk-full, network, http-<status>, hash-mismatch, io, extract, no-digest
    std::string item;  // empty when the failure belongs to no item
    std::uint64_t needed = 0;
    std::uint64_t free = 0;
};

struct SetupProgress {
    std::string state;
    std::vector<SetupItemProgress> items;
    std::optional<SetupFailure> error;
};

// What a run works with. The defaults are the built-in manifest, the data folder of the
// environment and the real disk; tests give a loopback manifest and shorter timeouts.
struct SetupConfig {
    std::vector<ManifestItem> manifest = builtin_manifest();
    std::function<std::filesystem::path()> data_dir;  // empty: app_data_dir()
    FreeSpaceFn free_space = free_space_bytes;
    std::chrono::milliseconds connect_timeout{20'000};
    std::chrono::milliseconds read_timeout{30'000};
    // Called after every progress change, outside the lock.
    std::function<void(const SetupItemProgress&)> on_progress;

    std::filesystem::path resolve_data_dir() const;
};

struct SetupRuntime {
    SetupRuntime() = default;
    explicit SetupRuntime(SetupConfig c) : config(std::move(c)) {}

    const SetupConfig config{};

    std::mutex mutex;
    std::string state = "idle";
    std::vector<SetupItemProgress> items;
    std::optional<SetupFailure> error;

    std::atomic<bool> cancel{false};

    void set_run_state(const std::string& new_state, std::optional<SetupFailure> failure);
    void set_item_progress(const std::string& id, const std::string& phase, std::uint64_t done, std::uint64_t total);
    SetupProgress setup_progress_snapshot();
};

Json setup_progress_to_json(const SetupProgress& p);

// Fresh progress rows: `done` for an item installed now, else `pending`.
std::vector<SetupItemProgress> initial_progress_items(const SetupConfig& config);
void remove_partial_downloads(const SetupConfig& config);

// Starts a run unless one is under way: under the lock, switches to running with fresh items;
// then clears the cancel flag and, with `clean`, deletes the partial downloads. False when a
// run was already in progress (nothing changed).
bool prepare_setup_run(SetupRuntime& rt, bool clean);
// prepare_setup_run, then the download task in the background; never waits for it.
void begin_setup_run(const std::shared_ptr<SetupRuntime>& rt, bool clean);

// True once the process has begun to exit: running downloads stop at their next wait.
bool setup_tasks_abandoned();

}  // namespace kestrin
