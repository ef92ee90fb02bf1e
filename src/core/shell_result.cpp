/*
 * Turns a shell launch result into an optional error text; 32 still fails.
 */
#include "core/shell_result.hpp"

std::optional<std::string> shell_open_error(std::intptr_t result) {
    if (result > 32)
        return std::nullopt;
    return "@openError: " + std::to_string(result);
}
