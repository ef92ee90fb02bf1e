// open_windows and running_programs on a desktop of 50 fixture programs with 4 windows each,
// against one bare EnumWindows pass with one image-path query per process, timed in alternating
// rounds of the same run. The goal is at most 1.3 times the bare pass. running_programs also
// reads one version resource per listed program, so it is shown against the bare pass plus one
// such read per process as well. With every target running, open_windows is also shown against
// a bare pass that makes the same window calls as the scan (style, then for visible windows the
// extended style, owner and title), which shows what the scan's own work adds to them.
#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "support/bench_timing.hpp"
#include "support/fixture_process.hpp"
#include "win/file_description.hpp"
#include "win/open_windows.hpp"
#include "win/running_programs.hpp"
#include "win/unique_handle.hpp"

namespace {

constexpr int program_count = 50;
constexpr int windows_per_program = 4;
constexpr int running_targets = 5;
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

void bare_pass() {
    std::set<DWORD> seen;
    EnumWindows(bare_visit, reinterpret_cast<LPARAM>(&seen));
}

// The bare pass that also asks, of every window of a wanted program, what the scan asks.
struct FactsPass {
    std::set<std::wstring> wanted; // lower-case executable paths
    std::map<DWORD, bool> process_wanted;
};

std::wstring lower(std::wstring text) {
    for (wchar_t& unit : text) {
        unit = static_cast<wchar_t>(std::towlower(unit));
    }
    return text;
}

BOOL CALLBACK facts_visit(HWND hwnd, LPARAM pass_address) {
    auto& pass = *reinterpret_cast<FactsPass*>(pass_address);
    DWORD process_id = 0;
    GetWindowThreadProcessId(hwnd, &process_id);
    auto [process_wanted, first] = pass.process_wanted.try_emplace(process_id, false);
    if (first) {
        const UniqueHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
        if (process) {
            std::vector<wchar_t> buffer(32768);
            DWORD size = 32768;
            if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) {
                process_wanted->second =
                    pass.wanted.contains(lower(std::wstring(buffer.data(), size)));
            }
        }
    }
    if (!process_wanted->second || (GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) == 0) {
        return TRUE;
    }
    GetWindowLongW(hwnd, GWL_EXSTYLE);
    GetWindow(hwnd, GW_OWNER);
    wchar_t title[1024];
    GetWindowTextW(hwnd, title, 1024);
    return TRUE;
}

BOOL CALLBACK collect_process(HWND hwnd, LPARAM seen_address) {
    auto& seen = *reinterpret_cast<std::set<DWORD>*>(seen_address);
    DWORD process_id = 0;
    GetWindowThreadProcessId(hwnd, &process_id);
    seen.insert(process_id);
    return TRUE;
}

// The bare pass, then the version resource of every process's executable.
void bare_pass_with_descriptions() {
    std::set<DWORD> seen;
    EnumWindows(collect_process, reinterpret_cast<LPARAM>(&seen));
    for (const DWORD process_id : seen) {
        const UniqueHandle process(
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
        if (!process) {
            continue;
        }
        std::vector<wchar_t> buffer(32768);
        DWORD size = 32768;
        if (QueryFullProcessImageNameW(process.get(), 0, buffer.data(), &size)) {
            file_description(narrow(std::wstring(buffer.data(), size)));
        }
    }
}

BOOL CALLBACK count_window(HWND, LPARAM count_address) {
    ++*reinterpret_cast<int*>(count_address);
    return TRUE;
}

int desktop_window_count() {
    int count = 0;
    EnumWindows(count_window, reinterpret_cast<LPARAM>(&count));
    return count;
}

void print_row(const char* name, const PairedMedians& medians) {
    std::printf("%s: %.3f ms, bare pass %.3f ms, ratio %.2f (goal: at most 1.30)\n", name,
                medians.work, medians.baseline, medians.work / medians.baseline);
}

} // namespace

int main() {
    TempFolder folder;
    std::vector<std::unique_ptr<FixtureProcess>> fixtures;
    std::vector<std::string> running;
    FactsPass facts;
    std::vector<std::string> idle;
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
        running.push_back(narrow(exe));
        facts.wanted.insert(lower(exe));
        idle.push_back(narrow(folder.copy_fixture(L"idle" + std::to_wstring(i) + L".exe")));
    }
    // The page's usual request: its 50 program shortcuts, of which a few run among other programs.
    std::vector<std::string> mixed(running.begin(), running.begin() + running_targets);
    mixed.insert(mixed.end(), idle.begin() + running_targets, idle.end());

    const int windows = desktop_window_count();
    std::printf("desktop: %d top-level windows, %d fixture programs with %d windows each; %d "
                "rounds, alternating\n",
                windows, program_count, windows_per_program, rounds);

    std::size_t mixed_found = 0;
    const auto few = alternating_medians_ms(
        rounds, [&] { mixed_found = windows_of_targets(mixed).size(); }, bare_pass);
    std::size_t all_found = 0;
    const auto all = alternating_medians_ms(
        rounds, [&] { all_found = windows_of_targets(running).size(); }, bare_pass);
    const auto same_calls = alternating_medians_ms(
        rounds, [&] { all_found = windows_of_targets(running).size(); },
        [&] {
            facts.process_wanted.clear();
            EnumWindows(facts_visit, reinterpret_cast<LPARAM>(&facts));
        });
    std::size_t listed = 0;
    const auto programs = alternating_medians_ms(
        rounds, [&] { listed = list_running_programs().size(); }, bare_pass);
    const auto named = alternating_medians_ms(
        rounds, [&] { listed = list_running_programs().size(); }, bare_pass_with_descriptions);

    char name[160];
    std::snprintf(name, sizeof name, "open_windows, %d targets (%d running), %d windows",
                  program_count, running_targets, windows);
    print_row(name, few);
    std::snprintf(name, sizeof name, "open_windows, %d targets (all running), %d windows",
                  program_count, windows);
    print_row(name, all);
    std::printf("open_windows, %d targets (all running), %d windows: %.3f ms, bare pass with "
                "the same window calls %.3f ms, ratio %.2f\n",
                program_count, windows, same_calls.work, same_calls.baseline,
                same_calls.work / same_calls.baseline);
    std::snprintf(name, sizeof name, "running_programs, %d windows", windows);
    print_row(name, programs);
    std::snprintf(name, sizeof name,
                  "running_programs, %d windows, against the bare pass + one description per "
                  "process",
                  windows);
    print_row(name, named);
    std::printf("answered: %zu and %zu targets, %zu programs\n", mixed_found, all_found, listed);
    const bool complete = mixed_found == static_cast<std::size_t>(running_targets) &&
                          all_found == running.size() && listed >= running.size();
    return complete ? 0 : 1;
}
