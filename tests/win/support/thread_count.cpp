/*
 * Walks a snapshot of the whole system's threads and counts those whose owner is this process,
 * since the snapshot itself is not limited to one process.
 */
#include "support/thread_count.hpp"

#include <windows.h>

#include <tlhelp32.h>

#include "win/unique_handle.hpp"

std::size_t own_thread_count() {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return 0;
    std::size_t count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless this size is set.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.get(), &entry); more;
         more = Thread32Next(snapshot.get(), &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
        entry.dwSize = sizeof entry;
    }
    return count;
}
