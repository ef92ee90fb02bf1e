// The tray icon and its menu in this process: `update_tray` read back from the real menu, the
// icon's notifications turned into events.
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include "app/main_window.hpp"
#include "app/tray_labels.hpp"
#include "core/command_args.hpp"
#include "shell/app.hpp"
#include "shell/tray_builder.hpp"
#include "shell/tray_state.hpp"

namespace {

// Has to equal the private message number the icon's window handles, because the tests send it
// there themselves in place of the shell.
constexpr UINT WM_TRAY_NOTIFY = WM_APP + 2;

// Four bytes for each of 16 x 16 pixels, 1024 in all, each 0xff: an opaque white square.
RgbaImage square_icon() {
    RgbaImage image;
    image.width = image.height = 16;
    image.rgba.assign(16 * 16 * 4, 0xff);
    return image;
}

// Reads by position, so the order given to `new_menu` decides which item answers. The zeroed
// buffer makes a failed read an empty string, and a text over 127 characters is cut.
std::wstring menu_text(HMENU menu, UINT position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, position, text, 128, MF_BYPOSITION);
    return text;
}

// `make_labels` comes before `make_tray`, since the builder takes `menu` as it stands then. Tests
// wrap it in ASSERT_NO_FATAL_FAILURE because a failed ASSERT inside it returns from the helper
// alone, not from the test.
struct TrayFixture : ::testing::Test {
    App app{AppManifest{}};
    std::optional<Menu> menu;
    std::vector<TrayIconEvent> events;

    void make_labels() {
        auto show = new_menu_item(app, "show", "Open Tessarin", true, std::nullopt);
        auto quit = new_menu_item(app, "quit", "Exit", true, std::nullopt);
        ASSERT_TRUE(show && quit);
        auto made = new_menu(app, {show.value(), quit.value()});
        ASSERT_TRUE(made);
        menu = made.value();
        app.manage<TrayLabels>(TrayLabels{show.value(), quit.value()});
    }

    // Uses EXPECT and answers null on failure, because ASSERT needs a function that returns void;
    // callers assert the handle themselves.
    HWND make_tray() {
        TrayIconBuilder builder;
        builder.id = "launcher";
        builder.icon = square_icon();
        builder.tooltip = "Tessarin";
        builder.menu = menu;
        builder.menu_on_left_click = false;
        builder.on_tray_icon_event = [this](App&, const TrayIconEvent& event) {
            events.push_back(event);
        };
        auto tray = build_tray_icon(app, std::move(builder));
        EXPECT_TRUE(tray) << (tray ? "" : tray.error());
        return tray ? tray.value().state()->window.get() : nullptr;
    }
};

TEST_F(TrayFixture, UpdateTrayReplacesBothMenuTextsAndTheTooltip) {
    ASSERT_NO_FATAL_FAILURE(make_labels());
    ASSERT_TRUE(make_tray());
    HMENU handle = menu->state()->menu;
    EXPECT_EQ(menu_text(handle, 0), L"Open Tessarin");
    EXPECT_EQ(menu_text(handle, 1), L"Exit");

    // The Cyrillic labels and the bullet are UTF-8 in the arguments and are compared as UTF-16 in
    // the menu, so the conversion is tested too.
    const Answer answer =
        update_tray(app, UpdateTrayArgs{"Открыть Tessarin", "Выход", "Tessarin • Ctrl+Alt+Space"});
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(answer.text, "null");
    // The count stays at two: the items are changed in place, not appended.
    EXPECT_EQ(GetMenuItemCount(handle), 2);
    EXPECT_EQ(menu_text(handle, 0), L"Открыть Tessarin");
    EXPECT_EQ(menu_text(handle, 1), L"Выход");
    EXPECT_EQ(app.tray_by_id("launcher")->state()->tooltip, "Tessarin • Ctrl+Alt+Space");
}

// `make_tray` is not called here, so "launcher" finds no icon; the command must still succeed and
// change both texts.
TEST_F(TrayFixture, UpdateTrayWithoutTheIconStillChangesTheTexts) {
    ASSERT_NO_FATAL_FAILURE(make_labels());
    const Answer answer = update_tray(app, UpdateTrayArgs{"Show", "Quit", ""});
    EXPECT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(menu_text(menu->state()->menu, 0), L"Show");
    EXPECT_EQ(menu_text(menu->state()->menu, 1), L"Quit");
}

TEST_F(TrayFixture, NotificationsBecomeIconEventsWithKindButtonAndState) {
    ASSERT_NO_FATAL_FAILURE(make_labels());
    HWND tray = make_tray();
    ASSERT_TRUE(tray);
    struct Case {
        UINT message;
        TrayEventKind kind;
        MouseButton button;
        ButtonState state;
    };
    // Order matters: the same mouse move gives `enter` the first time and `move` the second, as
    // the pointer is by then over the icon.
    const Case cases[] = {
        {WM_MOUSEMOVE, TrayEventKind::enter, MouseButton::left, ButtonState::up},
        {WM_MOUSEMOVE, TrayEventKind::move, MouseButton::left, ButtonState::up},
        {WM_LBUTTONDOWN, TrayEventKind::click, MouseButton::left, ButtonState::down},
        {WM_LBUTTONUP, TrayEventKind::click, MouseButton::left, ButtonState::up},
        {WM_LBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::left, ButtonState::up},
        {WM_MBUTTONUP, TrayEventKind::click, MouseButton::middle, ButtonState::up},
        {WM_RBUTTONDOWN, TrayEventKind::click, MouseButton::right, ButtonState::down},
    };
    // The mouse message travels in lParam and the icon's number in wParam, the shell's older form
    // of notification.
    for (const Case& each : cases)
        SendMessageW(tray, WM_TRAY_NOTIFY, 1, each.message);
    // Asserted before the loop, since a surplus event would index past the end of `cases`.
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t index = 0; index < events.size(); ++index) {
        EXPECT_EQ(events[index].kind, cases[index].kind) << index;
        EXPECT_EQ(events[index].button, cases[index].button) << index;
        EXPECT_EQ(events[index].state, cases[index].state) << index;
    }
}

TEST_F(TrayFixture, TheIconIsAddedAgainWhenTheShellRestarts) {
    ASSERT_NO_FATAL_FAILURE(make_labels());
    HWND tray = make_tray();
    ASSERT_TRUE(tray);
    // Window and number together name the icon. No uFlags are set, so NIM_MODIFY changes nothing
    // and only tells whether the shell knows the icon.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray;
    data.uID = app.tray_by_id("launcher")->state()->uid;
    // What a restarting shell does: it forgets every icon, then announces itself.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    // Registering the same name gives the same message number as in the window's own code.
    // SendMessageW returns after the window has handled it, so the icon can be checked at once.
    SendMessageW(tray, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
}

TEST_F(TrayFixture, IconsAreFoundByIdAndIdsAreUnique) {
    ASSERT_NO_FATAL_FAILURE(make_labels());
    ASSERT_TRUE(make_tray());
    EXPECT_TRUE(app.tray_by_id("launcher"));
    // Ids are compared with regard to case.
    EXPECT_FALSE(app.tray_by_id("Launcher"));
    TrayIconBuilder again;
    again.id = "launcher";
    // The id is still held by the first icon, so a second build under it must give an error.
    EXPECT_FALSE(build_tray_icon(app, std::move(again)));
}

} // namespace
