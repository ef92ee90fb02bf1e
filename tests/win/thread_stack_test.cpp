// A thread's stack below its frames in use given back: the deep pages it wrote leave the working
// set, the frames in use keep their data, and the thread goes on calling as deep as before; on
// the first thread and on threads of the program's own.
#include <cstdint>
#include <thread>

#include <malloc.h>
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include "shell/thread_stack.hpp"

namespace {

constexpr std::size_t DEEP_BYTES = 256 * 1024;
constexpr std::size_t PAGE = 4096;

bool resident(std::uintptr_t address) {
    PSAPI_WORKING_SET_EX_INFORMATION page{};
    page.VirtualAddress = reinterpret_cast<void*>(address);
    if (!QueryWorkingSetEx(GetCurrentProcess(), &page, sizeof page)) {
        ADD_FAILURE() << "QueryWorkingSetEx failed: " << GetLastError();
        return false;
    }
    return page.VirtualAttributes.Valid != 0;
}

// Writes every page of `bytes` of stack below the caller's frame; answers the deepest page.
__attribute__((noinline)) std::uintptr_t write_deep(std::size_t bytes) {
    auto* block = static_cast<volatile char*>(alloca(bytes));
    for (std::size_t offset = 0; offset < bytes; offset += PAGE)
        block[offset] = 1;
    return reinterpret_cast<std::uintptr_t>(block);
}

void releases_and_goes_on() {
    volatile int kept[256];
    for (int n = 0; n < 256; ++n)
        kept[n] = n * 7;
    const std::uintptr_t deep = write_deep(DEEP_BYTES);
    ASSERT_TRUE(resident(deep));
    ASSERT_TRUE(resident(deep + DEEP_BYTES / 2));

    release_unused_stack();
    EXPECT_FALSE(resident(deep));
    EXPECT_FALSE(resident(deep + DEEP_BYTES / 2));
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ(kept[n], n * 7) << "at " << n;

    EXPECT_EQ(write_deep(DEEP_BYTES), deep);
    EXPECT_TRUE(resident(deep));
}

TEST(ThreadStack, TheFirstThreadGivesBackItsDeepPagesAndGoesOn) {
    releases_and_goes_on();
}

TEST(ThreadStack, AThreadOfItsOwnGivesBackItsDeepPagesAndGoesOn) {
    std::thread thread([] { releases_and_goes_on(); });
    thread.join();
}

} // namespace
