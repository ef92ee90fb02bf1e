/*
 * Reduces a path or shortcut to the key under which a program is known. A shortcut is first
 * replaced by the program it points to, then the path has to pass the checks for an absolute .exe
 * path before the key is made from it and the Windows folder. Targets that fail on the way have no
 * key.
 */
#include "win/program_keys.hpp"

#include <vector>

#include <shobjidl.h>
#include <windows.h>

#include "core/program_key_rules.hpp"
#include "core/utf16.hpp"
#include "win/com_apartment.hpp"
#include "win/com_ptr.hpp"
#include "win/environment.hpp"
#include "win/file_system.hpp"

namespace {

// Room for the longest path Windows allows, 32,767 units and a terminator.
constexpr int link_buffer_units = 32768;

} // namespace

// Makes the key without the checks that target_program_key applies, so the caller must pass a
// program path.
std::string canonical_program_key(const std::string& path) {
    return program_key_for(path, environment_variable(L"WINDIR"));
}

std::optional<std::string> target_program_key(const std::string& target) {
    return target_program_key(target, environment_variable(L"WINDIR"));
}

// Takes the Windows folder from the caller, so that many targets can be resolved with one reading
// of the variable.
std::optional<std::string> target_program_key(const std::string& target,
                                              const std::optional<std::string>& windir) {
    std::string path = target;
    if (is_shortcut_path(target)) {
        std::optional<std::string> resolved;
        {
            // Resolution is tried even when entering fails (a thread in a multithreaded apartment).
            const ComApartment apartment;
            // The COM pointers live inside this call, so they are released before the apartment is
            // left at the end of the block.
            resolved = resolve_shortcut_target(target);
        }
        if (!resolved) {
            return std::nullopt;
        }
        path = *std::move(resolved);
    }
    // The folder test catches a directory whose name ends in .exe, such as C:\tools.exe.
    if (!is_absolute_windows_path(path) || !has_exe_extension(path) || is_existing_folder(path)) {
        return std::nullopt;
    }
    return program_key_for(path, windir);
}

std::optional<std::string> resolve_shortcut_target(const std::string& shortcut_path) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.put())))) {
        return std::nullopt;
    }
    // The same shell link object seen through its file interface: Load fills it from the shortcut,
    // and link then answers with the loaded values.
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))) ||
        !file) {
        return std::nullopt;
    }
    const std::wstring wide_path = utf8_to_wide(shortcut_path);
    if (FAILED(file->Load(wide_path.c_str(), STGM_READ))) {
        return std::nullopt;
    }
    // Serves both queries: the arguments first, then, once they are known to be empty, the path.
    std::vector<wchar_t> buffer(link_buffer_units, L'\0');
    if (FAILED(link->GetArguments(buffer.data(), link_buffer_units))) {
        return std::nullopt;
    }
    // A shortcut with arguments starts something other than its program alone.
    if (buffer[0] != L'\0') {
        return std::nullopt;
    }
    if (FAILED(link->GetPath(buffer.data(), link_buffer_units, nullptr, 0))) {
        return std::nullopt;
    }
    return wide_to_string(std::wstring_view(buffer.data(), buffer.size()));
}
