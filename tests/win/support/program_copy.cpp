/*
 * Builds a separate folder tree for each call and puts the program in it.
 */
#include "support/program_copy.hpp"

#include <windows.h>

namespace fs = std::filesystem;

ProgramCopy copy_program(const std::wstring& stem, const fs::path& exe) {
    static int counter = 0;
    ProgramCopy copy;
    copy.root = fs::temp_directory_path() /
                (stem + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++));
    // Process ids are reused, so a leftover root may exist; copy_file would throw on its old
    // Tessarin.exe.
    fs::remove_all(copy.root);
    copy.folder = copy.root / L"app dir";
    copy.elsewhere = copy.root / L"elsewhere";
    fs::create_directories(copy.folder);
    fs::create_directories(copy.elsewhere);
    fs::copy_file(exe, copy.folder / L"Tessarin.exe");
    return copy;
}
