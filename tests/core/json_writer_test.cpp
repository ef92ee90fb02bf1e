/*
 * Pins down the exact bytes of the JSON writer at two levels. The JsonString tests call
 * write_json_string through a small helper to check quoting, escaping and the handling of bad
 * UTF-8 in one string. The JsonWriter tests pass whole nlohmann values to write_json and check
 * member order, compact layout and a round trip through the parser.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/json_writer.hpp"

namespace {

// The writer appends to its output argument, so starting from an empty string makes the result
// exactly one quoted literal.
std::string as_json_string(std::string_view text) {
    std::string out;
    write_json_string(out, text);
    return out;
}

TEST(JsonString, EscapesEveryControlCharacter) {
    const std::string named[] = {"\\b", "\\t", "\\n", "\\u000b", "\\f", "\\r"};
    for (int c = 0; c < 0x20; ++c) {
        const std::string text(1, static_cast<char>(c));
        std::string expected;
        if (c >= 0x08 && c <= 0x0D) {
            expected = named[c - 0x08];
        } else {
            static constexpr char HEX[] = "0123456789abcdef";
            expected = std::string("\\u00") + HEX[c >> 4] + HEX[c & 0xF];
        }
        EXPECT_EQ(as_json_string(text), "\"" + expected + "\"") << "character " << c;
    }
}

TEST(JsonString, EscapesQuoteAndBackslashOnly) {
    EXPECT_EQ(as_json_string("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(as_json_string("C:\\Program Files\\x.exe"), R"("C:\\Program Files\\x.exe")");
    EXPECT_EQ(as_json_string("a/b</script>"), "\"a/b</script>\"");
    EXPECT_EQ(as_json_string("\x7F"), "\"\x7F\"");
    EXPECT_EQ(as_json_string(""), "\"\"");
    // The explicit length of 3 keeps the NUL inside the view; built from a plain pointer it would
    // end after "a".
    EXPECT_EQ(as_json_string(std::string_view("a\0b", 3)), "\"a\\u0000b\"");
}

TEST(JsonString, WritesNonAsciiUnchanged) {
    for (const char* text :
         {"Привет", "日本語のテキスト", "é", "\xF0\x9F\x98\x80", "\xEF\xBF\xBF"}) {
        EXPECT_EQ(as_json_string(text), std::string("\"") + text + "\"");
    }
}

TEST(JsonString, ReplacesIllFormedUtf8SoTheTextStaysValid) {
    const std::string replacement = "\xEF\xBF\xBD";
    // The literal is split because a hex escape takes every hex digit that follows, so "\xFFb"
    // would be read as one oversized character.
    EXPECT_EQ(as_json_string("a\xFF"
                             "b"),
              "\"a" + replacement + "b\"");
    EXPECT_EQ(as_json_string("\xC3"), "\"" + replacement + "\"");                   // truncated
    EXPECT_EQ(as_json_string("\xC0\xAF"), "\"" + replacement + replacement + "\""); // overlong
    // A UTF-8 encoded surrogate: each of its three bytes gets its own replacement character. The
    // next input lies above U+10FFFF and yields four.
    EXPECT_EQ(as_json_string("\xED\xA0\x80"),
              "\"" + replacement + replacement + replacement + "\"");
    EXPECT_EQ(as_json_string("\xF4\x90\x80\x80"),
              "\"" + replacement + replacement + replacement + replacement + "\"");
}

TEST(JsonWriter, IsCompactAndOrdersMembersByBytes) {
    nlohmann::json value = nlohmann::json::object();
    value["b"] = 1;
    value["a"] = nlohmann::json::array({true, false, nullptr});
    value["B"] = "x";
    value["\xC3\xA9"] = -5;
    value["ab"] = nlohmann::json::object({{"z", 1.5}, {"y", std::uint64_t{18446744073709551615u}}});
    // Byte order puts "B" (0x42) before "a" (0x61), the prefix "a" before "ab", and the lead byte
    // 0xC3 last.
    EXPECT_EQ(write_json(value), "{\"B\":\"x\",\"a\":[true,false,null],\"ab\":{\"y\":"
                                 "18446744073709551615,\"z\":1.5},\"b\":1,\"\xC3\xA9\":-5}");
}

TEST(JsonWriter, EscapesKeysAndNestedStrings) {
    const nlohmann::json value = {{"k\"\n", nlohmann::json::array({"\t", "/"})}};
    EXPECT_EQ(write_json(value), R"({"k\"\n":["\t","/"]})");
}

TEST(JsonWriter, WritesScalarsAndEmptyContainers) {
    EXPECT_EQ(write_json(nullptr), "null");
    EXPECT_EQ(write_json(true), "true");
    EXPECT_EQ(write_json(nlohmann::json::array()), "[]");
    EXPECT_EQ(write_json(nlohmann::json::object()), "{}");
    EXPECT_EQ(write_json("\x0B"), "\"\\u000b\"");
    std::string out = "x";
    // The two-argument form appends and keeps the existing "x".
    write_json(out, 42);
    EXPECT_EQ(out, "x42");
}

TEST(JsonWriter, OutputParsesBackToTheSameValue) {
    const nlohmann::json value = nlohmann::json::parse(
        R"({"paths":["C:\\a b\\c.lnk","\u0001\u001f\u007f"],"n":{"x":[1,2,[3]],"e":{}}})");
    EXPECT_EQ(nlohmann::json::parse(write_json(value)), value);
}

} // namespace
