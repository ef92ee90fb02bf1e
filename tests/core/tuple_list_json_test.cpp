/*
 * Checks the JSON text for a list of suggestions: an array of three-element arrays holding a
 * number, a name and a path. The tests compare exact text for layout and escaping, then parse the
 * output back to check that the values survive.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/tuple_list_json.hpp"

namespace {

TEST(TupleListJson, EmptyListIsAnEmptyArray) {
    EXPECT_EQ(write_tuple_list_json({}), "[]");
}

TEST(TupleListJson, WritesCompactTriplesInOrder) {
    const std::vector<Suggestion> list = {
        {0, "@browser", "C:\\Program Files\\Web\\web.exe"},
        {1, "Projects", "D:\\Projects"},
    };
    EXPECT_EQ(
        write_tuple_list_json(list),
        R"([[0,"@browser","C:\\Program Files\\Web\\web.exe"],[1,"Projects","D:\\Projects"]])");
}

TEST(TupleListJson, EscapesQuotesBackslashesAndControlCharacters) {
    // The length of 6 covers all characters of the path. Its literal is split so that the "b" is
    // not taken as part of the \x0b escape.
    const std::vector<Suggestion> list = {
        {0, "say \"hi\"\t\\",
         std::string("a\x0b"
                     "b\x7f/\n",
                     6)},
    };
    // 0x7F and the slash pass through unescaped.
    EXPECT_EQ(write_tuple_list_json(list), "[[0,\"say \\\"hi\\\"\\t\\\\\",\"a\\u000bb\x7f/\\n\"]]");
}

TEST(TupleListJson, WritesNonAsciiUnescapedAndParsesBack) {
    // The entry numbered 1 comes first, so sorting by number would show up below.
    const std::vector<Suggestion> list = {
        {1, "Документы", "C:\\Users\\Юрий\\Документы"},
        {0, "写真ビューア", "C:\\ツール\\viewer.exe"},
    };
    const std::string text = write_tuple_list_json(list);
    EXPECT_NE(text.find("Документы"), std::string::npos);
    EXPECT_NE(text.find("写真ビューア"), std::string::npos);
    const auto parsed = nlohmann::json::parse(text);
    ASSERT_EQ(parsed.size(), 2u);
    EXPECT_EQ(parsed[0], nlohmann::json::array({1, list[0].name, list[0].path}));
    EXPECT_EQ(parsed[1], nlohmann::json::array({0, list[1].name, list[1].path}));
}

} // namespace
