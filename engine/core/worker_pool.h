#pragma once
// A few worker threads for work that must not hold up the frame (decoding the next
// screen's images, encoding a photo). Jobs touch only what they were given; their
// results come back to the main thread through futures.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace loom {

class WorkerPool {
public:
    // The process's pool (never torn down: a job may still run while the process ends).
    static WorkerPool& shared();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job` on a worker; the future holds its result. Dropping the future does not
    // wait: the job runs on and its result is thrown away.
    template <typename F>
    auto submit(F job) -> std::future<decltype(job())> {
        using R = decltype(job());
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        std::future<R> result = task->get_future();
        post([task] { (*task)(); });
        return result;
    }

    unsigned threadCount() const { return static_cast<unsigned>(threads_.size()); }

private:
    void post(std::function<void()> job);
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace loom
