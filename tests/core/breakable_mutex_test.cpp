/*
 * Covers when a BreakableMutex becomes unusable: an exception that leaves the scope of a guard
 * breaks it, while one already in flight when the lock is taken does not.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "core/breakable_mutex.hpp"

namespace {

TEST(BreakableMutex, HoldsItsValueAcrossLocks) {
    BreakableMutex<int> guarded(4);
    {
        // The inner scope releases the guard before the next lock.
        auto guard = guarded.lock();
        ASSERT_TRUE(guard.usable());
        *guard += 1;
    }
    EXPECT_EQ(*guarded.lock(), 5);
}

TEST(BreakableMutex, HolderLeavingByExceptionBreaksItForGood) {
    BreakableMutex<int> guarded(0);
    EXPECT_THROW(
        {
            auto guard = guarded.lock();
            *guard = 1;
            throw std::runtime_error("holder failed");
        },
        std::runtime_error);
    EXPECT_FALSE(guarded.lock().usable());
    // Asking again shows that a lock on a broken mutex does not repair it.
    EXPECT_FALSE(guarded.lock().usable());
}

TEST(BreakableMutex, LockTakenDuringUnwindingOfAnotherExceptionStaysUsable) {
    BreakableMutex<int> guarded(0);
    struct LocksWhileUnwinding {
        BreakableMutex<int>& target;
        // Runs during unwinding, so the guard is both taken and released with an exception in
        // flight.
        ~LocksWhileUnwinding() {
            auto guard = target.lock();
            *guard = 7;
        }
    };
    try {
        LocksWhileUnwinding locker{guarded};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    auto guard = guarded.lock();
    EXPECT_TRUE(guard.usable());
    EXPECT_EQ(*guard, 7);
}

} // namespace
