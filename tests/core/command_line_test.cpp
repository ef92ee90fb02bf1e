/*
 * Checks how a Windows command line is cut into arguments and how two switches are then found
 * among them. Both tests walk a table of lines. The first compares the output of
 * split_command_line directly; the second passes that output to both switch checks, so a splitting
 * error shows there as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.hpp"

namespace {

using Args = std::vector<std::u16string>;

// The view points into a string literal, which lives as long as the program, so a row can be
// copied or kept without owning its text.
struct SplitCase {
    std::u16string_view line;
    Args arguments;
};

// Trailing blanks add no argument, but an empty pair of quotes does: `a ""` gives two arguments,
// the second empty.
TEST(CommandLineSplit, FollowsTheWindowsRules) {
    const SplitCase cases[] = {
        {u"", {}},
        {u"app.exe", {u"app.exe"}},
        {u"app.exe  --background\t x", {u"app.exe", u"--background", u"x"}},
        {u"app.exe   ", {u"app.exe"}},
        {u"\"C:\\Program Files\\T\\Tessarin.exe\" --background",
         {u"C:\\Program Files\\T\\Tessarin.exe", u"--background"}},
        // The program path has no escapes: a backslash before a quote is a backslash.
        {u"\"C:\\dir\\\"x y", {u"C:\\dir\\x", u"y"}},
        {u"C:\\a\" b\"c d", {u"C:\\a bc", u"d"}},
        {u"a \"b c\" d", {u"a", u"b c", u"d"}},
        {u"a \"\" b", {u"a", u"", u"b"}},
        {u"a \"\"", {u"a", u""}},
        {u"a \"unterminated arg", {u"a", u"unterminated arg"}},
        {u"a \\\\\\\"b", {u"a", u"\\\"b"}},     // 3 backslashes + quote: 1 + literal quote
        {u"a \\\\\"b c\"", {u"a", u"\\b c"}},   // 2 backslashes + quote: 1 and the quote groups
        {u"a b\\c\\\\d", {u"a", u"b\\c\\\\d"}}, // backslashes not before a quote are literal
        {u"a \"x\"\"y\"", {u"a", u"x\"y"}},     // two quotes inside quotes: one literal quote
        {u"a \"--background\"", {u"a", u"--background"}},
        {u"a --back\"\"ground", {u"a", u"--background"}},
        {u"a \x0416\x043E", {u"a", u"\x0416\x043E"}},
    };
    for (const SplitCase& c : cases) {
        // Narrowing UTF-16 units to char loses the Cyrillic letters, which affects the failure
        // message and not the comparison.
        EXPECT_EQ(split_command_line(c.line), c.arguments)
            << std::string(c.line.begin(), c.line.end());
    }
}

// The comparison runs after splitting: `"--background"` matches because its quotes are gone, while
// `" --background"` keeps its inner space and does not.
TEST(Switches, AreWholeArgumentsComparedExactly) {
    struct SwitchCase {
        std::u16string_view line;
        bool background;
        bool simulate;
    };
    const SwitchCase cases[] = {
        {u"T.exe", false, false},
        {u"T.exe --background", true, false},
        {u"T.exe --simulate-first-run", false, true},
        {u"T.exe --simulate-first-run --background", true, true},
        {u"T.exe --background --simulate-first-run", true, true},
        {u"T.exe \"--background\"", true, false},
        {u"T.exe --Background --SIMULATE-FIRST-RUN", false, false},
        {u"T.exe -background -simulate-first-run", false, false},
        {u"T.exe --background=1 --simulate-first-run=yes", false, false},
        {u"T.exe --backgroun --simulate-first", false, false},
        {u"T.exe --backgrounds --simulate-first-runs", false, false},
        {u"T.exe \" --background\" \"--simulate-first-run \"", false, false},
        {u"T.exe x--background", false, false},
        // The program path counts for one switch and not for the other.
        {u"--background", true, false},
        {u"--simulate-first-run", false, false},
        {u"\"--simulate-first-run\" --background", true, false},
    };
    for (const SwitchCase& c : cases) {
        const auto arguments = split_command_line(c.line);
        const std::string shown(c.line.begin(), c.line.end());
        EXPECT_EQ(background_switch_given(arguments), c.background) << shown;
        EXPECT_EQ(simulate_first_run_switch_given(arguments), c.simulate) << shown;
    }
    // An empty vector has no program path either, so a check that skips the first argument must
    // cope with there being none.
    EXPECT_FALSE(background_switch_given({}));
    EXPECT_FALSE(simulate_first_run_switch_given({}));
}

} // namespace
