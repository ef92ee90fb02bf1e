/*
 * Finds a page command by scanning the table for its exact name, and words the answer to unknown
 * names.
 */
#include "core/command_table.hpp"

const CommandEntry* find_command(std::string_view name) {
    for (const CommandEntry& entry : COMMAND_TABLE) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

std::string command_not_found_text(std::string_view name) {
    std::string text = "Command ";
    text.append(name).append(" not found");
    return text;
}
