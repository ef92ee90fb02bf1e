/*
 * Runs queued closures on threads that are started on demand and leave after an idle period.
 * Posting queues the work under the mutex, then wakes an idle thread or starts a new one; each
 * thread loops over the queue until it finds nothing to do. A leaving thread can't join itself, so
 * it records its id, and a later post or join collects it. The queue, the counters and the thread
 * lists are touched only with the mutex held.
 */
#include "core/worker_pool.hpp"

#include <algorithm>
#include <utility>

// A limit of 0 is raised to 1, as otherwise posted work would find no thread to run it.
WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time,
                       std::function<void()> thread_ending)
    : max_threads_(std::max<std::size_t>(max_threads, 1)), idle_time_(idle_time),
      thread_ending_(std::move(thread_ending)) {}

WorkerPool::~WorkerPool() {
    join();
}

void WorkerPool::post(std::function<void()> work) {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        ended = take_ended_locked();
        // An idle thread that has not woken yet still counts as idle: start another only when
        // more work waits than idle threads can take.
        if (queue_.size() <= idle_) {
            wake_.notify_one();
        } else if (running_ < max_threads_) {
            // Counted here rather than in the new thread, so that a join right after this post
            // can't see zero threads and return early. At the limit neither branch runs, and a
            // running thread takes the work when it next looks at the queue.
            ++running_;
            threads_.emplace_back([this] { run(); });
        }
    }
    for (std::thread& thread : ended)
        thread.join();
}

void WorkerPool::join() {
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        joining_ = true;
        wake_.notify_all();
        // `joining_` stops threads from idling, so they leave once the queue is empty instead of
        // waiting out `idle_time_`.
        ended_.wait(lock, [this] { return running_ == 0 && queue_.empty(); });
        threads = std::move(threads_);
        threads_.clear();
        ended_ids_.clear();
        joining_ = false;
    }
    for (std::thread& thread : threads)
        thread.join();
}

void WorkerPool::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!queue_.empty()) {
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            // Destroys the closure and what it captured before the lock is taken again, since
            // those destructors may themselves call `post`.
            work = nullptr;
            lock.lock();
            continue;
        }
        if (!joining_) {
            ++idle_;
            const bool woken =
                wake_.wait_for(lock, idle_time_, [this] { return !queue_.empty() || joining_; });
            --idle_;
            if (woken)
                continue;
        }
        // Work posted while the last step runs found this thread still counted: it stays on.
        if (thread_ending_) {
            lock.unlock();
            thread_ending_();
            lock.lock();
        }
        if (queue_.empty())
            break;
    }
    // The count and the id change under one hold of the lock, so an id in the list belongs to a
    // thread that has left its loop and joins quickly.
    --running_;
    ended_ids_.push_back(std::this_thread::get_id());
    ended_.notify_all();
}

// The threads that left run(), to be joined outside the lock.
std::vector<std::thread> WorkerPool::take_ended_locked() {
    std::vector<std::thread> ended;
    for (const std::thread::id id : ended_ids_) {
        auto found =
            std::find_if(threads_.begin(), threads_.end(),
                         [id](const std::thread& thread) { return thread.get_id() == id; });
        if (found != threads_.end()) {
            ended.push_back(std::move(*found));
            threads_.erase(found);
        }
    }
    ended_ids_.clear();
    return ended;
}
