/*
 * Tests the worker pool from outside: each test posts work and then looks at how many threads the
 * process has, which threads ran the work, or how much of it finished. Gate supplies work that
 * blocks on a condition variable, so a test can pin a known number of threads, measure, and
 * release them together. Waits for a count or a condition give up after ten seconds, so a missing
 * thread fails the test there. Thread counts are compared with a value read in the same test.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/worker_pool.hpp"

namespace {

using namespace std::chrono_literals;

// The threads of this process, as the system counts them.
std::size_t process_threads() {
    // Linux lists one directory here per live thread, and the iterator skips the dot entries, so
    // the distance is the thread count.
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        // Checked after the condition, so the condition is tried at least once and the deadline
        // alone never hides a success.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Work that holds its thread until released, counting how many run at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    int done = 0;
    bool open = false;

    std::function<void()> work() {
        return [this] {
            std::unique_lock lock(mutex);
            // Counted before the maximum is taken, under the mutex: with three running, a fourth
            // arrival makes both numbers 4.
            most = std::max(most, ++running);
            changed.notify_all();
            // Waiting gives up the mutex, which lets further work enter. Work that starts after
            // release() finds the gate open and passes straight through.
            changed.wait(lock, [this] { return open; });
            --running;
            ++done;
            changed.notify_all();
        };
    }
    bool wait_running(int count) {
        std::unique_lock lock(mutex);
        // Asks for the exact count, so it belongs before release(): until then running can only
        // grow.
        return changed.wait_for(lock, 10s, [&] { return running == count; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(WorkerPool, HoldsNoThreadBeforeWorkAndNoneOnceIdleTimeHasPassed) {
    const std::size_t before = process_threads();
    WorkerPool pool(3, 50ms);
    EXPECT_EQ(process_threads(), before);

    Gate gate;
    for (int n = 0; n < 3; ++n)
        pool.post(gate.work());
    ASSERT_TRUE(gate.wait_running(3));
    EXPECT_EQ(process_threads(), before + 3);
    gate.release();
    EXPECT_TRUE(eventually([&] { return process_threads() == before; }));
}

TEST(WorkerPool, RunsAtMostItsThreadsAtOnceAndEveryPostedWork) {
    WorkerPool pool(4, 1s);
    Gate gate;
    for (int n = 0; n < 10; ++n)
        pool.post(gate.work());
    // Four of the ten are held here and six are queued; a fifth running beside them would lift
    // most to 5.
    ASSERT_TRUE(gate.wait_running(4));
    gate.release();
    pool.join();
    EXPECT_EQ(gate.most, 4);
    EXPECT_EQ(gate.done, 10);
}

TEST(WorkerPool, AnIdleThreadTakesTheNextWorkInsteadOfANewOne) {
    WorkerPool pool(4, 5s);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> done = 0;
    for (int n = 0; n < 5; ++n) {
        pool.post([&] {
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
            ++done;
        });
        // Waiting for each work before posting the next means one thread is enough for all five.
        ASSERT_TRUE(eventually([&] { return done == n + 1; }));
        // The thread has gone back to waiting once it no longer holds the lock.
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(seen.size(), 1u);
}

TEST(WorkerPool, JoinRunsWorkThatQueuedWorkPostsMeanwhile) {
    std::atomic<int> done = 0;
    WorkerPool pool(1, 1s);
    Gate gate;
    pool.post(gate.work());
    ASSERT_TRUE(gate.wait_running(1));
    // The only thread is held at the gate, so this stays queued until the release, and its own
    // post may come while join() is already waiting.
    pool.post([&] {
        ++done;
        pool.post([&] { ++done; });
    });
    gate.release();
    pool.join();
    EXPECT_EQ(done, 2);
}

TEST(WorkerPool, StartsThreadsAgainAfterTheyEnded) {
    WorkerPool pool(2, 20ms);
    const std::size_t before = process_threads();
    for (int round = 0; round < 3; ++round) {
        Gate gate;
        pool.post(gate.work());
        pool.post(gate.work());
        ASSERT_TRUE(gate.wait_running(2)) << "round " << round;
        gate.release();
        ASSERT_TRUE(eventually([&] { return process_threads() == before; })) << "round " << round;
    }
}

// The last step runs on each thread as it ends, after its work; work posted meanwhile, when no
// other thread may start, is still done by that thread, which then ends again.
TEST(WorkerPool, ThreadsRunTheirLastStepAsTheyEndAndStillDoWorkPostedMeanwhile) {
    std::mutex mutex;
    std::vector<std::thread::id> ending;
    std::vector<std::thread::id> working;
    // The pool takes its last step in the constructor, before its own address can be captured, so
    // the step reaches it through this pointer, set before the first post.
    WorkerPool* self = nullptr;
    WorkerPool pool(1, 20ms, [&] {
        std::lock_guard lock(mutex);
        ending.push_back(std::this_thread::get_id());
        // Without this condition each ending would post more work and the thread would not come to
        // rest.
        if (ending.size() == 1)
            self->post([&] {
                std::lock_guard inner(mutex);
                working.push_back(std::this_thread::get_id());
            });
    });
    self = &pool;
    pool.post([&] {
        std::lock_guard lock(mutex);
        working.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return ending.size() == 2;
    }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(working.size(), 2u);
    EXPECT_EQ(working[0], working[1]);
    EXPECT_EQ(ending[0], working[0]);
    EXPECT_EQ(ending[1], working[0]);
}

} // namespace
