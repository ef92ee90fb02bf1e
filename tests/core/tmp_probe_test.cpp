/*
 * Checks that tmp_probe, declared here by hand, returns 2.
 */
#include <gtest/gtest.h>
int tmp_probe();
TEST(Probe, Works) { EXPECT_EQ(tmp_probe(), 2); }
