#pragma once

#include <string>

#include <windows.h>

// Points HKEY_CURRENT_USER of this process at a fresh, empty key of the prefix's registry, so a
// test can plant and read values under HKCU without meeting tests that run in parallel. Child
// processes join the same sandbox with `HkcuSandbox::join` and the subkey's name.
class HkcuSandbox {
  public:
    HkcuSandbox();
    HkcuSandbox(const HkcuSandbox&) = delete;
    HkcuSandbox& operator=(const HkcuSandbox&) = delete;
    ~HkcuSandbox();

    // The sandbox's path below the real HKEY_CURRENT_USER.
    const std::wstring& subkey() const { return subkey_; }

    // Redirects this process's HKEY_CURRENT_USER into an existing sandbox; false on failure.
    static bool join(const std::wstring& subkey);

  private:
    std::wstring subkey_;
    HKEY root_ = nullptr;
};

// Takes the right to set and delete values from the key `subkey` of HKEY_CURRENT_USER (made
// when missing); reading stays allowed. A failure ends the test with a fatal assertion.
void deny_value_changes(const wchar_t* subkey);
