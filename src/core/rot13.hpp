#pragma once

#include <string>
#include <string_view>

// Rotates every ASCII letter 13 places within its case; every other byte, those of non-ASCII
// characters included, is copied unchanged.
std::string rot13(std::string_view text);
