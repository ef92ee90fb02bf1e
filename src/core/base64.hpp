#pragma once

#include <cstdint>
#include <span>
#include <string>

// Standard Base64 (A-Z, a-z, 0-9, "+", "/"), "=" completing the last group, no line breaks.
std::string base64_encode(std::span<const std::uint8_t> bytes);

// The same text appended to `out`, which grows once.
void base64_append(std::string& out, std::span<const std::uint8_t> bytes);
