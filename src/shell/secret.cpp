// rand_s is the runtime's cryptographically secure generator (the system's RtlGenRandom); it
// spares the process the cryptography library that BCryptGenRandom loads (under Wine, GnuTLS
// with its dependencies). Declared only when asked for before the first runtime header.
#define _CRT_RAND_S
#include <cstdlib>

#include "shell/secret.hpp"

#include <array>

Result<std::string> random_secret() {
    std::array<unsigned int, 8> words{};
    for (unsigned int& word : words) {
        if (const errno_t error = rand_s(&word); error != 0)
            return Error{"rand_s failed with error " + std::to_string(error)};
    }
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (unsigned int word : words) {
        for (int shift = 28; shift >= 0; shift -= 4)
            text += DIGITS[(word >> shift) & 15];
    }
    return text;
}
