#include "support/hkcu_sandbox.hpp"

#include <cstdio>
#include <cstdlib>

namespace {

HKEY open_sandbox(const std::wstring& subkey, bool create) {
    HKEY key = nullptr;
    const LSTATUS status =
        create ? RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr)
               : RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_ALL_ACCESS, &key);
    return status == ERROR_SUCCESS ? key : nullptr;
}

} // namespace

HkcuSandbox::HkcuSandbox()
    : subkey_(L"Software\\TessarinTests\\hkcu-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64())) {
    root_ = open_sandbox(subkey_, true);
    if (root_ == nullptr || RegOverridePredefKey(HKEY_CURRENT_USER, root_) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot redirect HKEY_CURRENT_USER\n");
        std::abort();
    }
}

HkcuSandbox::~HkcuSandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
}

bool HkcuSandbox::join(const std::wstring& subkey) {
    HKEY key = open_sandbox(subkey, false);
    if (key == nullptr)
        return false;
    const bool joined = RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return joined;
}
