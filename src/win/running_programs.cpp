/*
 * Lists running programs by doing one window scan and flattening its two maps into a single
 * vector. The background map first loses the programs that are also visible, then a cursor walks
 * the visible entries before the background ones.
 */
#include "win/running_programs.hpp"

#include <optional>

#include "core/program_key_rules.hpp"
#include "win/file_description.hpp"
#include "win/window_scan.hpp"

namespace {

// Walks the visible programs, then the background ones.
struct RunningProgramCursor {
    // The cursor holds references and iterators, so both maps must outlive it and stay unchanged
    // while it walks.
    const ProgramPaths& visible;
    const ProgramPaths& background;
    ProgramPaths::const_iterator next_visible = visible.begin();
    ProgramPaths::const_iterator next_background = background.begin();
};

void drop_visible_from_background(ProgramPaths& background, const ProgramPaths& visible) {
    std::erase_if(background,
                  [&visible](const auto& entry) { return visible.contains(entry.first); });
}

std::optional<RunningProgram> next_running_program(RunningProgramCursor& cursor) {
    bool from_background = false;
    const ProgramPaths::value_type* entry = nullptr;
    if (cursor.next_visible != cursor.visible.end()) {
        entry = &*cursor.next_visible++;
    } else if (cursor.next_background != cursor.background.end()) {
        entry = &*cursor.next_background++;
        from_background = true;
    } else {
        return std::nullopt;
    }
    const std::string& path = entry->second;
    std::string name = file_description(path).value_or(file_stem(path));
    return RunningProgram{std::move(name), path, from_background};
}

} // namespace

std::vector<RunningProgram> list_running_programs() {
    WindowScan scan;
    // Engaging this optional makes the scan collect every visible program it accepts; left empty,
    // the scan would only match windows against keys already in `windows_by_key`.
    scan.visible_programs.emplace();
    scan_top_level_windows(scan);
    const ProgramPaths visible = *std::move(scan.visible_programs);
    // Must come before the cursor is made, since erasing could invalidate its starting iterator.
    drop_visible_from_background(scan.background_programs, visible);
    RunningProgramCursor cursor{visible, scan.background_programs};
    std::vector<RunningProgram> programs;
    while (auto program = next_running_program(cursor)) {
        programs.push_back(*std::move(program));
    }
    return programs;
}

nlohmann::json running_program_to_json(const RunningProgram& program) {
    return {{"name", program.name}, {"path", program.path}, {"background", program.background}};
}
