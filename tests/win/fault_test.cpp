// What a throw does where nothing may catch it and carry on: in setup it is a setup error, on
// the event loop it ends the process naming the place. Each case runs in a process of its own.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "core/broken_invariant.hpp"
#include "shell/app.hpp"
#include "shell/app_builder.hpp"
#include "shell/app_core.hpp"
#include "shell/event_loop.hpp"
#include "shell/page_commands.hpp"
#include "support/child_case.hpp"
#include "support/fixture_process.hpp"

namespace {

constexpr const wchar_t* CHILD_VARIABLE = L"TESSARIN_FAULT_CHILD";

std::wstring own_path() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

class FaultChild : public testing::Test {
  protected:
    void SetUp() override {
        if (GetEnvironmentVariableW(CHILD_VARIABLE, nullptr, 0) == 0)
            GTEST_SKIP() << "runs only in a child started by the fault tests";
    }
};

ChildCase run_child(const wchar_t* test) {
    SetEnvironmentVariableW(CHILD_VARIABLE, L"1");
    ChildCase run = run_child_case(own_path(), test, {});
    SetEnvironmentVariableW(CHILD_VARIABLE, nullptr);
    return run;
}

// The application with no window, its setup step `setup` and command handler `handler`; returns
// only when the loop ends.
void run_app_with_setup(SetupStep setup, CommandHandler handler = nullptr) {
    AppBuilder builder;
    builder.setup(std::move(setup));
    if (handler)
        builder.invoke_handler(std::move(handler));
    const Error error = std::move(builder).run(AppManifest{});
    ADD_FAILURE() << "the application ended: " << error.text;
}

} // namespace

TEST_F(FaultChild, SetupThrows) {
    run_app_with_setup([](App&) -> Status { throw std::runtime_error("no tray today"); });
}

TEST_F(FaultChild, LoopWorkThrows) {
    run_app_with_setup([](App& app) -> Status {
        post_to_loop(app.core(), [] { throw std::logic_error("order lost"); });
        return success();
    });
}

// A command body that throws ends the process before anything answers the call.
TEST_F(FaultChild, CommandBodyThrows) {
    run_app_with_setup(
        [](App& app) -> Status {
            CommandReply reply(
                [](Answer answer) { std::fprintf(stderr, "answered: %s\n", answer.text.c_str()); });
            post_page_command(
                app, "main",
                CommandCall{"launch", nlohmann::json::object(), false, nullptr, std::move(reply)});
            return success();
        },
        [](App&, CommandCall&) -> bool { throw std::runtime_error("body lost its state"); });
}

struct FaultCase {
    const wchar_t* test;
    int exit_code;
    std::vector<std::string> error_texts; // each found in the child's standard error stream
    std::string absent = "answered";      // never found there
};

TEST(Faults, EndTheProcessWithTheirText) {
    const FaultCase cases[] = {
        {L"FaultChild.SetupThrows",
         101,
         {"Failed to setup app: error encountered during setup hook: no tray today"}},
        // The broken invariant names the place that caught it.
        {L"FaultChild.LoopWorkThrows",
         BROKEN_INVARIANT_EXIT_CODE,
         {"broken invariant: event loop: order lost (", "event_loop.cpp:"}},
        {L"FaultChild.CommandBodyThrows",
         BROKEN_INVARIANT_EXIT_CODE,
         {"broken invariant: command launch: body lost its state (", "page_commands.cpp:"}},
    };
    for (const auto& c : cases) {
        const ChildCase run = run_child(c.test);
        EXPECT_EQ(run.exit_code, c.exit_code) << narrow(c.test);
        for (const auto& text : c.error_texts)
            EXPECT_NE(run.error_output.find(text), std::string::npos)
                << narrow(c.test) << ": " << run.error_output;
        EXPECT_EQ(run.error_output.find(c.absent), std::string::npos)
            << narrow(c.test) << ": " << run.error_output;
    }
}
