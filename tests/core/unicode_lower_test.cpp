/*
 * Compares unicode_lower with a large reference table, then with a few hand-written cases that
 * show its rules. A table line holds an input and its expected lower case as hex, split by a tab,
 * so odd characters pass through a line-based file unharmed. oracle_cases reads the table through
 * from_hex, and the first test walks the pairs.
 */
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/unicode_lower.hpp"

namespace {

std::string from_hex(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte: "c387" gives C3 87. A lone last digit is skipped, and std::stoi
    // throws on a pair such as "zz".
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<std::pair<std::string, std::string>> oracle_cases() {
    std::ifstream file(TESSARIN_LOWER_ORACLE);
    std::vector<std::pair<std::string, std::string>> cases;
    std::string line;
    // A file that cannot be opened ends this loop at once and gives no cases; the size check in
    // the test turns that into a failure.
    while (std::getline(file, line)) {
        const auto tab = line.find('\t');
        cases.emplace_back(from_hex(line.substr(0, tab)), from_hex(line.substr(tab + 1)));
    }
    return cases;
}

} // namespace

TEST(UnicodeLower, MatchesPythonOverEverySharedCodePointAndSigmaPhrase) {
    const auto cases = oracle_cases();
    ASSERT_GT(cases.size(), 100000u) << "oracle file missing or short: " << TESSARIN_LOWER_ORACLE;
    int mismatches = 0;
    for (const auto& [input, expected] : cases) {
        const std::string actual = unicode_lower(input);
        // && stops early, so only real mismatches are counted. The 21st and later ones still count
        // but print nothing.
        if (actual != expected && ++mismatches <= 20) {
            ADD_FAILURE() << "input " << input << " gave " << actual << ", expected " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeLower, KnownCases) {
    // The result may differ in length from the input: İ takes two bytes and its lower case three.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Program Files\\Viewer.EXE", "c:\\program files\\viewer.exe"},
        {"C:\\Users\\ÄRGER\\Tool.exe", "c:\\users\\ärger\\tool.exe"},
        {"İ", "i\xCC\x87"},       // one character becomes two
        {"ΟΔΟΣ", "οδος"},         // word-final sigma
        {"ΟΔΟΣ ΚΑΙ", "οδος και"}, // final before a space
        {"ΣΟΦΙΑ", "σοφια"},       // initial sigma stays medial form
        {"Σ", "σ"},               // alone: no cased letter before it
        {"ΑΣ'Α", "ασ'α"},         // case-ignorable apostrophe is skipped on both sides
        {"ΑΣ'", "ας'"},           // final through a trailing case-ignorable
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // Deseret capital long i, outside the BMP
        {"ЖЁЛТЫЙ", "жёлтый"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(unicode_lower(input), expected) << input;
    }
}

TEST(UnicodeLower, CopiesIllFormedBytesUnchanged) {
    // The literals are split because \xFFB would be read as a single escape. FF never occurs in
    // UTF-8 and the final C3 lacks its second byte, yet the letters beside them are still lowered.
    EXPECT_EQ(unicode_lower("A\xFF"
                            "B\xC3"),
              "a\xFF"
              "b\xC3");
    EXPECT_EQ(unicode_lower("\xED\xA0\x80Z"), "\xED\xA0\x80z"); // encoded surrogate
}
