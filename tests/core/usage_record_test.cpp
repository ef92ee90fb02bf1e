/*
 * Tests the steps that turn raw usage values into a sorted list: rot13 on text, decoding a 72-byte
 * binary value, ordering the entries, and splitting a name into known folder and path. usage_data
 * builds the bytes by hand, and decode passes them on with the shared WINDOW, so a test states
 * just a run count, a time, a type and a size. Times count units of 100 ns, ten to a microsecond.
 * NOW is a multiple of ten, so offsets from it show directly what the cut to microseconds does.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/rot13.hpp"
#include "core/usage_record.hpp"

namespace {

constexpr std::int64_t NOW = 133500000000000000; // an instant in 2024
const TimeWindow WINDOW = suggestion_window(NOW);

std::vector<std::uint8_t> usage_data(std::uint32_t runs, std::uint64_t last_run,
                                     std::size_t size = USAGE_DATA_SIZE) {
    // The 0xEE filling makes a read from a wrong offset show up as a wrong count or time instead
    // of a harmless zero.
    std::vector<std::uint8_t> data(size, 0xEE);
    // Lowest byte first: 0x01020304 puts 04 03 02 01 into bytes 4 to 7. Nothing checks the size
    // here, so it must be at least 8.
    for (int i = 0; i < 4; ++i)
        data[4 + i] = static_cast<std::uint8_t>(runs >> (8 * i));
    // The time fills bytes 60 to 67. The second condition keeps a shortened buffer, such as the
    // 71-byte one, from being written past its end.
    for (int i = 0; i < 8 && 60 + i < static_cast<int>(size); ++i)
        data[60 + i] = static_cast<std::uint8_t>(last_run >> (8 * i));
    return data;
}

std::optional<UsageEntry> decode(std::uint32_t runs, std::int64_t last_run,
                                 std::uint32_t type = REG_BINARY_TYPE,
                                 std::size_t size = USAGE_DATA_SIZE) {
    // The cast keeps the bit pattern, so INT64_MIN + 5 arrives as a stored time with its top bit
    // set.
    return decode_usage_value(type, usage_data(runs, static_cast<std::uint64_t>(last_run), size),
                              WINDOW, "name");
}

TEST(Rot13, RotatesAsciiLettersOnly) {
    EXPECT_EQ(rot13("C:\\Program Files\\Zebra-1.exe"), "P:\\Cebtenz Svyrf\\Mroen-1.rkr");
    EXPECT_EQ(rot13("AMNZamnz"), "NZAMnzam");
    // Letters outside ASCII are multi-byte in UTF-8, and their bytes must pass through as they
    // are.
    EXPECT_EQ(rot13("Ärger ñ {}\\09"), "Äetre ñ {}\\09");
    EXPECT_EQ(rot13(rot13("Round trip ÖÄÜ")), "Round trip ÖÄÜ");
}

TEST(UsageRecord, ReadsRunCountAndTimeCutToMicroseconds) {
    // The four bytes of the count differ, so a wrong byte order would show. The time is cut
    // downwards: NOW - 17 becomes NOW - 20.
    const auto entry = decode(0x01020304, NOW - 17);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->run_count, 0x01020304u);
    EXPECT_EQ(entry->last_run, NOW - 20);
    EXPECT_EQ(entry->name, "name");
}

TEST(UsageRecord, AcceptsOnlyRecentValuesOfTheRightShape) {
    struct Case {
        const char* what;
        std::uint32_t runs;
        std::int64_t last_run;
        std::uint32_t type;
        std::size_t size;
        bool accepted;
    };
    // Two runs are the fewest accepted, and both ends of the window belong to it. NOW + 9 passes
    // because the cut brings it back to NOW, while NOW + 10 is a whole microsecond later and stays
    // outside. Sizes 71 and 73 show that the length must match exactly.
    const Case cases[] = {
        {"two runs at the window's start", 2, WINDOW.start, REG_BINARY_TYPE, 72, true},
        {"one run", 1, NOW - 100, REG_BINARY_TYPE, 72, false},
        {"zero runs", 0, NOW - 100, REG_BINARY_TYPE, 72, false},
        {"just before the window", 5, WINDOW.start - 10, REG_BINARY_TYPE, 72, false},
        {"now itself", 5, NOW, REG_BINARY_TYPE, 72, true},
        {"within now's microsecond", 5, NOW + 9, REG_BINARY_TYPE, 72, true},
        {"after now (clock set back)", 5, NOW + 10, REG_BINARY_TYPE, 72, false},
        {"before 1970", 5, UNIX_EPOCH_FILETIME - 1, REG_BINARY_TYPE, 72, false},
        {"a string value", 5, NOW - 100, 1, 72, false},
        {"a DWORD value", 5, NOW - 100, 4, 72, false},
        {"short data", 5, NOW - 100, REG_BINARY_TYPE, 71, false},
        {"long data", 5, NOW - 100, REG_BINARY_TYPE, 73, false},
        {"top bit set", 5, INT64_MIN + 5, REG_BINARY_TYPE, 72, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.runs, c.last_run, c.type, c.size).has_value(), c.accepted) << c.what;
}

TEST(UsageRecord, CutMayMoveATimeJustInsideTheStartOut) {
    // 2 units after the start is cut to the start's own microsecond, which may lie before it.
    const TimeWindow window{NOW - 995, NOW};
    // NOW - 993 is cut to NOW - 1000, which lies before the start at NOW - 995.
    auto data = usage_data(2, NOW - 993);
    EXPECT_FALSE(decode_usage_value(REG_BINARY_TYPE, data, window, "x"));
    // NOW - 990 is already a whole microsecond, so the cut leaves it inside the window.
    data = usage_data(2, NOW - 990);
    EXPECT_TRUE(decode_usage_value(REG_BINARY_TYPE, data, window, "x"));
}

TEST(UsageRecord, SortsByRunsThenTimeThenNameDescending) {
    std::vector<UsageEntry> entries = {
        {3, 100, "b"},
        {9, 50, "a"},
        {3, 200, "a"},
        {3, 100, "c"},
        {3, 100, "é"},
        {3, 100, "Z"},
        {3, 100, "\xF0\x9F\x98\x80"},
    };
    // All three keys run downwards: nine runs beat three, then time 200 beats 100, and the five
    // entries that tie on both are ordered by name alone.
    sort_usage_entries(entries);
    // Joining the three fields into one string lets a single comparison check the order and show
    // it readably on failure.
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name + "/" + std::to_string(entry.run_count) + "/" +
                        std::to_string(entry.last_run));
    // By code point: U+1F600 > U+00E9 > 'c' > 'b' > 'Z' (upper case sorts below lower case).
    EXPECT_EQ(names, (std::vector<std::string>{"a/9/50", "a/3/200", "\xF0\x9F\x98\x80/3/100",
                                               "é/3/100", "c/3/100", "b/3/100", "Z/3/100"}));
}

TEST(UsageName, PlainPathsAndExeSuffix) {
    const auto plain = parse_usage_name("C:\\Tools\\Viewer.EXE");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->known_folder);
    EXPECT_EQ(plain->path, "C:\\Tools\\Viewer.EXE");
    EXPECT_FALSE(parse_usage_name("C:\\Tools\\readme.txt"));
    EXPECT_FALSE(parse_usage_name("Microsoft.Windows.Explorer"));
    // Not an .exe: dropped before the GUID is looked at.
    EXPECT_FALSE(parse_usage_name("{not-a-guid}\\tool.dll"));
}

TEST(UsageName, KnownFolderPrefix) {
    // The last two groups, 8957 and A3773F02200E, together fill the eight bytes of data4. Hex
    // digits may be in either case, and the path starts after the backslash that follows the
    // brace.
    const auto named = parse_usage_name("{6D809377-6AF0-444b-8957-A3773F02200E}\\Acme\\acme.exe");
    ASSERT_TRUE(named);
    ASSERT_TRUE(named->known_folder);
    EXPECT_EQ(named->known_folder->data1, 0x6D809377u);
    EXPECT_EQ(named->known_folder->data2, 0x6AF0u);
    EXPECT_EQ(named->known_folder->data3, 0x444Bu);
    EXPECT_EQ(named->known_folder->data4,
              (std::array<std::uint8_t, 8>{0x89, 0x57, 0xA3, 0x77, 0x3F, 0x02, 0x20, 0x0E}));
    EXPECT_EQ(named->path, "Acme\\acme.exe");
}

TEST(UsageName, MalformedGuidsAreSkippedAndBracesWithoutCloseStayPaths) {
    // The text between the braces must be 36 characters, 32 hex digits and 4 hyphens in fixed
    // places. These names have one digit too few, one too many, a G, an underscore for a hyphen,
    // and nothing at all.
    EXPECT_FALSE(parse_usage_name("{6D809377-6AF0-444b-8957-A3773F02200}\\a.exe")); // 35 chars
    EXPECT_FALSE(parse_usage_name("{6D809377-6AF0-444b-8957-A3773F02200EE}\\a.exe"));
    EXPECT_FALSE(parse_usage_name("{6D809377-6AF0-444b-8957-A3773F02200G}\\a.exe"));
    EXPECT_FALSE(parse_usage_name("{6D809377_6AF0-444b-8957-A3773F02200E}\\a.exe"));
    EXPECT_FALSE(parse_usage_name("{}\\a.exe"));
    // The brace is closed here but no backslash follows it, so the whole name counts as a plain
    // path, not as a malformed GUID.
    const auto unclosed = parse_usage_name("{6D809377-6AF0-444b-8957-A3773F02200E}a.exe");
    ASSERT_TRUE(unclosed);
    EXPECT_FALSE(unclosed->known_folder);
    EXPECT_EQ(unclosed->path, "{6D809377-6AF0-444b-8957-A3773F02200E}a.exe");
}

} // namespace
