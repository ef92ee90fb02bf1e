/*
 * Redirects HKEY_CURRENT_USER of the current process to a private key and undoes that on
 * destruction. The constructor makes the key below the real HKEY_CURRENT_USER before it overrides
 * it; join, called in another process, opens the same path there and applies the same override.
 */
#include "support/hkcu_sandbox.hpp"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include <sddl.h>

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
    // Going on without the redirection would let tests write to the user's real registry.
    if (root_ == nullptr || RegOverridePredefKey(HKEY_CURRENT_USER, root_) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot redirect HKEY_CURRENT_USER\n");
        std::abort();
    }
}

HkcuSandbox::~HkcuSandbox() {
    // The override has to go first: subkey_ is a path below the real HKEY_CURRENT_USER, and the
    // delete would not find it under the sandbox.
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    RegCloseKey(root_);
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str());
}

bool HkcuSandbox::join(const std::wstring& subkey) {
    // Opens without creating, so a wrong name fails instead of yielding a new, empty sandbox.
    HKEY key = open_sandbox(subkey, false);
    if (key == nullptr)
        return false;
    const bool joined = RegOverridePredefKey(HKEY_CURRENT_USER, key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return joined;
}

void deny_value_changes(const wchar_t* subkey) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Everyone is refused KEY_SET_VALUE and allowed the rest.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(D;;0x2;;;WD)(A;;KA;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
    // Rights are checked when a key is opened, so the refusal applies to later opens.
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
    LocalFree(descriptor);
    RegCloseKey(key);
}
