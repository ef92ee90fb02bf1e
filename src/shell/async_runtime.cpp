/*
 * Runs short tasks on one pool and blocking jobs on another, so a slow job never holds a worker. A
 * blocking job passes through both: its work runs on the blocking pool, which then posts the
 * continuation to the workers with a failure text, empty after success. The pools, the job counter
 * and the stop flag are shared by the jobs, so they must outlive them.
 */
#include "shell/async_runtime.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <stdexcept>

#include "core/broken_invariant.hpp"
#include "core/json_writer.hpp"
#include "core/worker_pool.hpp"
#include "shell/thread_stack.hpp"

namespace {

constexpr std::size_t WORKER_THREADS = 2;
constexpr std::size_t BLOCKING_THREADS = 8;
// Threads end after this long without work: at rest the host keeps none of them (each costs a
// stack of about a megabyte under Wine), and a burst of calls still finds them running.
constexpr auto IDLE_THREAD_TIME = std::chrono::seconds(3);

std::string fault_message(const std::exception_ptr& fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        // An exception not derived from std::exception carries no readable text; the empty result
        // makes faulted_text stop after "faulted", as in "task 7 faulted".
        return {};
    }
}

std::string faulted_text(std::uint64_t job, const std::string& message) {
    std::string text = "task " + std::to_string(job) + " faulted";
    if (!message.empty()) {
        text += " with message ";
        write_json_string(text, message);
    }
    return text;
}

} // namespace

struct AsyncRuntime::Pools {
    WorkerPool workers{WORKER_THREADS, IDLE_THREAD_TIME, release_unused_stack};
    WorkerPool blocking{BLOCKING_THREADS, IDLE_THREAD_TIME, release_unused_stack};
    std::atomic<std::uint64_t> next_job{1};
    std::atomic<bool> stopping{false};
};

AsyncRuntime::AsyncRuntime() : pools_(std::make_unique<Pools>()) {}

AsyncRuntime::~AsyncRuntime() {
    // Set before the joins, so that blocking jobs that start from here on skip their work.
    pools_->stopping = true;
    // Joined before the workers, because blocking jobs post their continuations there as they
    // finish.
    pools_->blocking.join();
    pools_->workers.join();
}

void AsyncRuntime::spawn(std::function<void()> task) {
    pools_->workers.post([task = std::move(task)] {
        try {
            task();
        } catch (...) {
            broken_invariant("task: " + current_exception_text());
        }
    });
}

void AsyncRuntime::run_blocking_job(std::function<void()> work,
                                    std::function<void(std::string)> done) {
    // Taken at submission, so numbers follow the order of calls, not of execution; the atomic
    // increment keeps them distinct across calling threads.
    const std::uint64_t job = pools_->next_job++;
    Pools& pools = *pools_;
    // Without mutable the captures would be const, and moving `done` onward would copy it.
    pools.blocking.post([&pools, job, work = std::move(work), done = std::move(done)]() mutable {
        std::string failure;
        if (pools.stopping) {
            failure = "task " + std::to_string(job) + " was cancelled";
        } else {
            try {
                work();
            } catch (...) {
                failure = faulted_text(job, fault_message(std::current_exception()));
            }
        }
        pools.workers.post([done = std::move(done), failure = std::move(failure)] {
            try {
                done(failure);
            } catch (...) {
                broken_invariant("task continuation: " + current_exception_text());
            }
        });
    });
}
