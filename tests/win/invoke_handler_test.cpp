// The dispatcher against the real application object and the real command bodies.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/invoke_handler.hpp"
#include "app/raw_input.hpp"
#include "app/windows_language.hpp"
#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "shell/webview_window.hpp"

namespace {

using nlohmann::json;

// One answer, waited for from any thread.
struct AnswerBox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<Answer> answer;
    // Counts the replies, because a second one would overwrite `answer` and otherwise go
    // unnoticed.
    int count = 0;

    // Returns at once if the answer is already there, as the predicate is checked before waiting.
    // After 20 seconds without one it returns nothing, so a lost reply fails the test instead of
    // hanging it.
    std::optional<Answer> wait() {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(20), [&] { return answer.has_value(); });
        return answer;
    }
};

// What the dispatcher returned, and the box that its reply fills now or later.
struct Dispatched {
    bool handled = false;
    std::shared_ptr<AnswerBox> box;
};

class Dispatcher : public ::testing::Test {
  protected:
    Dispatched dispatch(const std::string& command, json arguments, bool bytes = false,
                        WebviewWindow* window = nullptr) {
        // Shared between the reply and the caller, so an answer that arrives after the test has
        // stopped waiting still finds a live box.
        auto box = std::make_shared<AnswerBox>();
        CommandCall call;
        call.command = command;
        call.arguments = std::move(arguments);
        call.bytes_payload = bytes;
        call.window = window;
        call.reply = CommandReply([box](Answer answer) {
            std::lock_guard lock(box->mutex);
            // Count and answer change under one lock, so a reader never sees one without the
            // other.
            ++box->count;
            box->answer = std::move(answer);
            box->arrived.notify_all();
        });
        const bool handled = invoke_handler(app_, call);
        if (!handled) {
            // Left untouched: still unanswered, so the framework can answer it.
            EXPECT_FALSE(call.reply.answered()) << command;
            // Lets go of the refused reply, after the check that nobody has answered it.
            call.reply = CommandReply();
        }
        return {handled, box};
    }

    // A sync call: answered before the dispatcher returns.
    Answer answer_now(const std::string& command, json arguments, bool bytes = false,
                      WebviewWindow* window = nullptr) {
        auto dispatched = dispatch(command, std::move(arguments), bytes, window);
        EXPECT_TRUE(dispatched.handled) << command;
        std::lock_guard lock(dispatched.box->mutex);
        // Zero would mean that the answer was left to a later task, and two that the command
        // replied twice.
        EXPECT_EQ(dispatched.box->count, 1) << command;
        // A missing answer becomes a failed one with a text of its own, so the caller's checks
        // report it and never read an empty optional.
        return dispatched.box->answer.value_or(Answer{false, "<no answer>"});
    }

    App app_{AppManifest{}};
};

TEST_F(Dispatcher, LeavesNamesThatNoCommandHasUnhandled) {
    // Names must match exactly: other case, a trailing space, a longer word, another separator and
    // the empty name all miss.
    for (const char* name : {"Launch", "LAUNCH", "launch ", "launchx", "windows-language",
                             "windowsLanguage", "Ready", "", "plugin:dialog|open"}) {
        auto dispatched = dispatch(name, json::object());
        EXPECT_FALSE(dispatched.handled) << name;
    }
}

TEST_F(Dispatcher, RejectsUnreadableArgumentsWithoutRunningTheBody) {
    // This flag is shared by the whole process, so it is cleared first. If it is still false at
    // the end, neither `recording` case reached its body.
    RECORDING.store(false);
    struct Case {
        const char* command;
        json arguments;
        const char* text;
    };
    // Values are not converted: the string "true" and the number 1 are both refused as a boolean.
    // The message names the argument at fault, as with `hotkey`, which is missing although
    // `startup` is valid.
    const Case cases[] = {
        {"recording", json{{"enabled", "true"}},
         "invalid args `enabled` for command `recording`: invalid type: string \"true\", "
         "expected a boolean"},
        {"recording", json{{"enabled", 1}},
         "invalid args `enabled` for command `recording`: invalid type: integer `1`, expected a "
         "boolean"},
        {"update_tray", json{{"show", "a"}, {"quit", "b"}},
         "invalid args `tooltip` for command `update_tray`: command update_tray missing required "
         "key tooltip"},
        {"reset_layout", json{{"saved", 5}},
         "invalid args `saved` for command `reset_layout`: invalid type: integer `5`, expected a "
         "string"},
        {"apply_settings", json{{"startup", true}},
         "invalid args `hotkey` for command `apply_settings`: command apply_settings missing "
         "required key hotkey"},
        {"apply_settings", json{{"hotkey", "Ctrl+Alt+Space"}, {"startup", "no"}},
         "invalid args `startup` for command `apply_settings`: invalid type: string \"no\", "
         "expected a boolean"},
    };
    for (const Case& c : cases) {
        const Answer answer = answer_now(c.command, c.arguments);
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_EQ(answer.text, c.text);
    }
    EXPECT_FALSE(RECORDING.load());
}

TEST_F(Dispatcher, ABytesPayloadIsRejected) {
    // The same empty object without the bytes flag would lack `enabled`. The flag leads to a
    // message about the payload instead.
    const Answer answer = answer_now("recording", json::object(), true);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "invalid args `enabled` for command `recording`: command recording "
                           "expected a value for key enabled but the IPC call used a bytes "
                           "payload");
}

