// The program that opens "https" links, through the shell's association, as collections on
// several threads ask for it while other threads of the process open and close handles.
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <shlwapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "core/unicode_lower.hpp"
#include "core/utf16.hpp"
#include "win/https_association.hpp"

namespace {

constexpr wchar_t COMMAND_KEY[] = L"Software\\Classes\\https\\shell\\open\\command";

std::optional<std::wstring> command_value() {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, COMMAND_KEY, nullptr, RRF_RT_REG_SZ, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

void set_command_value(const std::wstring& command) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, COMMAND_KEY, nullptr, REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::string lower(const std::optional<std::wstring>& path) {
    return path ? unicode_lower(wide_to_string(*path)) : std::string("(none)");
}

TEST(HttpsAssociation, AnswersTheProgramOfTheProtocolsOpenCommand) {
    EXPECT_EQ(lower(https_open_executable()), "c:\\windows\\system32\\winebrowser.exe");
}

TEST(HttpsAssociation, FollowsAChangeOfTheOpenCommand) {
    const auto saved = command_value();
    ASSERT_TRUE(saved);
    ASSERT_TRUE(https_open_executable());
    set_command_value(L"\"C:\\windows\\system32\\notepad.exe\" \"%1\"");
    const auto changed = https_open_executable();
    set_command_value(*saved);
    EXPECT_EQ(lower(changed), "c:\\windows\\system32\\notepad.exe");
    EXPECT_EQ(lower(https_open_executable()), "c:\\windows\\system32\\winebrowser.exe");
}

// A handle of this thread must stay its own: a query that closed a handle twice would close the
// event that took the freed number in between.
TEST(HttpsAssociation, QueriesOnSeveralThreadsCloseNoHandleOfAnotherThread) {
    constexpr int QUERY_THREADS = 4;
    constexpr int QUERIES = 300;
    std::atomic<int> running{QUERY_THREADS};
    std::atomic<int> answered{0};
    std::vector<std::thread> queries;
    for (int index = 0; index < QUERY_THREADS; ++index) {
        queries.emplace_back([&] {
            for (int query = 0; query < QUERIES; ++query)
                if (https_open_executable())
                    ++answered;
            --running;
        });
    }
    int events = 0;
    int lost = 0;
    int refused = 0;
    // No assertion may leave this loop while the query threads run.
    while (running > 0) {
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (event == nullptr) {
            ++refused;
            continue;
        }
        ++events;
        for (int check = 0; check < 20; ++check) {
            if (WaitForSingleObject(event, 0) != WAIT_TIMEOUT) {
                ++lost;
                break;
            }
        }
        if (!CloseHandle(event))
            ++lost;
    }
    for (std::thread& thread : queries)
        thread.join();
    EXPECT_EQ(answered, QUERY_THREADS * QUERIES);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(lost, 0) << "of " << events << " events";
}

} // namespace
