#pragma once

#include <string>

// Windows paths of the build's own outputs, as the test programs see them under Wine.
namespace test_paths {

std::wstring build_dir();
std::wstring tessarin_exe();
std::wstring fixture_exe(const std::wstring& name);

} // namespace test_paths
