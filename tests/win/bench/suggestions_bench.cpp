// collect_suggestions with 2,000 usage values and 500 recent-items shortcuts planted in the
// prefix. Everything planted is removed at the end.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shobjidl.h>

#include "core/rot13.hpp"
#include "core/utf16.hpp"
#include "support/bench_timing.hpp"
#include "support/usage_records.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/known_folder.hpp"
#include "win/suggestions.hpp"

namespace {

namespace fs = std::filesystem;

// Fills the user's usage key and recent-items folder with generated records, then times repeated
// calls of collect_suggestions over them and prints the median and the fastest. All planting is
// done before the first timed call, so registry and file writes stay out of the figures. The
// shortcuts need COM, which main starts first. There is no baseline or goal.
constexpr int usage_values = 2000;
constexpr int shortcut_count = 500;
constexpr int rounds = 7;

// The value's name is the path in ROT13, which changes letters only: program4.exe is stored as
// cebtenz4.rkr.
void plant_usage(const std::string& path, std::uint32_t runs, std::int64_t last_run) {
    const std::vector<std::uint8_t> data = usage_data(runs, last_run);
    RegSetKeyValueW(HKEY_CURRENT_USER, USAGE_KEY, utf8_to_wide(rot13(path)).c_str(), REG_BINARY,
                    data.data(), static_cast<DWORD>(data.size()));
}

// Each step needs the one before it, so the chain stops at the first failure. The link is written
// through the IPersistFile of the same object that holds the target.
bool write_shortcut(const fs::path& link, const fs::path& target) {
    ComPtr<IShellLinkW> shell_link;
    ComPtr<IPersistFile> file;
    return SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(shell_link.put()))) &&
           SUCCEEDED(shell_link->SetPath(target.c_str())) &&
           SUCCEEDED(shell_link->QueryInterface(IID_PPV_ARGS(file.put()))) &&
           SUCCEEDED(file->Save(link.c_str(), TRUE));
}

} // namespace

int main() {
    const ComApartment apartment;
    const auto recent_text = known_folder_path(FOLDERID_Recent);
    if (!recent_text) {
        std::fprintf(stderr, "no recent-items folder\n");
        return 1;
    }
    const fs::path recent = utf8_to_wide(*recent_text);
    const fs::path base = L"C:\\TessarinSuggestBench";
    fs::create_directories(recent);
    fs::create_directories(base / "p");

    const std::int64_t now = filetime_now();
    // One hour in FILETIME units of 100 ns: 3,600 s times 10,000,000.
    const std::int64_t hour = 36000000000;
    for (int i = 0; i < usage_values; ++i) {
        const fs::path program = base / "p" / ("program" + std::to_string(i) + ".exe");
        // Only every fourth program gets a file, an empty one, so 500 of the 2,000 values name a
        // program that exists.
        if (i % 4 == 0)
            CloseHandle(
                CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        // Runs go from 2 to 51 and ages from 0 to 99 hours; i = 120 gives 22 runs, last 20 hours
        // ago.
        plant_usage(wide_to_string(program.wstring()), 2 + i % 50, now - (i % 100) * hour);
    }
    for (int i = 0; i < shortcut_count; ++i) {
        // Two shortcuts share each folder: bench0 and bench250 both point at folder0.
        const fs::path target = base / ("folder" + std::to_string(i % 250));
        fs::create_directories(target);
        write_shortcut(recent / ("bench" + std::to_string(i) + ".lnk"), target);
    }

    std::vector<double> times;
    std::size_t proposals = 0;
    for (int i = 0; i < rounds; ++i) {
        const double start = now_ms();
        proposals = collect_suggestions().size();
        times.push_back(now_ms() - start);
    }
    // Once sorted, index 3 of the 7 times is the median and the front is the minimum.
    std::sort(times.begin(), times.end());

    RegDeleteTreeW(HKEY_CURRENT_USER, USAGE_KEY);
    for (int i = 0; i < shortcut_count; ++i)
        DeleteFileW((recent / ("bench" + std::to_string(i) + ".lnk")).c_str());
    fs::remove_all(base);

    std::printf("collect_suggestions with %d usage values and %d shortcuts: median %.1f ms, "
                "min %.1f ms (%zu proposals)\n",
                usage_values, shortcut_count, times[times.size() / 2], times.front(), proposals);
    return 0;
}
