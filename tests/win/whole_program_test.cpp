// Tessarin.exe itself, copied into a folder of the test's own and started from another current
// folder, its web view replaced by an address file: the portable data folder that start-up
// creates, the embedded page and the command protocol over its loopback server.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/fixture_process.hpp"
#include "support/hotkey_support.hpp"
#include "support/paths.hpp"
#include "support/program_copy.hpp"
#include "support/tessarin_process.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary mode so that line endings and every other byte stay as stored, which the
// byte-for-byte comparison with served bodies needs. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct HttpAnswer {
    int status = 0;
    // Begins with the status line and keeps the server's own letter case; the blank line that ends
    // the headers is left out.
    std::string headers;
    std::string body;
};

// A socket, closed on every path.
struct Socket {
    SOCKET handle = INVALID_SOCKET;
    Socket() = default;
    // The destructor closes the handle, so a copy would close the same socket a second time.
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (handle != INVALID_SOCKET) {
            closesocket(handle);
        }
    }
};

// One request to the program's loopback server, addressed to the page's origin as a browser
// sends it through the proxy setting.
std::optional<HttpAnswer> request(int port, const std::string& method, const std::string& path,
                                  const std::string& cookie, const std::string& body = "") {
    Socket socket;
    socket.handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket.handle == INVALID_SOCKET) {
        return std::nullopt;
    }
    // In milliseconds, and for each recv rather than the whole exchange. When it expires recv
    // fails, which ends the read loop below in the same way as a closed connection.
    DWORD timeout = 20000;
    setsockopt(socket.handle, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(socket.handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    std::string text = method + " http://tessarin.localhost" + path + " HTTP/1.1\r\n" +
                       "Host: tessarin.localhost\r\nCookie: tessarin_token=" + cookie + "\r\n";
    // GET carries neither an origin nor a length; its body stays at the empty default, so the
    // request ends with the blank line.
    if (method == "POST") {
        text += "Origin: http://tessarin.localhost\r\nContent-Type: application/json\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\n";
    }
    text += "Connection: close\r\n\r\n" + body;
    // A partial send counts as failure, since the server would go on waiting for the rest of the
    // announced body.
    if (send(socket.handle, text.data(), static_cast<int>(text.size()), 0) !=
        static_cast<int>(text.size())) {
        return std::nullopt;
    }
    std::string received;
    HttpAnswer answer;
    // Reads until the announced body length has arrived. Without a Content-Length header the end
    // of the answer is the server closing the connection, which the request asks for with
    // Connection: close.
    for (;;) {
        char buffer[16384];
        const int got = recv(socket.handle, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
        // Searched again after each chunk, because the blank line may be split between two of
        // them.
        const auto end = received.find("\r\n\r\n");
        if (end == std::string::npos) {
            continue;
        }
        answer.headers = received.substr(0, end);
        // Header names are case-insensitive, so the length is looked up in a lower-case copy while
        // the answer keeps the original text.
        std::string lower = answer.headers;
        for (char& c : lower) {
            // tolower is undefined for negative values, which a plain char above 127 can be; hence
            // the cast.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const auto length_at = lower.find("content-length:");
        // 15 is the length of "content-length:"; stoul skips the space after it and stops at the
        // line end. With the blank line found at offset 120 and a length of 5, the loop stops once
        // 120 + 4 + 5 = 129 bytes are in.
        if (length_at != std::string::npos &&
            received.size() >= end + 4 + std::stoul(lower.substr(length_at + 15))) {
            break;
        }
    }
    const auto end = received.find("\r\n\r\n");
    // The status code takes characters 9 to 11 of "HTTP/1.1 200", so at least 12 are needed before
    // it can be cut out below.
    if (received.size() < 12 || end == std::string::npos) {
        return std::nullopt;
    }
    answer.status = std::stoi(received.substr(9, 3));
    answer.body = received.substr(end + 4);
    return answer;
}

// Gives each test its own copy of the program and its own process. SetUp only makes the copy; a
// test calls start() itself, so that it can first place files beside the executable. port_ and
// token_ are usable only after start() has succeeded.
class RunningProgram : public ::testing::Test {
  protected:
    // Winsock has to be started before the first socket call in this process; once for the suite
    // is enough.
    static void SetUpTestSuite() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }

    void SetUp() override {
        const ProgramCopy copy = copy_program(L"tessarin-program-", test_paths::tessarin_exe());
        root_ = copy.root;
        folder_ = copy.folder;
        elsewhere_ = copy.elsewhere;
    }

    void TearDown() override {
        // Null when a test never got as far as starting the program.
        if (process_.hProcess != nullptr) {
            TerminateProcess(process_.hProcess, 0);
            // Windows does not delete the file of a running executable, so the process has to be
            // gone before the folder is removed.
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Starts the copy from the folder "elsewhere" and waits until its server is listening.
    void start() {
        const fs::path address_file = root_ / L"webview.json";
        // The child gets this process's environment because CreateProcessW is given no other. The
        // variable is therefore set just before the call and removed right after, so that later
        // children do not inherit it.
        SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", address_file.c_str());
        // A mutable string, since CreateProcessW may write into its command line buffer. The
        // quotes keep a path with spaces together as the first argument.
        std::wstring line = L"\"" + (folder_ / L"Tessarin.exe").wstring() + L"\" --background";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        const BOOL started =
            CreateProcessW((folder_ / L"Tessarin.exe").c_str(), line.data(), nullptr, nullptr,
                           FALSE, 0, nullptr, elsewhere_.c_str(), &startup, &process_);
        SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", nullptr);
        ASSERT_TRUE(started) << GetLastError();
        // Waiting on the process doubles as the polling delay: up to 300 rounds of 100 ms, about
        // 30 seconds, while an early exit is noticed at once.
        for (int i = 0; i < 300 && !fs::exists(address_file); ++i) {
            ASSERT_NE(WaitForSingleObject(process_.hProcess, 100), WAIT_OBJECT_0)
                << "the program ended during start-up";
        }
        // The file can be seen before its content is fully written; parsing half of it would
        // throw.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const json details = json::parse(read_file(address_file));
        const std::string proxy = details.at("proxy");
        // Takes what follows the last colon, so a value ending in ":5000" gives port 5000.
        port_ = std::stoi(proxy.substr(proxy.rfind(':') + 1));
        // The first navigation trades the start token for the session cookie.
        const std::string url = details.at("url");
        // Sends the path from "/__start" to the end of the address, query included. The cookie is
        // empty because there is no session token yet.
        const auto navigation = request(port_, "GET", url.substr(url.find("/__start")), "");
        ASSERT_TRUE(navigation.has_value());
        const std::string cookie = "tessarin_token=";
        const auto at = navigation->headers.find(cookie);
        ASSERT_NE(at, std::string::npos) << navigation->headers;
        const auto begin = at + cookie.size();
        // The value runs to the next semicolon or line end: "tessarin_token=abc; Path=/" gives
        // "abc". If neither follows, the count is larger than what is left and substr stops at the
        // end of the headers.
        token_ = navigation->headers.substr(begin, navigation->headers.find_first_of(";\r", begin) -
                                                       begin);
    }

    std::optional<HttpAnswer> call(const std::string& command, const json& arguments) {
        return request(port_, "POST", "/ipc/" + command, token_, arguments.dump());
    }

    fs::path root_;
    fs::path folder_;
    fs::path elsewhere_;
    PROCESS_INFORMATION process_{};
    int port_ = 0;
    std::string token_;
};

TEST_F(RunningProgram, APortableMarkerMakesStartUpCreateDataBesideTheExecutable) {
    // Has to exist before start(), as the choice is made during start-up. An empty file is enough.
    std::ofstream(folder_ / L"Tessarin.portable").close();
    // A failed ASSERT inside start() returns from start() only; this wrapper makes the test stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(fs::is_directory(folder_ / L"Data"));
    // The current folder differs from the executable's folder, so this catches a data folder
    // placed relative to the wrong one.
    EXPECT_FALSE(fs::exists(elsewhere_ / L"Data"));
    const auto answer = call("startup_enabled", json::object());
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, "null"); // portable: no start-with-Windows choice
}

TEST_F(RunningProgram, AFolderNamedLikeTheMarkerLeavesItInstalled) {
    fs::create_directory(folder_ / L"Tessarin.portable");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_FALSE(fs::exists(folder_ / L"Data"));
    EXPECT_FALSE(fs::exists(elsewhere_ / L"Data"));
}

TEST_F(RunningProgram, ServesEachEmbeddedFileAsThePageBuiltIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    const fs::path dist(test_paths::page_dist_dir());
    std::vector<std::string> keys = {"/index.html", "/ornil.svg"};
    for (const auto& entry : fs::directory_iterator(dist / L"assets")) {
        keys.push_back("/assets/" + entry.path().filename().string());
    }
    for (const std::string& key : keys) {
        const auto answer = request(port_, "GET", key, token_);
        ASSERT_TRUE(answer.has_value()) << key;
        EXPECT_EQ(answer->status, 200) << key;
        // The leading slash is dropped because joining a path that starts at the root would
        // discard the folders of dist. "/assets/a.js" is compared with assets\a.js below dist.
        EXPECT_EQ(answer->body, read_file(dist / fs::path(key.substr(1)).make_preferred())) << key;
    }
}

TEST_F(RunningProgram, AnswersCommandsAndTheirRejections) {
    ASSERT_NO_FATAL_FAILURE(start());
    const auto language = call("windows_language", json::object());
    ASSERT_TRUE(language.has_value());
    EXPECT_EQ(language->status, 200);
    EXPECT_TRUE(json::parse(language->body).is_string()) << language->body;

    // Differs from the accepted command only in its capital W, so it shows that command names are
    // matched by case.
    const auto unknown = call("Windows_language", json::object());
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->status, 400);
    EXPECT_EQ(unknown->body, "Command Windows_language not found");

    // Both reuse and selected are absent, yet the expected message names reuse alone.
    const auto rejected = call("launch", json{{"path", "C:\\x"}, {"newWindow", false}});
    ASSERT_TRUE(rejected.has_value());
    EXPECT_EQ(rejected->status, 400);
    EXPECT_EQ(rejected->body, "invalid args `reuse` for command `launch`: command launch missing "
                              "required key reuse");

    // All arguments are present this time, with selected given as null, so the answer comes from
    // the path and not from the argument check.
    const auto missing = call("launch", json{{"path", "relative\\x.exe"},
                                             {"reuse", false},
                                             {"selected", nullptr},
                                             {"newWindow", false}});
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->status, 400);
    EXPECT_EQ(missing->body, "@missing");

    // A relative path is missing even when it names a file in the program's current folder.
    std::ofstream(elsewhere_ / L"present.tessarin-test").close();
    const auto relative = call("launch", json{{"path", "present.tessarin-test"},
                                              {"reuse", false},
                                              {"selected", nullptr},
                                              {"newWindow", false}});
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->body, "@missing");

    const auto reset = call("reset_layout", json{{"saved", "[]"}});
    ASSERT_TRUE(reset.has_value());
    EXPECT_EQ(reset->status, 200);
    EXPECT_EQ(reset->body, "false"); // not started with --simulate-first-run
}

