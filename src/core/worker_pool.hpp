#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads for queued work that start only when work waits for one and end once they have been
// idle for `idle_time`, so that a pool holds no thread, and no stack, while nothing runs. Work
// must not throw. Callable from any thread, also from the pool's own work.
class WorkerPool {
  public:
    // `thread_ending`, when given, runs on each thread as its last step; it must not throw.
    WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time,
               std::function<void()> thread_ending = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> work);

    // Runs everything queued, also work posted meanwhile, then waits until every thread ended.
    void join();

  private:
    void run();
    std::vector<std::thread> take_ended_locked();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ended_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::vector<std::thread::id> ended_ids_;
    const std::size_t max_threads_;
    const std::chrono::milliseconds idle_time_;
    const std::function<void()> thread_ending_;
    std::size_t running_ = 0;
    std::size_t idle_ = 0;
    bool joining_ = false;
};
