/*
 * Tests hotkeys made by tapping a modifier key once or twice. modifier_mask turns a key name into
 * bits, parse_tap_hotkey turns a text into a TapSpec, and TapDetector.feed takes key events one by
 * one and answers true on the release that completes the tap. The detector keeps the held keys,
 * the current press and a pending first tap between calls, so the order and times of the events
 * matter. Times are 32-bit values that may wrap around.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/tap_hotkey.hpp"

namespace {

TEST(ModifierMask, NamesAreExactAndCaseSensitive) {
    // Each side of a modifier has its own bit, and the name without a side is both bits together:
    // Control is 1 + 2 = 3.
    EXPECT_EQ(modifier_mask("ControlLeft"), 1);
    EXPECT_EQ(modifier_mask("ControlRight"), 2);
    EXPECT_EQ(modifier_mask("Control"), 3);
    EXPECT_EQ(modifier_mask("AltLeft"), 4);
    EXPECT_EQ(modifier_mask("AltRight"), 8);
    EXPECT_EQ(modifier_mask("Alt"), 12);
    EXPECT_EQ(modifier_mask("ShiftLeft"), 16);
    EXPECT_EQ(modifier_mask("ShiftRight"), 32);
    EXPECT_EQ(modifier_mask("Shift"), 48);
    for (const char* other : {"", "controlleft", "Ctrl", "Win", "MetaLeft", "Alt ", " Alt"})
        EXPECT_EQ(modifier_mask(other), std::nullopt) << other;
}

// An empty spec means that the text must be refused.
struct SpecCase {
    std::string text;
    std::optional<TapSpec> spec;
};

// The text has five fields split by colons: "tap", the tapped key, the count, an optional held
// modifier and the interval. The spec lists them as interval, tapped bits, held bits and whether
// two taps are needed. So "tap:Control:2:Shift:450" gives 450, 3, 48, true, and an empty held
// field gives 0.
TEST(ParseTapHotkey, AcceptedAndRefusedTexts) {
    // The count must be exactly "1" or "2", so "01" is refused, while the interval may have
    // leading zeros or one plus and must lie within 150 to 800. 4294967596 is 2^32 + 300 and would
    // pass as 300 if the number wrapped. Tapped and held bits must not overlap: Shift with
    // ShiftLeft is refused, but AltLeft with AltRight is fine.
    const std::vector<SpecCase> cases = {
        {"tap:ControlLeft:2::300", TapSpec{300, 1, 0, true}},
        {"tap:ShiftRight:1:AltLeft:800", TapSpec{800, 32, 4, false}},
        {"tap:Alt:1::150", TapSpec{150, 12, 0, false}},
        {"tap:ControlLeft:1::+300", TapSpec{300, 1, 0, false}},
        {"tap:ControlLeft:1::0300", TapSpec{300, 1, 0, false}},
        {"tap:AltLeft:1:AltRight:300", TapSpec{300, 4, 8, false}},
        {"tap:Control:2:Shift:450", TapSpec{450, 3, 48, true}},
        {"tap:ControlLeft:2:300", std::nullopt},
        {"tap:ControlLeft:1::300:", std::nullopt},
        {"tap:controlleft:1::300", std::nullopt},
        {"TAP:ControlLeft:1::300", std::nullopt},
        {"tap::1::300", std::nullopt},
        {"tap:Win:1::300", std::nullopt},
        {"tap:ControlLeft:3::300", std::nullopt},
        {"tap:ControlLeft:11::300", std::nullopt},
        {"tap:ControlLeft:01::300", std::nullopt},
        {"tap:ControlLeft:1::149", std::nullopt},
        {"tap:ControlLeft:1::801", std::nullopt},
        {"tap:ControlLeft:1::", std::nullopt},
        {"tap:ControlLeft:1:: 300", std::nullopt},
        {"tap:ControlLeft:1::300 ", std::nullopt},
        {"tap:ControlLeft:1::-300", std::nullopt},
        {"tap:ControlLeft:1::+", std::nullopt},
        {"tap:ControlLeft:1::++300", std::nullopt},
        {"tap:ControlLeft:1::4294967296", std::nullopt},
        {"tap:ControlLeft:1::4294967596", std::nullopt},
        {"tap:ControlLeft:1::3e2", std::nullopt},
        {"tap:Shift:1:ShiftLeft:300", std::nullopt},
        {"tap:Control:1:ControlLeft:300", std::nullopt},
        {"tap:ControlLeft:1:Win:300", std::nullopt},
        {"tap:ControlLeft:1:ControlLeft:300", std::nullopt},
        {"", std::nullopt},
        {"tap", std::nullopt},
        {"tap:ControlLeft:1::300::", std::nullopt},
    };
    for (const SpecCase& c : cases)
        EXPECT_EQ(parse_tap_hotkey(c.text), c.spec) << c.text;
}

TEST(ParseTapHotkey, LongestIntervalTextStillFitsWithLeadingZeros) {
    // The value is limited, not the number of digits.
    EXPECT_EQ(parse_tap_hotkey("tap:Alt:1::0000000000000000000800"), (TapSpec{800, 12, 0, false}));
}

// One key event. A bit of 0 stands for any key that is not a modifier, and fires is set only on
// the event that must trigger the hotkey.
struct Event {
    std::uint8_t bit;
    bool down;
    std::uint32_t time;
    bool fires = false;
};

// Feeds the events in order and checks each answer.
void expect_events(const TapSpec& spec, const std::vector<Event>& events,
                   TapDetector detector = {}) {
    // The detector is passed by value and starts fresh by default, so sequences within one test do
    // not affect each other.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        EXPECT_EQ(detector.feed(spec, e.bit, e.down, e.time), e.fires) << "event " << i;
    }
}

constexpr std::uint8_t lctrl = control_left_bit;
constexpr std::uint8_t rctrl = control_right_bit;
constexpr std::uint8_t lshift = shift_left_bit;
constexpr std::uint8_t rshift = shift_right_bit;
constexpr std::uint8_t lalt = alt_left_bit;

// The fields are interval, tapped bits, held bits and double tap. With no held bits, no other
// modifier may be down.
const TapSpec single_left_ctrl{300, lctrl, 0, false};
const TapSpec double_left_ctrl{300, lctrl, 0, true};

TEST(TapDetector, SingleTapBoundIsInclusive) {
    // 1300 - 1000 is exactly the interval of 300 and fires; one more does not.
    expect_events(single_left_ctrl, {{lctrl, true, 1000}, {lctrl, false, 1300, true}});
    expect_events(single_left_ctrl, {{lctrl, true, 1000}, {lctrl, false, 1301}});
}

TEST(TapDetector, DoubleTapFiresOnSecondRelease) {
    // The interval also limits the gap from the first release to the second press, here 1400 -
    // 1100 = 300, just within it.
    expect_events(double_left_ctrl, {{lctrl, true, 1000},
                                     {lctrl, false, 1100},
                                     {lctrl, true, 1400},
                                     {lctrl, false, 1500, true}});
}

TEST(TapDetector, LateSecondPressStartsANewFirstTap) {
    // The gap is 301, so the press at 1401 begins a new first tap and its release stays silent.
    // The press at 1700 comes 200 after that release and completes the pair.
    expect_events(double_left_ctrl, {{lctrl, true, 1000},
                                     {lctrl, false, 1100},
                                     {lctrl, true, 1401},
                                     {lctrl, false, 1500},
                                     {lctrl, true, 1700},
                                     {lctrl, false, 1750, true}});
}

TEST(TapDetector, TooLongSecondPressDropsTheFirstTap) {
    // The second press lasts 301 and both taps are discarded. The tap at 1600 is therefore a first
    // tap again and does not fire.
    expect_events(double_left_ctrl, {{lctrl, true, 1000},
                                     {lctrl, false, 1100},
                                     {lctrl, true, 1200},
                                     {lctrl, false, 1501},
                                     {lctrl, true, 1600},
                                     {lctrl, false, 1650}});
}

TEST(TapDetector, TapAcrossTheClockWrap) {
    // Unsigned subtraction gives the true duration across the wrap: 95 + 1 + 100 = 196, within
    // 300.
    expect_events(single_left_ctrl, {{lctrl, true, 0xFFFF'FFFFu - 95}, {lctrl, false, 100, true}});
    // Here the wrap falls in the gap between the taps, which is 100 + 1 + 50 = 151.
    expect_events(double_left_ctrl, {{lctrl, true, 0xFFFF'FFFFu - 200},
                                     {lctrl, false, 0xFFFF'FFFFu - 100},
                                     {lctrl, true, 50},
                                     {lctrl, false, 60, true}});
}

TEST(TapDetector, ReleaseBeforePressNeverFires) {
    // 999 - 1000 wraps to 4294967295, far beyond the interval, so a clock that steps back cannot
    // fire.
    expect_events(single_left_ctrl, {{lctrl, true, 1000}, {lctrl, false, 999}});
}

TEST(TapDetector, EitherSideDoubleTapNeedsTheSameKey) {
    const TapSpec either{300, lctrl | rctrl, 0, true};
    // The right key does not complete the left key's tap, but its own tap becomes the new first
    // one, so the second right tap fires.
    expect_events(either, {{lctrl, true, 1000},
                           {lctrl, false, 1050},
                           {rctrl, true, 1100},
                           {rctrl, false, 1150},
                           {rctrl, true, 1200},
                           {rctrl, false, 1250, true}});
}

TEST(TapDetector, OtherKeysCancelPressAndPendingTap) {
    expect_events(single_left_ctrl, {{lctrl, true, 1000}, {0, true, 1010}, {lctrl, false, 1020}});
    // The key in between clears the pending tap, which makes the last Control tap only a first
    // one.
    expect_events(double_left_ctrl, {{lctrl, true, 1000},
                                     {lctrl, false, 1010},
                                     {0, true, 1020},
                                     {0, false, 1030},
                                     {lctrl, true, 1040},
                                     {lctrl, false, 1050}});
}

TEST(TapDetector, WithoutHeldModifierAnotherModifierCancels) {
    // Shift cancels in each order: pressed and released during the Control press, still down at
    // the Control release, or down before Control.
    expect_events(
        single_left_ctrl,
        {{lctrl, true, 1000}, {lshift, true, 1010}, {lshift, false, 1020}, {lctrl, false, 1030}});
    expect_events(single_left_ctrl,
                  {{lctrl, true, 1000}, {lshift, true, 1010}, {lctrl, false, 1020}});
    expect_events(single_left_ctrl,
                  {{lshift, true, 1000}, {lctrl, true, 1010}, {lctrl, false, 1020}});
}

TEST(TapDetector, HeldModifierMustBeDownFirstAndStayDown) {
    const TapSpec held{300, lctrl, lshift, false};
    // The order decides: Shift before Control fires, while Shift after Control or released too
    // early does not.
    expect_events(held, {{lshift, true, 1000}, {lctrl, true, 1010}, {lctrl, false, 1020, true}});
    expect_events(held, {{lctrl, true, 1000}, {lshift, true, 1010}, {lctrl, false, 1020}});
    expect_events(
        held,
        {{lshift, true, 1000}, {lctrl, true, 1010}, {lshift, false, 1015}, {lctrl, false, 1020}});
    // Tapping the held modifier alone never fires, since its bit is not among the tapped ones.
    expect_events(held, {{lshift, true, 1000}, {lshift, false, 1010}, {lshift, true, 1020}});
}

TEST(TapDetector, EitherHeldModifierButNotBoth) {
    const TapSpec held{300, lctrl, lshift | rshift, false};
    // A held mask with two bits is met by either key alone; with both down the same tap is
    // refused.
    expect_events(held, {{rshift, true, 1000}, {lctrl, true, 1010}, {lctrl, false, 1020, true}});
    expect_events(
        held,
        {{lshift, true, 1000}, {rshift, true, 1005}, {lctrl, true, 1010}, {lctrl, false, 1020}});
}

TEST(TapDetector, HeldModifierReleasedBetweenDoubleTapsDiscardsFirst) {
    const TapSpec held{300, lctrl, lalt, true};
    // Releasing Alt at 1030 drops the first tap. Had it survived, the release at 1060 would fire;
    // instead that tap counts as the first and 1080 completes the pair.
    expect_events(held, {{lalt, true, 1000},
                         {lctrl, true, 1010},
                         {lctrl, false, 1020},
                         {lalt, false, 1030},
                         {lalt, true, 1040},
                         {lctrl, true, 1050},
                         {lctrl, false, 1060},
                         {lctrl, true, 1070},
                         {lctrl, false, 1080, true}});
}

TEST(TapDetector, AutoRepeatKeepsThePressTime) {
    // Measured from the first down the press lasts 400 and is too long. Counted from the last
    // repeat at 1250 it would be 150 and would wrongly fire.
    expect_events(
        single_left_ctrl,
        {{lctrl, true, 1000}, {lctrl, true, 1200}, {lctrl, true, 1250}, {lctrl, false, 1400}});
}

TEST(TapDetector, ResetForgetsHeldKeysAndPendingTap) {
    TapDetector detector;
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, true, 1000));
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, false, 1010));
    // At this point a first tap is pending and the second press is under way, so the reset has
    // state of each kind to clear.
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, true, 1020));
    detector.reset();
    EXPECT_FALSE(detector.armed);
    EXPECT_FALSE(detector.first_tap_pending);
    EXPECT_EQ(detector.held_bits, 0);
    // The release of the key that went down before the reset is a stray release.
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, false, 1030));
    // Its next down counts as a fresh press; one tap is only the first of two.
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, true, 1040));
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, false, 1050));
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, true, 1060));
    // A full double tap after the reset works as on a new detector.
    EXPECT_TRUE(detector.feed(double_left_ctrl, lctrl, false, 1070));
}

// Any other key, down or up, cancels the press and a pending first tap but leaves the modifiers
// that are held as they are.
TEST(TapDetector, OtherKeyLeavesHeldModifiersAsTheyAre) {
    TapDetector detector;
    EXPECT_FALSE(detector.feed(double_left_ctrl, lctrl, true, 1000));
    // A second modifier goes down so that the held bits cover two keys when the other key arrives.
    EXPECT_FALSE(detector.feed(double_left_ctrl, rctrl, true, 1005));
    // Saved instead of written as a number, because only its staying the same matters here.
    const auto held = detector.held_bits;
    ASSERT_NE(held, 0);
    for (const bool down : {true, false}) {
        EXPECT_FALSE(detector.feed(double_left_ctrl, 0, down, 1010));
        EXPECT_EQ(detector.held_bits, held) << down;
        EXPECT_FALSE(detector.armed);
        EXPECT_FALSE(detector.first_tap_pending);
    }
}

TEST(TapDetector, StrayReleaseChangesNothing) {
    TapDetector detector;
    EXPECT_FALSE(detector.feed(single_left_ctrl, lctrl, true, 1000));
    // A copy of the state, taken while the Control press is still live, to compare with after the
    // stray release.
    const TapDetector before = detector;
    EXPECT_FALSE(detector.feed(single_left_ctrl, rctrl, false, 1010));
    EXPECT_EQ(detector.armed, before.armed);
    EXPECT_EQ(detector.held_bits, before.held_bits);
    // The press survived the stray release, so this one still fires after 20.
    EXPECT_TRUE(detector.feed(single_left_ctrl, lctrl, false, 1020));
}

} // namespace
