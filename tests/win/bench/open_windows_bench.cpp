// open_windows for 50 targets with 200 fixture windows open, against a bare pass of EnumWindows
// with one image-path query per process, in the same run. The goal is at most 1.3 times the bare
// pass.
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "support/bench_timing.hpp"
#include "support/fixture_process.hpp"
#include "win/open_windows.hpp"
#include "win/unique_handle.hpp"

namespace {

constexpr int program_count = 50;
constexpr int windows_per_program = 4;
constexpr int rounds = 31;

BOOL CALLBACK bare_visit(HWND hwnd, LPARAM seen_address) {
    auto& seen = *reinterpret_cast<std::set<DWORD>*>(seen_address);
    DWORD process_id = 0;
    GetWindowThreadProcessId(hwnd, &process_id);
    if (!seen.insert(process_id).second) {
        return TRUE;
    }
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (process) {
        std::vector<wchar_t> buffer(32768);
        DWORD size = 32768;
        QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size);
    }
    return TRUE;
}

} // namespace

int main() {
    TempFolder folder;
    std::vector<std::unique_ptr<FixtureProcess>> fixtures;
    std::vector<std::string> targets;
    for (int i = 0; i < program_count; ++i) {
        const auto exe = folder.copy_fixture(L"program" + std::to_wstring(i) + L".exe");
        std::vector<std::wstring> arguments;
        for (int w = 0; w < windows_per_program; ++w) {
            arguments.insert(arguments.end(),
                             {L"--window", L"--title=Window " + std::to_wstring(w)});
        }
        fixtures.push_back(start_fixture(exe, arguments));
        if (!fixtures.back()) {
            std::fprintf(stderr, "fixture %d did not start\n", i);
            return 1;
        }
        targets.push_back(narrow(exe));
    }

    std::size_t found = 0;
    const double scan = median_ms(rounds, [&] { found = windows_of_targets(targets).size(); });
    const double bare = median_ms(rounds, [] {
        std::set<DWORD> seen;
        EnumWindows(bare_visit, reinterpret_cast<LPARAM>(&seen));
    });
    std::printf("open_windows, %d targets, %d windows: %.3f ms (median of %d)\n", program_count,
                program_count * windows_per_program, scan, rounds);
    std::printf("bare EnumWindows + one image path per process: %.3f ms\n", bare);
    std::printf("ratio: %.2f (goal: at most 1.30); targets answered: %zu\n", scan / bare, found);
    return found == targets.size() ? 0 : 1;
}