TEST_F(Dispatcher, WindowCommandsNeedACallingWebViewWindowBeforeTheirArguments) {
    // These calls have neither a window nor arguments. The message about the window shows which of
    // the two is checked first.
    for (const char* command : {"ready", "launch", "dismiss"}) {
        const Answer answer = answer_now(command, json::object());
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_EQ(answer.text, "the calling window is not a web-view window") << command;
    }
}

TEST_F(Dispatcher, RunsSyncBodiesAndWritesTheirValues) {
    const Answer language = answer_now("windows_language", json::object());
    ASSERT_TRUE(language.ok);
    // Answers are JSON text, so a string arrives in quotes and has to be parsed before the
    // comparison.
    EXPECT_EQ(json::parse(language.text), windows_language_name().value());

    // Not a simulating process: the layout is never reset.
    const Answer reset = answer_now("reset_layout", json{{"saved", "[]"}});
    EXPECT_TRUE(reset.ok);
    EXPECT_EQ(reset.text, "false");

    // A key that the command does not know, such as `extra`, is ignored. A body without a value
    // answers null.
    const Answer on = answer_now("recording", json{{"enabled", true}, {"extra", 1}});
    EXPECT_TRUE(on.ok);
    EXPECT_EQ(on.text, "null");
    EXPECT_TRUE(RECORDING.load());
    // Switches the flag back, which also leaves it clear for the tests that follow.
    EXPECT_EQ(answer_now("recording", json{{"enabled", false}}).text, "null");
    EXPECT_FALSE(RECORDING.load());
}

// A real top-level window standing in for the page's window "main".
struct PageWindow {
    // Created without WS_VISIBLE, so the window starts hidden. The check after the rejected
    // `ready` depends on that.
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    PageWindow() = default;
    // The handle has one owner, since a copy would destroy the same window a second time.
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;
    ~PageWindow() { DestroyWindow(hwnd); }
};

TEST_F(Dispatcher, ARejectedWindowCommandLeavesTheWindowAlone) {
    // Declared before the WebviewWindow that uses its handle, so it is destroyed after it.
    PageWindow page;
    ASSERT_NE(page.hwnd, nullptr);
    WebviewWindow window(app_, "main", page.hwnd);

    // `imported` has one element where two are expected. The window staying hidden shows that the
    // body did not run.
    const Answer ready = answer_now(
        "ready", json{{"hotkey", "Ctrl+Alt+Space"}, {"imported", {1}}, {"firstRun", true}}, false,
        &window);
    EXPECT_FALSE(ready.ok);
    EXPECT_EQ(ready.text, "invalid args `imported` for command `ready`: invalid length 1, "
                          "expected a tuple of size 2");
    EXPECT_FALSE(IsWindowVisible(page.hwnd)); // not shown

    // The window has to be visible from here on, or a `launch` that wrongly hid it could not be
    // noticed.
    ShowWindow(page.hwnd, SW_SHOW);
    const Answer launch = answer_now(
        "launch", json{{"path", "x.exe"}, {"reuse", false}, {"selected", 12}, {"newWindow", false}},
        false, &window);
    EXPECT_EQ(launch.text, "invalid args `selected` for command `launch`: invalid type: integer "
                           "`12`, expected a string");
    EXPECT_TRUE(IsWindowVisible(page.hwnd)); // not hidden

    // Without `selected` the arguments are accepted, so this answer comes from the body: x.exe is
    // not found, and the window stays open.
    const Answer missing = answer_now(
        "launch", json{{"path", "x.exe"}, {"reuse", false}, {"newWindow", false}}, false, &window);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.text, "@missing");
    EXPECT_TRUE(IsWindowVisible(page.hwnd));

    // The counterpart to the rejected calls: an accepted command does reach this window and hides
    // it.
    const Answer dismissed = answer_now("dismiss", json::object(), false, &window);
    EXPECT_TRUE(dismissed.ok);
    EXPECT_EQ(dismissed.text, "null");
    EXPECT_FALSE(IsWindowVisible(page.hwnd));
}

TEST_F(Dispatcher, HandsAsyncCommandsToTasksThatAnswerLater) {
    // Unlike a sync command, a missing argument is reported through the task: the call counts as
    // handled, and the rejection arrives in the box.
    auto icon = dispatch("icon", json::object());
    ASSERT_TRUE(icon.handled);
    const auto rejected = icon.box->wait();
    ASSERT_TRUE(rejected.has_value());
    EXPECT_FALSE(rejected->ok);
    EXPECT_EQ(rejected->text, "invalid args `path` for command `icon`: command icon missing "
                              "required key path");

    // No paths give an empty object, not null or an error.
    auto windows = dispatch("open_windows", json{{"paths", json::array()}});
    ASSERT_TRUE(windows.handled);
    const auto empty = windows.box->wait();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->ok);
    EXPECT_EQ(empty->text, "{}");

    auto programs = dispatch("running_programs", json::object());
    ASSERT_TRUE(programs.handled);
    const auto listed = programs.box->wait();
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(listed->ok);
    // Which programs run depends on the machine, so the test checks the shape of the answer and
    // not its content.
    EXPECT_TRUE(json::parse(listed->text).is_array());
}

} // namespace
