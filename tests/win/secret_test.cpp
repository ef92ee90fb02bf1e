/*
 * Draws 64 secrets from random_secret and checks the length and alphabet of each, then that none
 * repeats and all hex digits turn up.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "shell/secret.hpp"

namespace {

TEST(RandomSecret, IsSixtyFourLowerCaseHexDigitsAndNewEachTime) {
    std::set<std::string> seen;
    std::set<char> digits;
    for (int n = 0; n < 64; ++n) {
        const auto secret = random_secret();
        ASSERT_TRUE(secret.ok()) << secret.error();
        const std::string& text = secret.value();
        ASSERT_EQ(text.size(), 64u) << text;
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
        digits.insert(text.begin(), text.end());
        seen.insert(text);
    }
    // A set drops duplicates, so 64 entries mean 64 different secrets.
    EXPECT_EQ(seen.size(), 64u);
    // 4,096 digits from a uniform source use all sixteen.
    EXPECT_EQ(digits.size(), 16u);
}

} // namespace
