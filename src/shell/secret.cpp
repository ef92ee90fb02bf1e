#include "shell/secret.hpp"

#include <array>
#include <cstdint>

#include <windows.h>

#include <bcrypt.h>

Result<std::string> random_secret() {
    std::array<std::uint8_t, 32> bytes{};
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes.data(), bytes.size(), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0)
        return Error{"BCryptGenRandom failed with status " +
                     std::to_string(static_cast<unsigned long>(status))};
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t value : bytes) {
        text += DIGITS[value >> 4];
        text += DIGITS[value & 15];
    }
    return text;
}
