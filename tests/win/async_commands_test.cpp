// The four asynchronous commands through the real dispatcher, application object and run time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <windows.h>

#include "app/async_commands.hpp"
#include "app/invoke_handler.hpp"
#include "shell/app.hpp"
#include "shell/command_call.hpp"
#include "support/thread_count.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The answers of one call, with the thread that sent each.
struct Answers {
    // Guards the answers and the sender, which are written by whichever thread replies.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
    std::thread::id sender;

    std::optional<Answer> wait(std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(mutex);
        // The predicate also covers an answer that came before the wait began, which would
        // otherwise cost the full limit.
        if (!arrived.wait_for(lock, limit, [&] { return !answers.empty(); }))
            return std::nullopt;
        // Copied and left in the list, so count() still includes it and a second answer can be
        // detected.
        return answers.front();
    }

    std::size_t count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
};

CommandCall make_call(const std::string& command, json arguments,
                      const std::shared_ptr<Answers>& answers) {
    CommandCall call;
    call.command = command;
    call.arguments = std::move(arguments);
    // The reply holds a share of the answers, so one that arrives after the test has dropped its
    // own pointer still has somewhere to write.
    call.reply = CommandReply([answers](Answer answer) {
        std::lock_guard lock(answers->mutex);
        answers->answers.push_back(std::move(answer));
        answers->sender = std::this_thread::get_id();
        answers->arrived.notify_all();
    });
    return call;
}

// A gate that blocking jobs wait at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened_signal;
    bool opened = false;
    // Counts arrivals and is not lowered again. Atomic because the test polls it without taking
    // the mutex.
    std::atomic<int> waiting{0};

    void pass() {
        std::unique_lock lock(mutex);
        ++waiting;
        // Jobs that arrive after open() find the flag set and do not block, as nothing closes the
        // gate again.
        opened_signal.wait(lock, [&] { return opened; });
    }
    void open() {
        std::lock_guard lock(mutex);
        opened = true;
        opened_signal.notify_all();
    }
};

class AsyncCommands : public testing::Test {
  protected:
    std::shared_ptr<Answers> dispatch(const std::string& command, json arguments) {
        auto answers = std::make_shared<Answers>();
        CommandCall call = make_call(command, std::move(arguments), answers);
        // True says that the command was taken, not that it is finished; the answer arrives later
        // through the returned object.
        EXPECT_TRUE(invoke_handler(app, call)) << command;
        return answers;
    }

    Answer answer_of(const std::string& command, json arguments) {
        const auto answer = dispatch(command, std::move(arguments))->wait();
        // A call that times out gives a text no command produces, so the caller's comparison fails
        // with a readable message.
        return answer.value_or(Answer{false, "<no answer>"});
    }

    // A `running_programs` call whose job waits at the gate.
    std::shared_ptr<Answers> start_gated(Gate& gate) {
        auto answers = std::make_shared<Answers>();
        // The real command with its job swapped, so argument reading, scheduling and answering
        // stay as in the program.
        auto command = running_programs_command();
        // The gate is captured by reference and must outlive the job, so a test has to open it and
        // wait for the answers before it goes out of scope.
        command.job = [&gate](std::monostate) {
            gate.pass();
            return json::array();
        };
        // Started directly, because the dispatcher takes a command name and leaves no place to
        // hand in a changed job.
        spawn_async_command(app.async_runtime(),
                            make_call("running_programs", json::object(), answers),
                            std::move(command));
        return answers;
    }

    // Each test gets a new fixture and with it an application and run time of its own.
    App app{AppManifest{}};
    const std::string notepad = "C:\\windows\\system32\\notepad.exe";
};

TEST_F(AsyncCommands, AnswerTextsOfEachCommand) {
    const Answer icon = answer_of("icon", {{"path", notepad}});
    ASSERT_TRUE(icon.ok);
    // The answer is a JSON string, so it is parsed first to drop the quotes before the prefix is
    // compared.
    EXPECT_EQ(json::parse(icon.text).get<std::string>().rfind("data:image/png;base64,", 0), 0u);

    // A file that does not exist is not an error: the answer is null.
    EXPECT_EQ(answer_of("icon", {{"path", "C:\\nowhere\\none.exe"}}).text, "null");

    const Answer defaults = answer_of("defaults", json::object());
    ASSERT_TRUE(defaults.ok) << defaults.text;
    const json list = json::parse(defaults.text);
    ASSERT_TRUE(list.is_array());
    // Entries are arrays of three, a 0 or 1 followed by two strings. The list depends on the
    // machine and may be empty, in which case this loop checks nothing.
    for (const json& entry : list) {
        ASSERT_EQ(entry.size(), 3u) << entry;
        EXPECT_TRUE(entry[0] == 0 || entry[0] == 1) << entry;
        EXPECT_TRUE(entry[1].is_string() && entry[2].is_string()) << entry;
    }

    EXPECT_EQ(answer_of("open_windows", {{"paths", json::array()}}).text, "{}");
    // The relative path must not make the call fail; which windows are found depends on the
    // desktop, so the shape alone is checked.
    const Answer windows = answer_of("open_windows", {{"paths", {notepad, "relative.exe"}}});
    ASSERT_TRUE(windows.ok);
    EXPECT_TRUE(json::parse(windows.text).is_object());

    const Answer programs = answer_of("running_programs", json::object());
    ASSERT_TRUE(programs.ok);
    const json running = json::parse(programs.text);
    ASSERT_TRUE(running.is_array());
    for (const json& program : running) {
        EXPECT_TRUE(program.contains("name") && program.contains("path") &&
                    program.contains("background"))
            << program;
    }
}

