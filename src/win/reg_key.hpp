#pragma once

#include <windows.h>

// An open registry key, closed when its owner goes.
class RegKey {
  public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }

    HKEY get() const { return key_; }
    // The slot for RegOpenKeyExW and its kin; only for a key that is not open yet.
    HKEY* put() { return &key_; }

  private:
    HKEY key_ = nullptr;
};