// The shipped program's raw-input subclass: a tap spec applied through the command, then taps that
// another process sends show the hidden window and hide it again; a double tap's first tap alone
// shows nothing.
TEST_F(RunningProgram, TapHotkeyTogglesTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start());
    const HWND main = find_process_window(process_.dwProcessId, L"TessarinWebviewWindow", 5000);
    ASSERT_TRUE(main);
    const auto visible = [&] {
        return IsWindowVisible(main) != FALSE;
    };
    struct Case {
        const char* spec;
        unsigned vk;
        unsigned scan;
        // Has to equal the tap count inside spec, 1 and 2 in the cases below.
        int taps;
    };
    const Case cases[] = {
        {"tap:ControlLeft:1::300", VK_CONTROL, 0x1D, 1},
        {"tap:ShiftRight:2::600", VK_RSHIFT, 0x36, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        const auto applied = call("apply_settings", json{{"hotkey", c.spec}, {"startup", nullptr}});
        ASSERT_TRUE(applied.has_value());
        ASSERT_EQ(applied->body, "null");
        // The taps toggle, so each case must begin with a hidden window. The second round of taps
        // at the end of the loop restores that for the next case.
        ASSERT_FALSE(visible());
        std::vector<std::string> steps;
        // Joins the taps into one list for a single send_keys call, so that a double tap is not
        // spread over two calls.
        for (int tap = 0; tap < c.taps; ++tap) {
            const auto one = key_tap(c.vk, c.scan);
            steps.insert(steps.end(), one.begin(), one.end());
        }
        if (c.taps > 1) {
            ASSERT_TRUE(send_keys(key_tap(c.vk, c.scan)));
            // Past the interval, so the next taps start afresh.
            Sleep(800);
            EXPECT_FALSE(visible());
        }
        ASSERT_TRUE(send_keys(steps));
        // The window reacts in another process some time after the keys are sent, so its state is
        // polled instead of read once.
        EXPECT_TRUE(eventually(visible, 5000)) << "the taps did not show the window";
        ASSERT_TRUE(send_keys(steps));
        EXPECT_TRUE(eventually([&] { return !visible(); }, 5000))
            << "the taps did not hide the window";
    }
}

} // namespace