TEST_F(AsyncCommands, ArgumentErrorsAreAnsweredFromAWorker) {
    struct Case {
        const char* command;
        json arguments;
        const char* text;
    };
    // Covers a missing key, a value of the wrong type, and a list with one wrong element:
    // {"C:\\a.exe", 3} is reported as integer `3`, still under the name of the whole argument.
    const Case cases[] = {
        {"icon", json::object(),
         "invalid args `path` for command `icon`: command icon missing required key path"},
        {"icon",
         {{"path", 5}},
         "invalid args `path` for command `icon`: invalid type: integer `5`, expected a string"},
        {"open_windows", json::object(),
         "invalid args `paths` for command `open_windows`: command open_windows missing required "
         "key paths"},
        {"open_windows",
         {{"paths", nullptr}},
         "invalid args `paths` for command `open_windows`: invalid type: null, expected a "
         "sequence"},
        {"open_windows",
         {{"paths", {"C:\\a.exe", 3}}},
         "invalid args `paths` for command `open_windows`: invalid type: integer `3`, expected a "
         "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        const auto answers = dispatch(c.command, c.arguments);
        const auto answer = answers->wait();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(answer->ok);
        EXPECT_EQ(answer->text, c.text);
        // Even an argument error is sent from another thread, so the caller gets it the same way
        // as a result. Reading the sender without the lock is fine here, since wait() has already
        // seen the answer stored with it.
        EXPECT_NE(answers->sender, std::this_thread::get_id());
    }
}

TEST_F(AsyncCommands, ManyCallsFromSeveralThreadsAreEachAnsweredOnce) {
    std::vector<std::shared_ptr<Answers>> all;
    std::mutex all_mutex;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                std::shared_ptr<Answers> answers;
                // Shifts the order by thread: thread 0 goes through cases 0, 1, 2, 3, 0, 1 and
                // thread 1 begins at case 1, so different commands run side by side.
                switch ((t + i) % 4) {
                case 0:
                    answers = dispatch("icon", {{"path", notepad}});
                    break;
                case 1:
                    answers = dispatch("open_windows", {{"paths", {notepad}}});
                    break;
                case 2:
                    answers = dispatch("running_programs", json::object());
                    break;
                default:
                    // The missing path makes this one an error answer, so errors are mixed with
                    // results.
                    answers = dispatch("icon", json::object());
                }
                // Taken after the dispatch, so the calls themselves can overlap and the shared
                // list alone is serialised.
                std::lock_guard lock(all_mutex);
                all.push_back(answers);
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    // Four threads with six calls each give 24. The callers have been joined, so the list needs no
    // lock from here on.
    ASSERT_EQ(all.size(), 24u);
    for (const auto& answers : all)
        EXPECT_TRUE(answers->wait());
    // A duplicate answer could come later than the first, so some time passes before the counts
    // are compared with one.
    std::this_thread::sleep_for(200ms);
    for (const auto& answers : all)
        EXPECT_EQ(answers->count(), 1u);
}

TEST_F(AsyncCommands, SlowJobsBlockNeitherTheCallerNorTheWorkers) {
    Gate gate;
    std::vector<std::shared_ptr<Answers>> gated;
    // More slow jobs than the run time has workers.
    for (int i = 0; i < 4; ++i)
        gated.push_back(start_gated(gate));
    // Polls for up to two seconds, 200 times 10 ms, until all four jobs stand at the gate
    // together.
    for (int i = 0; i < 200 && gate.waiting < 4; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(gate.waiting, 4) << "the slow jobs did not start side by side";

    // A sync command answers at once, and other async calls are served meanwhile.
    auto language = std::make_shared<Answers>();
    CommandCall call = make_call("windows_language", json::object(), language);
    ASSERT_TRUE(invoke_handler(app, call));
    // Counted straight after the call with no wait, which shows that this command answers before
    // invoke_handler returns.
    EXPECT_EQ(language->count(), 1u);
    EXPECT_TRUE(dispatch("icon", {{"path", notepad}})->wait(20s));
    EXPECT_EQ(dispatch("icon", json::object())->wait(20s).value_or(Answer{}).ok, false);

    // Still no answer from the gated jobs, so the calls above were served while all four were
    // blocked.
    for (const auto& answers : gated)
        EXPECT_EQ(answers->count(), 0u);
    gate.open();
    for (const auto& answers : gated) {
        const auto answer = answers->wait();
        ASSERT_TRUE(answer);
        // The empty array returned by the gated job, written as JSON.
        EXPECT_EQ(answer->text, "[]");
    }
}

TEST_F(AsyncCommands, FaultingJobsEndOnlyThemselves) {
    auto icon = icon_command();
    icon.job = [](IconArgs) -> std::optional<std::string> {
        // For an icon a fault counts as having none: the answer is a success with null, the same
        // as for a missing file.
        throw std::runtime_error("no icon today");
    };
    auto icon_answers = std::make_shared<Answers>();
    spawn_async_command(app.async_runtime(), make_call("icon", {{"path", notepad}}, icon_answers),
                        std::move(icon));
    const auto icon_answer = icon_answers->wait();
    ASSERT_TRUE(icon_answer);
    EXPECT_TRUE(icon_answer->ok);
    EXPECT_EQ(icon_answer->text, "null");

    auto programs = running_programs_command();
    programs.job = [](std::monostate) -> json {
        // The quotes in the message test the escaping: the answer must contain it as a quoted
        // string, "lost \"it\"".
        throw std::runtime_error("lost \"it\"");
    };
    auto program_answers = std::make_shared<Answers>();
    spawn_async_command(app.async_runtime(),
                        make_call("running_programs", json::object(), program_answers),
                        std::move(programs));
    const auto program_answer = program_answers->wait();
    ASSERT_TRUE(program_answer);
    EXPECT_FALSE(program_answer->ok);
    EXPECT_NE(program_answer->text.find("task "), std::string::npos) << program_answer->text;
    EXPECT_NE(program_answer->text.find("faulted"), std::string::npos) << program_answer->text;
    EXPECT_NE(program_answer->text.find(R"("lost \"it\"")"), std::string::npos)
        << program_answer->text;
    // The fault text must not look like one of the codes that begin with @, such as "@invalidKey".
    EXPECT_NE(program_answer->text.front(), '@');

    auto defaults = defaults_command();
    defaults.job = [](std::monostate) -> std::vector<Suggestion> {
        // Not derived from std::exception, so it has no message to pass on; it must still become
        // an error answer and not end the process.
        throw 42;
    };
    auto defaults_answers = std::make_shared<Answers>();
    spawn_async_command(app.async_runtime(),
                        make_call("defaults", json::object(), defaults_answers),
                        std::move(defaults));
    const auto defaults_answer = defaults_answers->wait();
    ASSERT_TRUE(defaults_answer);
    EXPECT_FALSE(defaults_answer->ok);
    EXPECT_NE(defaults_answer->text.find("faulted"), std::string::npos) << defaults_answer->text;

    // The process and the run time go on.
    EXPECT_EQ(answer_of("open_windows", {{"paths", json::array()}}).text, "{}");
}

} // namespace

namespace {

// A run time holds no thread before its first command and none once it has been idle a while.
TEST(AsyncRunTime, HoldsThreadsOnlyWhileCommandsRun) {
    // Read before the application exists, so the next check shows that creating one starts no
    // thread.
    const std::size_t before = own_thread_count();
    App app{AppManifest{}};
    EXPECT_EQ(own_thread_count(), before);
    // The second command starts after the threads of the first have gone, so it also shows that
    // the run time can start threads again.
    for (const char* command : {"running_programs", "icon"}) {
        auto answers = std::make_shared<Answers>();
        // Both commands get the same arguments; running_programs needs none and must answer
        // despite the extra path.
        CommandCall call =
            make_call(command, {{"path", "C:\\windows\\system32\\notepad.exe"}}, answers);
        ASSERT_TRUE(invoke_handler(app, call)) << command;
        ASSERT_TRUE(answers->wait()) << command;
        // Threads end some time after the answer, so the count is polled every 50 ms for up to 15
        // seconds before it is judged.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (own_thread_count() != before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(own_thread_count(), before) << "after " << command;
    }
}

} // namespace
