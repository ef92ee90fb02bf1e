#pragma once

#include <string>

// Saves a shortcut at `file` to `target` (with `arguments`) made with the shell's link object; a
// failure ends the test with a fatal assertion.
void make_shortcut(const std::wstring& file, const std::wstring& target,
                   const std::wstring& arguments = L"");
