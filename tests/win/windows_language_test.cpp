/*
 * Compares the reported language name with the one Windows derives from the user's interface
 * language, then checks that the answer wraps the same name as a JSON string.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "app/windows_language.hpp"

namespace {

TEST(WindowsLanguage, AnswersTheUserInterfaceLocaleName) {
    // Wine reports the prefix's user interface language (en-US in the test prefix).
    const auto name = windows_language_name();
    ASSERT_TRUE(name.has_value());
    wchar_t expected[LOCALE_NAME_MAX_LENGTH] = {};
    // The returned length includes the terminating NUL, so more than 1 means the name is not
    // empty.
    ASSERT_GT(LCIDToLocaleName(GetUserDefaultUILanguage(), expected, LOCALE_NAME_MAX_LENGTH, 0), 1);
    EXPECT_EQ(std::wstring(name->begin(), name->end()), std::wstring(expected));
    const auto dash = name->find('-');
    ASSERT_NE(dash, std::string::npos) << *name;
    EXPECT_GE(dash, 2u);

    const Answer answer = windows_language();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(nlohmann::json::parse(answer.text), *name);
}

} // namespace
