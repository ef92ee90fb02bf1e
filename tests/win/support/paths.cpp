/*
 * Joins compile-time folder macros with fixed subfolders and file names, without checking that the
 * resulting path exists.
 */
#include "support/paths.hpp"

namespace test_paths {

std::wstring build_dir() {
    return TESSARIN_BUILD_DIR;
}

std::wstring tessarin_exe() {
    return build_dir() + L"\\src\\app\\Tessarin.exe";
}

std::wstring fixture_exe(const std::wstring& name) {
    return build_dir() + L"\\fixtures\\" + name + L".exe";
}

std::wstring page_dist_dir() {
    return TESSARIN_PAGE_DIST;
}

} // namespace test_paths
