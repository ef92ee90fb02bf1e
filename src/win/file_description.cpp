/*
 * Reads the FileDescription string from a file's version resource. The whole resource is loaded
 * into memory, its first translation entry names the language block to look in, and the text found
 * there is converted to UTF-8 and trimmed. A failed step, or a text that is blank after trimming,
 * gives none.
 */
#include "win/file_description.hpp"

#include <cstdio>
#include <vector>

#include <windows.h>

#include "core/utf16.hpp"
#include "core/utf8.hpp"

namespace {

// 4 MiB; a resource that reports more is refused before memory is allocated for it.
constexpr DWORD max_version_info_bytes = 0x400000;

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Trims Unicode White_Space at both ends.
std::string trim(const std::string& text) {
    // Begin is set once, at the first character that is not blank, and end moves past each later
    // one: " a b " gives 1 and 4, so "a b" stays with its inner space. Bytes that decode to no
    // character count as text.
    std::size_t begin = 0;
    std::size_t end = 0;
    bool seen_text = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Character character = decode_utf8(text, pos);
        const bool blank = character.code && is_white_space(*character.code);
        if (!blank) {
            if (!seen_text) {
                begin = pos;
                seen_text = true;
            }
            end = pos + character.length;
        }
        pos += character.length;
    }
    return seen_text ? text.substr(begin, end - begin) : std::string();
}

} // namespace

std::optional<std::string> file_description(const std::string& path) {
    const std::wstring wide_path = utf8_to_wide(path);
    const DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), nullptr);
    if (size < 1 || size > max_version_info_bytes) {
        return std::nullopt;
    }
    std::vector<unsigned char> info(size, 0);
    if (!GetFileVersionInfoW(wide_path.c_str(), 0, size, info.data())) {
        return std::nullopt;
    }
    // VerQueryValueW hands out pointers into info, so info must outlive both this and the
    // description below.
    void* translation = nullptr;
    UINT translation_bytes = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation,
                        &translation_bytes) ||
        translation == nullptr || translation_bytes < 4) {
        return std::nullopt;
    }
    // An entry is two 16-bit words, language then code page: 0x0409 and 0x04b0 make the block name
    // "040904b0".
    const auto* pair = static_cast<const WORD*>(translation);
    wchar_t query[64];
    std::swprintf(query, std::size(query), L"\\StringFileInfo\\%04x%04x\\FileDescription",
                  static_cast<unsigned>(pair[0]), static_cast<unsigned>(pair[1]));
    void* description = nullptr;
    UINT description_units = 0;
    // The length counts the terminator, so fewer than two units means no text.
    if (!VerQueryValueW(info.data(), query, &description, &description_units) ||
        description == nullptr || description_units < 2) {
        return std::nullopt;
    }
    const std::string text = trim(wide_to_string(
        std::wstring_view(static_cast<const wchar_t*>(description), description_units)));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}
