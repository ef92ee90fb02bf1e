#pragma once

#include <filesystem>
#include <string>

// A test's own copy of a program, as "app dir\Tessarin.exe", and a folder "elsewhere" to start
// it from, both below a fresh root in the temporary folder. The test removes `root` at the end.
struct ProgramCopy {
    std::filesystem::path root;
    std::filesystem::path folder;
    std::filesystem::path elsewhere;
};

// The root is named `stem`, this process's id and a count of the copies made so far.
ProgramCopy copy_program(const std::wstring& stem, const std::filesystem::path& exe);
