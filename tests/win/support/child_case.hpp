#pragma once

#include <string>
#include <vector>

#include <windows.h>

// One test case of a test program, run in a process of its own.
struct ChildCase {
    int exit_code = -1;
    // The case ran to its end (neither skipped nor absent), as the child's own report says: a
    // filter that matches nothing also exits with 0.
    bool completed = false;
    std::string error_output; // the child's standard error stream
};

// Runs `exe` with `arguments` and a filter that selects the case `test` ("Suite.Case") alone,
// for at most `timeout_ms`.
ChildCase run_child_case(const std::wstring& exe, const std::wstring& test,
                         const std::vector<std::wstring>& arguments, DWORD timeout_ms = 60000);
