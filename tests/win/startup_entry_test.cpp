/*
 * Checks how the value that starts the program with Windows is read, written and deleted. The
 * StartupEntry tests plant a value under their sandbox, call startup_entry_enabled or
 * set_startup_entry, and compare the stored bytes. Behaviour that depends on the executable's own
 * path runs in a copied executable: the parent passes the sandbox's subkey in an environment
 * variable, the child test joins that sandbox, and its outcome comes back as an exit code or a
 * registry value.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/startup_enabled.hpp"
#include "core/utf16.hpp"
#include "support/child_case.hpp"
#include "support/hkcu_sandbox.hpp"
#include "win/startup_entry.hpp"

// The Run value under a sandboxed HKEY_CURRENT_USER of the test prefix's registry.

namespace {

constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* VALUE_NAME = L"Tessarin";
// Also tells a child from an ordinary run: the child tests skip themselves while it is unset.
constexpr const wchar_t* CHILD_SANDBOX_VARIABLE = L"TESSARIN_TEST_STARTUP_SANDBOX";
// Where a child copy leaves the answer it got, below the sandbox's root.
constexpr const wchar_t* CHILD_ANSWER_VALUE = L"ChildAnswer";

// The buffer has room for the longest path Windows allows. The call returns the length without the
// ending NUL, so the resize leaves just the path.
std::wstring own_path() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

// The size counts bytes and includes the ending NUL: 10 characters are stored as 22 bytes.
// RegSetKeyValueW creates the key when it is absent, so tests that plant a value need no
// make_run_key.
void plant_value(DWORD type, const std::wstring& data) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, type, data.c_str(),
                              static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Creates the key with no value in it, to tell an absent value from an absent key.
void make_run_key() {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// The value as raw bytes, so that tests can check its exact size and its ending NUL as well as its
// text.
struct StoredValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

std::optional<StoredValue> stored_value() {
    StoredValue value;
    // 131,072 bytes, enough for the longest value planted here (80,002 bytes).
    value.bytes.resize(1 << 17);
    DWORD size = static_cast<DWORD>(value.bytes.size());
    // Accepts every type and leaves variables unexpanded, so the data comes back as stored. Any
    // failure gives an empty optional, not only an absent value.
    if (RegGetValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, RRF_RT_ANY | RRF_NOEXPAND, &value.type,
                     value.bytes.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.bytes.resize(size);
    return value;
}

// Keeps the ending NUL as part of the text, which is why comparisons with a literal add L'\0'.
std::wstring stored_text(const StoredValue& value) {
    return {reinterpret_cast<const wchar_t*>(value.bytes.data()),
            value.bytes.size() / sizeof(wchar_t)};
}

// Built by the program's own function; the tests with the fixed 74-byte line check its form
// independently.
std::wstring own_line() {
    return startup_line_for(own_path());
}

// Looks at the key and not the value, because deleting the value must leave the key.
bool run_key_exists() {
    HKEY key = nullptr;
    const bool exists =
        RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (exists)
        RegCloseKey(key);
    return exists;
}

class StartupEntry : public testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so no test sees a value left by another.
    HkcuSandbox sandbox;
};

TEST(StartupLine, QuotesThePathAndEndsWithOneNul) {
    const std::wstring line = startup_line_for(L"C:\\Tools\\launcher.exe");
    EXPECT_EQ(line, std::wstring(L"\"C:\\Tools\\launcher.exe\" --background") + L'\0');
    // The path has 21 characters, the quotes make 23, the space and switch add 13 and the NUL
    // makes 37; at two bytes each that is 74.
    EXPECT_EQ(line.size() * sizeof(wchar_t), 74u);
}

TEST_F(StartupEntry, CommandLineNamesTheRunningExecutable) {
    const auto line = startup_command_line();
    ASSERT_TRUE(std::holds_alternative<std::wstring>(line));
    EXPECT_EQ(std::get<std::wstring>(line), own_line());
}

// Turning off something that was never on succeeds and must not create the key as a side effect.
TEST_F(StartupEntry, AbsentKeyReadsFalseAndDisablingTouchesNothing) {
    ASSERT_FALSE(run_key_exists());
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(false)));
    EXPECT_EQ(set_startup_entry(false), std::nullopt);
    EXPECT_FALSE(run_key_exists());
}

// Checks the write twice, by the raw type and text and by the program's own reading.
TEST_F(StartupEntry, AbsentValueReadsFalseAndEnablingWritesIt) {
    make_run_key();
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(false)));
    EXPECT_EQ(set_startup_entry(true), std::nullopt);
    const auto value = stored_value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored_text(*value), own_line());
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
}

TEST_F(StartupEntry, EnablingWithoutAKeyCreatesIt) {
    EXPECT_EQ(set_startup_entry(true), std::nullopt);
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
}

TEST_F(StartupEntry, InForceEnablingKeepsItAndDisablingDeletes) {
    // Builds the quoted path with its switch by hand, so that the line recognised does not come
    // from the function under test.
    plant_value(REG_SZ, own_path().insert(0, L"\"") + L"\" --background");
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
    EXPECT_EQ(set_startup_entry(true), std::nullopt);
    EXPECT_EQ(stored_text(*stored_value()), own_line());

    EXPECT_EQ(set_startup_entry(false), std::nullopt);
    EXPECT_FALSE(stored_value());
    // Only the value goes; the key is shared with other programs and must stay.
    EXPECT_TRUE(run_key_exists());
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(false)));
}

// Windows starts this program from its path in any letter case or short-name form, so such a
// value is in force: turning it on keeps it as it is, turning it off deletes it.
TEST_F(StartupEntry, OwnPathInAnotherFormIsInForce) {
    std::wstring upper = own_path();
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    // If the path were already in upper case, or had no separate short form, the loop would only
    // repeat the ordinary case, so the test stops instead.
    ASSERT_NE(upper, own_path());
    std::wstring short_form(MAX_PATH, L'\0');
    // The call returns the length without the NUL, or 0 on failure, which leaves an empty string
    // for the next assertion to catch.
    short_form.resize(GetShortPathNameW(own_path().c_str(), short_form.data(), MAX_PATH));
    ASSERT_FALSE(short_form.empty());
    ASSERT_NE(short_form, own_path());
    for (const std::wstring& form : {upper, short_form}) {
        SCOPED_TRACE(wide_to_string(form));
        const std::wstring line = L"\"" + form + L"\" --background";
        plant_value(REG_SZ, line);
        EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
        EXPECT_EQ(set_startup_entry(true), std::nullopt);
        // Compared with the planted line and not with own_line(), to show that enabling did not
        // rewrite it.
        EXPECT_EQ(stored_text(*stored_value()), line + L'\0');
        EXPECT_EQ(set_startup_entry(false), std::nullopt);
        EXPECT_FALSE(stored_value());
    }
}

TEST_F(StartupEntry, OtherLinesAreNotInForce) {
    // Each line misses by one thing: another folder, a path one letter longer, an extra argument,
    // no switch, or no quotes.
    const std::wstring others[] = {
        L"\"C:\\Elsewhere\\Tessarin.exe\" --background",
        L"\"" + own_path() + L"x\" --background",
        L"\"" + own_path() + L"\" --background --extra",
        L"\"" + own_path() + L"\"",
        own_path() + L" --background",
    };
    for (const std::wstring& other : others) {
        SCOPED_TRACE(testing::Message() << other.size() << " units");
        plant_value(REG_SZ, other);
        EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(false)));
        // Turning it off leaves another copy's value alone; turning it on replaces it.
        EXPECT_EQ(set_startup_entry(false), std::nullopt);
        // An assertion, because the next line reads through the optional.
        ASSERT_TRUE(stored_value());
        EXPECT_EQ(stored_text(*stored_value()), other + L'\0');
        EXPECT_EQ(set_startup_entry(true), std::nullopt);
        EXPECT_EQ(stored_text(*stored_value()), own_line());
    }
}

TEST_F(StartupEntry, RefusedDeletionIsReported) {
    plant_value(REG_SZ, own_path().insert(0, L"\"") + L"\" --background");
    // Comes after planting, since the denial would stop the test's own write too.
    deny_value_changes(RUN_KEY);
    EXPECT_EQ(set_startup_entry(false),
              std::optional<std::string>("@startupError: " + std::to_string(ERROR_ACCESS_DENIED)));
    // A refused deletion changes nothing, so the entry still reads as in force.
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
}

TEST_F(StartupEntry, RefusedWriteIsReported) {
    deny_value_changes(RUN_KEY);
    EXPECT_EQ(set_startup_entry(true),
              std::optional<std::string>("@startupError: " + std::to_string(ERROR_ACCESS_DENIED)));
    EXPECT_FALSE(stored_value());
}

// A value that cannot be understood is reported as an error, not as false, and neither turning on
// nor turning off may touch it.
TEST_F(StartupEntry, UnreadableValueIsAnErrorAndNothingIsWritten) {
    const DWORD number = 7;
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, REG_DWORD, &number, sizeof number),
        ERROR_SUCCESS);
    const auto read = startup_entry_enabled();
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read),
              "@startupError: " + std::to_string(ERROR_UNSUPPORTED_TYPE));
    // Enabling reads the value first and hands on the same error, so the number stays as it was.
    EXPECT_EQ(set_startup_entry(true), std::get<std::string>(read));
    EXPECT_EQ(stored_value()->type, static_cast<DWORD>(REG_DWORD));

    // Longer than the 65,536-byte read buffer.
    plant_value(REG_SZ, std::wstring(40000, L'x'));
    // 40,000 characters and the NUL take 80,002 bytes, so the read ends with ERROR_MORE_DATA.
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(
                                           "@startupError: " + std::to_string(ERROR_MORE_DATA))));
    EXPECT_EQ(set_startup_entry(false),
              std::optional<std::string>("@startupError: " + std::to_string(ERROR_MORE_DATA)));
    EXPECT_EQ(stored_value()->bytes.size(), 80002u);
}

// Runs a copy of this program at `copy` with one child test, inside this test's sandbox; answers
// its exit code. A child test that did not run to its end fails the calling test.
DWORD run_copy(const HkcuSandbox& sandbox, const std::wstring& copy, const std::wstring& test) {
    // Set before the start because a child inherits the environment as it is then, and cleared
    // afterwards so that later child tests in this process still skip.
    SetEnvironmentVariableW(CHILD_SANDBOX_VARIABLE, sandbox.subkey().c_str());
    const ChildCase child = run_child_case(copy, L"StartupEntryChild." + test, {});
    SetEnvironmentVariableW(CHILD_SANDBOX_VARIABLE, nullptr);
    EXPECT_TRUE(child.completed) << "the child test did not run: " << wide_to_string(test);
    return static_cast<DWORD>(child.exit_code);
}

// A copy of this program at C:\Tools\launcher.exe writes the value for its own path.
TEST_F(StartupEntry, CopyAtToolsWritesSeventyFourBytes) {
    // The result is ignored, as the folder may exist already.
    CreateDirectoryW(L"C:\\Tools", nullptr);
    const std::wstring copy = L"C:\\Tools\\launcher.exe";
    ASSERT_TRUE(CopyFileW(own_path().c_str(), copy.c_str(), FALSE)) << GetLastError();
    EXPECT_EQ(run_copy(sandbox, copy, L"EnableForOwnPath"), 0u);
    // Deleted before the assertions, which could end the test early and leave the copy behind.
    DeleteFileW(copy.c_str());

    const auto value = stored_value();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(value->bytes.size(), 74u);
    EXPECT_EQ(stored_text(*value),
              std::wstring(L"\"C:\\Tools\\launcher.exe\" --background") + L'\0');
    // The value names the copy's path, so for this executable it is another program's line.
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(false)));
}

// What `startup_enabled` answered in a copy at `copy`.
std::string child_answer(const HkcuSandbox& sandbox, const std::wstring& copy) {
    // Removes the answer of an earlier call, so that a child that writes nothing cannot appear to
    // have answered.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, nullptr, CHILD_ANSWER_VALUE);
    // The texts in angle brackets match no expected answer, so a failed child shows up as a plain
    // mismatch.
    if (run_copy(sandbox, copy, L"StartupEnabledAnswers") != 0)
        return "<child failed>";
    std::wstring text(4096, L'\0');
    DWORD size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, nullptr, CHILD_ANSWER_VALUE, RRF_RT_REG_SZ, nullptr,
                     text.data(), &size) != ERROR_SUCCESS)
        return "<no answer>";
    return wide_to_string(text);
}

// A portable copy answers null without reading the value: an unreadable value would be an error.
TEST_F(StartupEntry, PortableCopyAnswersNullWithoutReadingTheRegistry) {
    // The process id keeps runs that overlap from sharing a folder.
    const std::wstring folder = L"C:\\Tools\\portable-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(L"C:\\Tools", nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring copy = folder + L"\\launcher.exe";
    const std::wstring marker = folder + L"\\Tessarin.portable";
    ASSERT_TRUE(CopyFileW(own_path().c_str(), copy.c_str(), FALSE)) << GetLastError();
    // An empty file is enough: its presence beside the executable makes the copy portable.
    CloseHandle(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const DWORD number = 7;
    ASSERT_EQ(
        RegSetKeyValueW(HKEY_CURRENT_USER, RUN_KEY, VALUE_NAME, REG_DWORD, &number, sizeof number),
        ERROR_SUCCESS);

    // Three answers from one copy: with the marker, null despite the unreadable number; without
    // it, the type error, which proves that the value is now read; with a proper line for the
    // copy's path, true.
    EXPECT_EQ(child_answer(sandbox, copy), "null");
    DeleteFileW(marker.c_str());
    EXPECT_EQ(child_answer(sandbox, copy),
              "@startupError: " + std::to_string(ERROR_UNSUPPORTED_TYPE));
    plant_value(REG_SZ, L"\"" + copy + L"\" --background");
    EXPECT_EQ(child_answer(sandbox, copy), "true");

    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// An unset variable gives length 0 and so an empty string, which the child tests take as the sign
// to skip.
std::wstring child_variable(const wchar_t* name) {
    std::wstring value(512, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size())));
    return value;
}

TEST(StartupEntryChild, EnableForOwnPath) {
    const std::wstring subkey = child_variable(CHILD_SANDBOX_VARIABLE);
    if (subkey.empty())
        GTEST_SKIP() << "runs only in a copy started by CopyAtToolsWritesSeventyFourBytes";
    // Joining comes before any other registry use, so that the value lands where the parent looks
    // for it.
    ASSERT_TRUE(HkcuSandbox::join(subkey));
    EXPECT_EQ(set_startup_entry(true), std::nullopt);
    EXPECT_EQ(startup_entry_enabled(), (std::variant<bool, std::string>(true)));
}

TEST(StartupEntryChild, StartupEnabledAnswers) {
    const std::wstring subkey = child_variable(CHILD_SANDBOX_VARIABLE);
    if (subkey.empty())
        GTEST_SKIP() << "runs only in a copy started by PortableCopyAnswersNull...";
    ASSERT_TRUE(HkcuSandbox::join(subkey));
    // Stores the answer's text as it is, so that the parent can tell null, true and an error
    // apart, which an exit code could not do.
    const std::wstring text = utf8_to_wide(startup_enabled().text);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, nullptr, CHILD_ANSWER_VALUE, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

} // namespace
