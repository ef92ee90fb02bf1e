/*
 * Covers how recently used windows are identified, remembered and used for sorting. window_id
 * builds a text id from two numbers, record_recent_window keeps a bounded list of such ids with
 * the newest first, and recency_order sorts records by their place in such a list.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/recency_order.hpp"
#include "core/recent_windows_list.hpp"

TEST(WindowId, UnsignedDecimalJoinedByHyphen) {
    // 0x3B2 is 946 and is written in decimal.
    EXPECT_EQ(window_id(812, 0x3B2), "812-946");
    // The largest 32-bit and 64-bit values would show as -1 if either were treated as signed.
    EXPECT_EQ(window_id(4294967295u, 18446744073709551615ull), "4294967295-18446744073709551615");
    EXPECT_EQ(window_id(0, 0), "0-0");
}

TEST(RecentWindowList, MovesToFrontWithoutDuplicatesAndKeeps64) {
    std::vector<std::string> ids;
    record_recent_window(ids, "1-1");
    record_recent_window(ids, "1-2");
    record_recent_window(ids, "1-1");
    EXPECT_EQ(ids, (std::vector<std::string>{"1-1", "1-2"}));

    ids.clear();
    // 65 different ids overflow the list by one, so "1-0" falls off the end.
    for (int i = 0; i < 65; ++i) {
        record_recent_window(ids, "1-" + std::to_string(i));
    }
    ASSERT_EQ(ids.size(), 64u);
    EXPECT_EQ(ids.front(), "1-64");
    EXPECT_EQ(ids.back(), "1-1"); // the first one dropped
    // This id is already listed, so it moves to the front and nothing is dropped.
    record_recent_window(ids, "1-10");
    EXPECT_EQ(ids.size(), 64u);
    EXPECT_EQ(ids[0], "1-10");
    EXPECT_EQ(ids[1], "1-64");
}

namespace {
struct Record {
    std::string id;
    // The starting position, which lets the tests read the new order as plain numbers.
    int visit;
};
} // namespace

TEST(RecencyOrder, ListedFirstByRankThenUnlistedInVisitOrder) {
    std::vector<Record> list{{"1-5", 0}, {"1-3", 1}, {"1-9", 2}, {"1-1", 3}, {"1-7", 4}};
    // "1-4" matches no record and the repeated "1-3" changes nothing.
    recency_order(list, {"1-1", "1-4", "1-3", "1-3"});
    std::vector<int> visits;
    for (const auto& r : list) {
        visits.push_back(r.visit);
    }
    EXPECT_EQ(visits, (std::vector<int>{3, 1, 0, 2, 4}));
}

TEST(RecencyOrder, TiesOfEqualIdsKeepTheirOrder) {
    std::vector<Record> list{{"2-2", 0}, {"2-1", 1}, {"2-2", 2}, {"2-1", 3}};
    recency_order(list, {"2-1"});
    std::vector<int> visits;
    for (const auto& r : list) {
        visits.push_back(r.visit);
    }
    EXPECT_EQ(visits, (std::vector<int>{1, 3, 0, 2}));
    std::vector<Record> untouched{{"3-1", 0}, {"3-2", 1}};
    recency_order(untouched, {});
    EXPECT_EQ(untouched[0].visit, 0);
    EXPECT_EQ(untouched[1].visit, 1);
}
