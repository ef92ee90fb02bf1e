/*
 * Lets tests name windows by id and report a window as activated without a real switch to it.
 */
#include "support/window_ids.hpp"

#include <cstdint>

#include "core/recent_windows_list.hpp"
#include "win/recent_windows.hpp"

std::string id_of(const FixtureProcess& fixture, std::size_t index) {
    // An index past the fixture's windows makes `at` throw instead of yielding a wrong id.
    return window_id(fixture.process_id,
                     reinterpret_cast<std::uintptr_t>(fixture.windows.at(index)));
}

std::vector<std::string> ids_of(const std::vector<OpenWindow>& list) {
    std::vector<std::string> ids;
    for (const auto& window : list) {
        ids.push_back(window.id);
    }
    return ids;
}

void activated(HWND hwnd) {
    on_foreground_window(nullptr, EVENT_SYSTEM_FOREGROUND, hwnd, OBJID_WINDOW, CHILDID_SELF, 0, 0);
}
