#pragma once

#include <cstdint>
#include <string>

// One first-run proposal. Group 0 holds programs, group 1 folders. The name is display text or
// one of "@browser", "@explorer", "@notepad" and "@calculator", which the page translates.
struct Suggestion {
    std::uint64_t group_index = 0;
    std::string name;
    std::string path;
};
