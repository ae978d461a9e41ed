#include "base/task_pool.hpp"

#include <openssl/crypto.h>

#include <algorithm>

namespace kestrin {

TaskPool::TaskPool(std::size_t min_threads, std::size_t max_threads) : max_threads_(std::max(min_threads, max_threads)) {
    // OpenSSL registers its exit cleanup on first use; doing that before this pool exists makes
    // the pool's workers stop (and release their OpenSSL state) before that cleanup runs.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < min_threads; ++i) threads_.emplace_back([this] { worker(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void TaskPool::post(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(task));
        if (idle_ < queue_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { worker(); });
    }
    cv_.notify_one();
}

void TaskPool::worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) {  // stopping with no work left
            lock.unlock();
            OPENSSL_thread_stop();  // free this thread's OpenSSL state before the library's own cleanup
            return;
        }
        auto task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task reports its own failures; nothing may escape into the worker.
        }
        lock.lock();
    }
}

TaskPool& command_pool() {
    static TaskPool pool(4, 256);
    return pool;
}

TaskPool& blocking_pool() {
    static TaskPool pool(1, 64);
    return pool;
}

}  // namespace kestrin
