#pragma once

#include <string>

// Windows paths of the build's own outputs, as the test programs see them under Wine.
namespace test_paths {

std::wstring build_dir();
std::wstring tessarin_exe();
std::wstring fixture_exe(const std::wstring& name);
std::wstring page_dist_dir(); // the page build that the executable embeds

} // namespace test_paths
