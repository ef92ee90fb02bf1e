#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// The outcome of one blocking job: its value, or the run time's text for the failed job (it
// names the job's number and says that it faulted, with the fault's message when there is one,
// or that it was cancelled).
template <class T>
struct JobOutcome {
    std::optional<T> value;
    std::string failure;
};

// Workers for short tasks and a pool for blocking jobs. Callable from any thread. Jobs still
// queued when the run time shuts down are cancelled: their continuation gets the cancel text.
class AsyncRuntime {
  public:
    AsyncRuntime();
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // Runs `task` on a worker. An exception leaving the task is dropped.
    void spawn(std::function<void()> task);

    // Runs `job` on the blocking pool, then `then` with its outcome on a worker. The calling
    // worker is not blocked meanwhile.
    template <class T>
    void spawn_blocking(std::function<T()> job, std::function<void(JobOutcome<T>)> then) {
        auto result = std::make_shared<std::optional<T>>();
        run_blocking_job([job = std::move(job), result] { result->emplace(job()); },
                         [then = std::move(then), result](std::string failure) mutable {
                             then(JobOutcome<T>{std::move(*result), std::move(failure)});
                         });
    }

  private:
    // `work` runs on the pool; `done` runs on a worker with an empty text after success, or
    // the failed-job text.
    void run_blocking_job(std::function<void()> work, std::function<void(std::string)> done);

    struct Pools;
    std::unique_ptr<Pools> pools_;
};
