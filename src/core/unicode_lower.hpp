#pragma once

#include <string>
#include <string_view>

// The full, locale-independent Unicode lower-case mapping of UTF-8 text: one character may become
// several, and capital sigma becomes final sigma at the end of a word. Ill-formed bytes are
// copied unchanged.
std::string unicode_lower(std::string_view text);
