#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "core/accelerator.hpp"
#include "shell/global_hotkey.hpp"
#include "support/hotkey_support.hpp"
#include "support/thread_count.hpp"

// The global hot key service with real system hot keys, pressed by SendInput of another process.

namespace {

struct SeenEvent {
    std::uint32_t hotkey_id;
    HotKeyEventState state;
    DWORD thread;
};

struct EventLog {
    std::mutex mutex;
    std::vector<SeenEvent> events;

    HotKeyHandler handler() {
        return [this](const Accelerator& accelerator, HotKeyEventState state) {
            std::lock_guard lock(mutex);
            events.push_back({accelerator.hotkey_id, state, GetCurrentThreadId()});
        };
    }
    std::vector<SeenEvent> snapshot() {
        std::lock_guard lock(mutex);
        return events;
    }
};

Accelerator parsed(const char* text) {
    const auto accelerator = parse_accelerator(text);
    EXPECT_TRUE(accelerator.has_value()) << text;
    return accelerator.value_or(Accelerator{});
}

std::vector<std::string> press_ctrl_alt(unsigned vk, unsigned scan) {
    return {key_down(VK_CONTROL, 0x1D), key_down(VK_MENU, 0x38), key_down(vk, scan),
            key_up(vk, scan),           key_up(VK_MENU, 0x38),   key_up(VK_CONTROL, 0x1D)};
}

class GlobalHotkeyService : public testing::Test {
  protected:
    void SetUp() override {
        auto created = create_global_hotkey_service();
        ASSERT_TRUE(created.ok()) << created.error();
        service = std::move(created.value());
    }
    GlobalHotKeyServicePtr service;
};

TEST_F(GlobalHotkeyService, RegistersAndReleasesTheCombination) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    ASSERT_TRUE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    EXPECT_FALSE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    EXPECT_FALSE(register_accelerator(*service, accelerator, log.handler()));
    unregister_accelerator(*service, accelerator);
    EXPECT_TRUE(combination_free(MOD_CONTROL | MOD_ALT, VK_F9));
    unregister_accelerator(*service, accelerator);
}

TEST_F(GlobalHotkeyService, CombinationHeldByAnotherProcessIsRefused) {
    HeldHotkey holder(MOD_CONTROL | MOD_SHIFT, VK_F10);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_SHIFT, VK_F10));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    EventLog log;
    EXPECT_FALSE(register_accelerator(*service, parsed("shift + ctrl + f10"), log.handler()));
    EXPECT_TRUE(register_accelerator(*service, parsed("Ctrl+Shift+F11"), log.handler()));
}

TEST_F(GlobalHotkeyService, PressAndReleaseFromAnotherProcessReachTheHandler) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F9, 0x43)));
    ASSERT_TRUE(pump_until([&] { return log.snapshot().size() >= 2; }, 5000));
    pump_for(100);
    const auto events = log.snapshot();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].state, HotKeyEventState::pressed);
    EXPECT_EQ(events[0].hotkey_id, accelerator.hotkey_id);
    EXPECT_EQ(events[0].thread, GetCurrentThreadId());
    EXPECT_EQ(events[1].state, HotKeyEventState::released);
    EXPECT_EQ(events[1].hotkey_id, accelerator.hotkey_id);
    EXPECT_NE(events[1].thread, GetCurrentThreadId());
}

TEST_F(GlobalHotkeyService, HoldsAThreadOnlyWhileAPressedKeyIsWatched) {
    const std::size_t before = own_thread_count();
    auto created = create_global_hotkey_service();
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(own_thread_count(), before);
    const Accelerator accelerator = parsed("Ctrl+Alt+F8");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*created.value(), accelerator, log.handler()));
    EXPECT_EQ(own_thread_count(), before);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F8, 0x42)));
        ASSERT_TRUE(pump_until([&] { return log.snapshot().size() >= 2u * (round + 1); }, 5000));
        EXPECT_TRUE(pump_until([&] { return own_thread_count() == before; }, 10000))
            << "round " << round << ": " << own_thread_count() << " threads, " << before
            << " before";
    }
    EXPECT_EQ(log.snapshot().back().state, HotKeyEventState::released);
}

TEST_F(GlobalHotkeyService, OtherCombinationsAndUnregisteredKeysReportNothing) {
    const Accelerator accelerator = parsed("Ctrl+Alt+F9");
    EventLog log;
    ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler()));
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F8, 0x42)));
    ASSERT_TRUE(send_keys({key_down(VK_CONTROL, 0x1D), key_down(VK_F9, 0x43), key_up(VK_F9, 0x43),
                           key_up(VK_CONTROL, 0x1D)}));
    pump_for(300);
    EXPECT_TRUE(log.snapshot().empty());

    unregister_accelerator(*service, accelerator);
    ASSERT_TRUE(send_keys(press_ctrl_alt(VK_F9, 0x43)));
    pump_for(300);
    EXPECT_TRUE(log.snapshot().empty());
}

TEST_F(GlobalHotkeyService, KeyNamesMapToTheirVirtualKeys) {
    struct Case {
        const char* text;
        UINT modifiers;
        UINT vk;
    };
    const Case cases[] = {
        {"Super+E", MOD_WIN, 'E'},
        {"Ctrl+Alt+Space", MOD_CONTROL | MOD_ALT, VK_SPACE},
        {"Shift+Alt+Numpad7", MOD_SHIFT | MOD_ALT, VK_NUMPAD7},
        {"Ctrl+Shift+`", MOD_CONTROL | MOD_SHIFT, VK_OEM_3},
        {"Ctrl+Alt+PageDown", MOD_CONTROL | MOD_ALT, VK_NEXT},
        {"Ctrl+Alt+F24", MOD_CONTROL | MOD_ALT, VK_F24},
    };
    for (const Case& c : cases) {
        EventLog log;
        const Accelerator accelerator = parsed(c.text);
        ASSERT_TRUE(register_accelerator(*service, accelerator, log.handler())) << c.text;
        EXPECT_FALSE(combination_free(c.modifiers, c.vk)) << c.text;
        unregister_accelerator(*service, accelerator);
        EXPECT_TRUE(combination_free(c.modifiers, c.vk)) << c.text;
    }
}

} // namespace
