#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// A program with a qualifying top-level window.
struct RunningProgram {
    std::string name;        // file description, else the file stem of `path`
    std::string path;        // display path
    bool background = false; // only invisible windows
};

// Programs with a visible window first, then those with only invisible ones; each program once.
// Never fails.
std::vector<RunningProgram> list_running_programs();

// {"background","name","path"}
nlohmann::json running_program_to_json(const RunningProgram& program);
