/*
 * Checks that a shell result above 32 means success and gives no error, while 32 and below,
 * including zero and negatives, gives "@openError: " followed by the number.
 */
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/shell_result.hpp"

TEST(ShellOpenError, AboveThirtyTwoIsSuccess) {
    const struct {
        std::intptr_t result;
        std::optional<std::string> error;
    } cases[] = {
        {33, std::nullopt},   {42, std::nullopt},   {32, "@openError: 32"}, {31, "@openError: 31"},
        {2, "@openError: 2"}, {0, "@openError: 0"}, {-1, "@openError: -1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_open_error(c.result), c.error) << c.result;
    }
}
