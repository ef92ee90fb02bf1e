// Managed state found by type, with types of every linkage mixed in one application.
#include <string>

#include <gtest/gtest.h>

#include "app/hotkey_state.hpp"
#include "app/tray_labels.hpp"
#include "shell/app.hpp"

// Has external linkage, while the two types below sit in an unnamed namespace; a lookup must keep
// both kinds apart in one App.
struct NamedState {
    int value = 0;
};

namespace {

struct LocalState {
    std::string text;
};
struct OtherLocalState {
    int value = 0;
};

TEST(ManagedState, EachTypeIsFoundAfterOthersOfAnyKindWereAdded) {
    App app{AppManifest{}};
    EXPECT_TRUE(app.manage<LocalState>(LocalState{"local"}));
    EXPECT_TRUE(app.manage<OtherLocalState>(OtherLocalState{7}));
    EXPECT_TRUE(app.manage<HotKeyState>());
    EXPECT_TRUE(app.manage<NamedState>(NamedState{3}));
    ASSERT_TRUE(app.try_state<HotKeyState>());
    ASSERT_TRUE(app.try_state<LocalState>());
    EXPECT_EQ(app.state<LocalState>().text, "local");
    EXPECT_EQ(app.state<OtherLocalState>().value, 7);
    EXPECT_EQ(app.state<NamedState>().value, 3);
    // TrayLabels was never given to manage, so the lookup must answer null and not the value of
    // one of the four types that were added.
    EXPECT_EQ(app.try_state<TrayLabels>(), nullptr);
}

TEST(ManagedState, ASecondValueOfATypeLeavesTheFirst) {
    App app{AppManifest{}};
    EXPECT_TRUE(app.manage<NamedState>(NamedState{1}));
    // The refused call returns false and its 2 is not stored: state still reads the 1 from the
    // first call.
    EXPECT_FALSE(app.manage<NamedState>(NamedState{2}));
    EXPECT_EQ(app.state<NamedState>().value, 1);
}

} // namespace
