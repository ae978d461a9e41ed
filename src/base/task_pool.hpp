#pragma once
// Worker threads for command tasks, and the blocking pool for long file work.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrin {

class TaskPool {
public:
    // Starts with `min_threads` workers and grows up to `max_threads` while every worker is busy.
    TaskPool(std::size_t min_threads, std::size_t max_threads);
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task);

    template <typename F>
    auto submit(F&& f) -> std::future<decltype(f())> {
        using R = decltype(f());
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        auto fut = task->get_future();
        post([task] { (*task)(); });
        return fut;
    }

private:
    void worker();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    std::size_t max_threads_;
    bool stopping_ = false;
};

// Process-wide pools: command tasks, and blocking file work (previews, archive unpacking).
TaskPool& command_pool();
TaskPool& blocking_pool();

}  // namespace kestrin
