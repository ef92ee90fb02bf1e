#include "shell/thread_stack.hpp"

#include <cstdint>

#include <windows.h>

namespace {

// Left alone below the caller's frame: the frames of the calls made here, with room to spare.
constexpr std::uintptr_t KEPT_BYTES = 16 * 1024;
constexpr std::uintptr_t PAGE_MASK = 4096 - 1;

// The lowest committed page of the calling thread's stack.
std::uintptr_t stack_limit() {
// GCC 12 takes the segment-relative read of the thread's block for an out-of-bounds one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    const auto* block = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
#pragma GCC diagnostic pop
    return reinterpret_cast<std::uintptr_t>(block->StackLimit);
}

} // namespace

__attribute__((noinline)) void release_unused_stack() {
    volatile char here = 0;
    const auto frame = reinterpret_cast<std::uintptr_t>(&here);
    const std::uintptr_t lowest = (stack_limit() + PAGE_MASK) & ~PAGE_MASK;
    if (frame < lowest + 2 * KEPT_BYTES)
        return;
    const std::uintptr_t end = (frame - KEPT_BYTES) & ~PAGE_MASK;
    // The pages stay committed; a failure leaves them as they were.
    (void)VirtualAlloc(reinterpret_cast<void*>(lowest), end - lowest, MEM_RESET, PAGE_READWRITE);
}
