/*
 * Fills a shell link object in memory, then writes it to disk through the IPersistFile interface
 * of the same object.
 */
#include "support/shortcut_file.hpp"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"

void make_shortcut(const std::wstring& file, const std::wstring& target,
                   const std::wstring& arguments) {
    // Declared before the COM pointers, so it is destroyed only after they have let go of their
    // objects.
    const ComApartment apartment;
    ComPtr<IShellLinkW> link;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IShellLinkW, reinterpret_cast<void**>(link.put()))));
    ASSERT_TRUE(SUCCEEDED(link->SetPath(target.c_str())));
    if (!arguments.empty()) {
        ASSERT_TRUE(SUCCEEDED(link->SetArguments(arguments.c_str())));
    }
    ComPtr<IPersistFile> persist;
    ASSERT_TRUE(
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(persist.put()))));
    ASSERT_TRUE(SUCCEEDED(persist->Save(file.c_str(), TRUE)));
}
