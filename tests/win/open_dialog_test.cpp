// The dialog service's open command: the system's open dialog, answered by its controls from
// another thread as a user would.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <objbase.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "core/utf16.hpp"
#include "shell/app.hpp"
#include "shell/dialog_service.hpp"
#include "support/fixture_process.hpp"

namespace {

// Control ID inside the dialog that answer_dialog writes the path to before it confirms.
constexpr int FILE_NAME_EDIT = 1152;

struct DialogSearch {
    HWND found = nullptr;
};

// Called by EnumWindows for each top-level window, with a DialogSearch passed through the LPARAM.
// Class #32770 is shared by dialogs of every program, so the process check keeps another program's
// dialog from being answered. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK find_dialog(HWND window, LPARAM parameter) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (owner == GetCurrentProcessId() && lstrcmpW(name, L"#32770") == 0 &&
        IsWindowVisible(window)) {
        reinterpret_cast<DialogSearch*>(parameter)->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits for the dialog, then types `path` and confirms, or cancels when there is no path.
std::thread answer_dialog(std::optional<std::wstring> path) {
    // The path is captured by value because the thread goes on after answer_dialog has returned
    // and its parameter is gone.
    return std::thread([path] {
        DialogSearch search;
        // Up to 200 rounds of 50 ms, so about 10 seconds. If no dialog shows up, the thread ends
        // without answering and the caller's join still returns.
        for (int step = 0; step < 200 && !search.found; ++step) {
            Sleep(50);
            EnumWindows(find_dialog, reinterpret_cast<LPARAM>(&search));
        }
        if (!search.found)
            return;
        if (!path) {
            PostMessageW(search.found, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        // Setting the text waits until the dialog's thread has handled it, while the IDOK is
        // merely queued after it, so the path is in place before the confirmation arrives.
        SetDlgItemTextW(search.found, FILE_NAME_EDIT, path->c_str());
        PostMessageW(search.found, WM_COMMAND, IDOK, 0);
    });
}

Answer open_with(App& app, nlohmann::json options) {
    Plugin plugin = dialog_plugin();
    std::optional<Answer> answer;
    CommandCall call;
    call.command = "plugin:dialog|open";
    call.arguments = std::move(options);
    // The reply writes to a local by reference, so it has to come before open_with returns.
    // Without a reply the result is the error "no answer".
    call.reply = CommandReply([&answer](Answer given) { answer = std::move(given); });
    plugin.commands.at("open")(app, std::move(call));
    return answer.value_or(answer_error("no answer"));
}

struct OpenDialog : ::testing::Test {
    App app{AppManifest{}};
    TempFolder folder;
    // The test's thread enters a single-threaded apartment, which the shell's dialogs need;
    // TearDown leaves it again.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(OpenDialog, AnswersTheChosenFile) {
    const std::wstring file = folder.path() + L"\\chosen file.txt";
    std::ofstream(std::filesystem::path(file)) << "x";
    // The answering thread must start first: open_with holds this thread until the dialog is
    // closed.
    std::thread user = answer_dialog(file);
    const Answer answer = open_with(app, {{"directory", false}, {"multiple", false}});
    user.join();
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(nlohmann::json::parse(answer.text), wide_to_string(file));
}

TEST_F(OpenDialog, AnswersTheChosenFolder) {
    // A Cyrillic name shows that the path survives the way from UTF-16 to the UTF-8 JSON text.
    const std::wstring chosen = folder.path() + L"\\Папка";
    std::filesystem::create_directories(chosen);
    std::thread user = answer_dialog(chosen);
    const Answer answer = open_with(app, {{"directory", true}, {"multiple", false}});
    user.join();
    ASSERT_TRUE(answer.ok) << answer.text;
    EXPECT_EQ(nlohmann::json::parse(answer.text), wide_to_string(chosen));
}

TEST_F(OpenDialog, CancelAnswersNull) {
    std::thread user = answer_dialog(std::nullopt);
    const Answer answer = open_with(app, {{"directory", false}, {"multiple", false}});
    user.join();
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.text, "null");
}

TEST_F(OpenDialog, RefusesSeveralPathsAndOptionsThatAreNoObject) {
    // No answering thread is started here: both calls must be refused before a dialog opens.
    const Answer several = open_with(app, {{"multiple", true}});
    EXPECT_FALSE(several.ok);
    EXPECT_NE(several.text.find("several"), std::string::npos);
    EXPECT_FALSE(open_with(app, nlohmann::json::array()).ok);
}

} // namespace
