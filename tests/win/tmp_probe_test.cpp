/*
 * Runs the executable without arguments and expects exit code 0; one still running after ten
 * seconds yields STILL_ACTIVE (259), so the expectation fails.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "support/paths.hpp"
TEST(Probe, ExeRuns) {
  std::wstring exe = test_paths::tessarin_exe();
  STARTUPINFOW si{}; si.cb = sizeof si; PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << GetLastError();
  WaitForSingleObject(pi.hProcess, 10000); DWORD code=99; GetExitCodeProcess(pi.hProcess,&code);
  EXPECT_EQ(code, 0u); CloseHandle(pi.hThread); CloseHandle(pi.hProcess);
}
