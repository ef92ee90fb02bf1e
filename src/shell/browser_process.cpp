#include "shell/browser_process.hpp"

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <nlohmann/json.hpp>

#include "core/command_line.hpp"
#include "core/json_writer.hpp"
#include "core/utf16.hpp"
#include "shell/app_manifest.hpp"
#include "shell/browser_view_script.hpp"
#include "shell/command_line_quote.hpp"
#include "shell/web_server.hpp"
#include "shell/win_error.hpp"
#include "win/environment.hpp"
#include "win/running_under_wine.hpp"

namespace {

constexpr auto CLOSE_WAIT = std::chrono::seconds(20);

// The browser does the page's work only: no requests of its own through the host's proxy, no
// work for a first run or a profile's sign-in, no processes beyond the page's.
constexpr const wchar_t* PAGE_ONLY_ARGUMENTS[] = {
    L"--disable-background-networking", // update, safe-browsing and suggestion requests
    L"--disable-component-update",
    L"--disable-sync",
    L"--disable-extensions",
    L"--no-first-run",
    L"--no-default-browser-check",
    L"--disable-default-apps",
    L"--disable-features=SpareRendererForSitePerProcess", // a renderer kept ready for a next tab
    L"--disable-backgrounding-occluded-windows",          // drawn out of sight: shown at once
    L"--test-type", // no warning bar over the page for flags such as --no-sandbox
};

// A setting from the environment; an empty one counts as not set.
std::optional<std::wstring> environment(const wchar_t* name) {
    auto value = environment_units(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// The Unix path of a Windows path, under Wine; none elsewhere.
std::optional<std::string> unix_path(const std::filesystem::path& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
    if (!convert)
        return std::nullopt;
    char* converted = convert(path.wstring().c_str());
    if (!converted)
        return std::nullopt;
    std::string text(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return text;
}

std::vector<std::wstring> browser_command() {
    if (auto setting = environment(L"TESSARIN_BROWSER")) {
        std::vector<std::wstring> command;
        for (const auto& argument : split_command_line(std::u16string_view(
                 reinterpret_cast<const char16_t*>(setting->data()), setting->size())))
            command.emplace_back(argument.begin(), argument.end());
        if (!command.empty())
            return command;
    }
    if (running_under_wine())
        return {L"/usr/bin/chromium"};
    return {L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe"};
}

bool start_process(const std::vector<std::wstring>& arguments, PROCESS_INFORMATION& process) {
    std::wstring line = join_command_line(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    process = PROCESS_INFORMATION{};
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &process) != FALSE;
}

void close_handles(PROCESS_INFORMATION& process) {
    if (process.hThread)
        CloseHandle(process.hThread);
    if (process.hProcess)
        CloseHandle(process.hProcess);
}

// The files a Linux browser's shell helpers share, in its profile folder.
struct UnixBrowserFiles {
    std::filesystem::path pid;    // the browser's process id
    std::filesystem::path state;  // the state its windows should have
    std::filesystem::path hidden; // the windows a helper has unmapped
    std::filesystem::path ended;  // written by the browser's shell once the browser has gone

    explicit UnixBrowserFiles(const std::filesystem::path& profile)
        : pid(profile / L"tessarin-browser.pid"), state(profile / L"tessarin-browser.view"),
          hidden(profile / L"tessarin-browser.hidden"), ended(profile / L"tessarin-browser.ended") {
    }
};

// Shell text that waits while a process of the browser's process group ($pid) is left, zombies
// aside: Chromium's storage service, a child of its zygote, can still be writing the page's
// storage after the main process has gone, and a browser started again on the profile must not
// meet it there.
constexpr const wchar_t* WAIT_FOR_BROWSER_GROUP =
    L"group_left() { for s in /proc/[0-9]*/stat; do read -r l <\"$s\" 2>/dev/null || continue;"
    L" set -- ${l##*) }; [ \"$1\" != Z ] && [ \"$3\" = \"$pid\" ] && return 0; done;"
    L" return 1; }; while group_left; do sleep 0.05; done";

// Shell text that closes the browser's windows as a user closing them would ($pid's windows that
// take the window manager's close request, mapped or not, through python3's binding of Xlib) and
// succeeds when it has asked one. Its page ends first, and the storage service writes a storage
// area at once when its last page has gone, while the browser still runs; on SIGTERM the browser
// can end before a change made just before has been written, and the storage service quits
// without writing it.
constexpr const wchar_t* CLOSE_BROWSER_WINDOWS = LR"(close_windows() { python3 -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x.XSetErrorHandler.argtypes = [type(handler)]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                              ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                              ctypes.POINTER(ctypes.c_int)]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
display = x.XOpenDisplay(None)
asked = 0
if display:
    x.XSetErrorHandler(handler)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for window in map(int, sys.argv[1:]):
        taken = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_int()
        if not x.XGetWMProtocols(display, window, ctypes.byref(taken), ctypes.byref(count)):
            continue
        closable = delete in taken[:count.value]
        x.XFree(taken)
        if closable:
            request = ClientMessage(type=33, window=window, message_type=protocols, format=32)
            request.data[0] = delete
            x.XSendEvent(display, window, 0, 0, ctypes.byref(request))
            asked += 1
    x.XSync(display, 0)
sys.exit(0 if asked else 1)
' $(xdotool search --pid "$pid" 2>/dev/null) 2>/dev/null; })";

// Shell text that is true while the process $pid runs (a zombie has ended).
constexpr const wchar_t* BROWSER_RUNS =
    L"main_runs() { read -r l </proc/\"$pid\"/stat 2>/dev/null || return 1; set -- ${l##*) };"
    L" [ \"$1\" != Z ]; }";

// Starts the browser in a process group of its own through a shell that notes its process id,
// waits for the whole group and then notes that it has gone. What an earlier browser noted is
// no concern of this one.
Status launch_unix_browser(const UnixBrowserFiles& files, std::vector<std::wstring> command,
                           const std::string& start_url) {
    const auto pid_path = unix_path(files.pid);
    const auto ended_path = unix_path(files.ended);
    if (!pid_path || !ended_path)
        return Error{"the web view's data folder has no Unix path"};
    std::error_code ignored;
    std::filesystem::remove(files.pid, ignored);
    std::filesystem::remove(files.hidden, ignored);
    std::filesystem::remove(files.ended, ignored);
    command.push_back(L"--app=" + utf8_to_wide(start_url));
    std::vector<std::wstring> wrapped = {
        L"/bin/sh", L"-c",
        L"ended=$1; shift; setsid \"$@\" & pid=$!; echo $pid >\"$0\"; wait $pid; " +
            std::wstring(WAIT_FOR_BROWSER_GROUP) + L"; rm -f \"$0\"; : >\"$ended\"",
        utf8_to_wide(*pid_path), utf8_to_wide(*ended_path)};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    PROCESS_INFORMATION process;
    if (!start_process(wrapped, process))
        return last_error("CreateProcessW");
    close_handles(process);
    return success();
}

// The page window's background as the view script takes it: alpha and RRGGBB, hexadecimal.
std::wstring background_pixel(std::uint32_t rgba) {
    wchar_t text[9];
    std::swprintf(text, 9, L"ff%06x", static_cast<unsigned>(rgba >> 8));
    return text;
}

// A Linux browser started from Wine: Wine runs it but gives no handle to it, so a shell records
// its process id in a file and a second shell later closes its windows (SIGTERM when that cannot
// be done) and removes the file once the browser has gone. Its windows
// are shown and hidden by shell helpers with the X tools, not waited for.
class UnixBrowser final : public BrowserProcess {
  public:
    UnixBrowser(UnixBrowserFiles files, std::vector<std::wstring> command,
                const WindowDefinition& definition)
        : files_(std::move(files)), command_(std::move(command)),
          fullscreen_(definition.fullscreen),
          background_(background_pixel(definition.background_rgba)) {}

    bool ended() const override {
        return GetFileAttributesW(files_.ended.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    Status start_again(const std::string& start_url) override {
        return launch_unix_browser(files_, command_, start_url);
    }

    void close_gracefully() override {
        // Helpers still waiting for their turn give up; every helper is waited for below, so
        // that none is left once the host has gone.
        std::ofstream(files_.state, std::ios::binary | std::ios::trunc) << "closed";
        const auto pid_path = unix_path(files_.pid);
        const bool running =
            pid_path && GetFileAttributesW(files_.pid.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (running)
            // The browser gets SIGTERM only when it has no window to close or has not gone a
            // while after its windows were asked to close.
            start_helper({std::wstring(CLOSE_BROWSER_WINDOWS) + L"\n" + BROWSER_RUNS + L"\n" +
                              L"trap 'rm -f \"$1\"' EXIT\n" +
                              L"if pid=$(cat \"$0\") && [ -n \"$pid\" ]; then"
                              L" if close_windows; then i=0; while main_runs && [ $i -lt 100 ];"
                              L" do sleep 0.05; i=$((i + 1)); done; fi;"
                              L" kill -TERM \"$pid\" 2>/dev/null; " +
                              WAIT_FOR_BROWSER_GROUP + L"; fi; rm -f \"$0\"",
                          utf8_to_wide(*pid_path)});
        // The browser's shell notes last that the browser has gone.
        const auto deadline = std::chrono::steady_clock::now() + CLOSE_WAIT;
        while ((helpers_left() || (running && !ended())) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    void show() override { follow("shown"); }
    void keep_behind() override {
        if (!ended())
            follow("kept");
    }
    // A browser that has gone has no windows to hide, and its helper would wait for them.
    void hide() override {
        if (!ended())
            follow("hidden");
    }

  private:
    void follow(const char* state) {
        const auto pid_path = unix_path(files_.pid);
        const auto state_path = unix_path(files_.state);
        const auto hidden_path = unix_path(files_.hidden);
        if (!pid_path || !state_path || !hidden_path)
            return;
        const std::string request = std::string(state) + " " + std::to_string(++requests_);
        std::ofstream(files_.state, std::ios::binary | std::ios::trunc) << request;
        start_helper({BROWSER_VIEW_SCRIPT, utf8_to_wide(*pid_path), utf8_to_wide(*state_path),
                      utf8_to_wide(*hidden_path), fullscreen_ ? L"1" : L"0", background_,
                      utf8_to_wide(request)});
    }

    // Runs `/bin/sh -c SCRIPT ARGUMENTS... MARK`: MARK is a file made before the helper starts,
    // which the helper removes when it ends, so that the host's end waits for helpers not yet
    // started too; no helper makes one.
    void start_helper(std::vector<std::wstring> arguments) {
        const std::filesystem::path mark =
            files_.pid.parent_path() /
            (L"tessarin-browser.helper-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++helpers_started_));
        const auto mark_path = unix_path(mark);
        if (!mark_path || !std::ofstream(mark, std::ios::binary | std::ios::trunc))
            return;
        arguments.insert(arguments.begin(), {L"/bin/sh", L"-c"});
        arguments.push_back(utf8_to_wide(*mark_path));
        PROCESS_INFORMATION process;
        if (!start_process(arguments, process)) {
            std::error_code ignored;
            std::filesystem::remove(mark, ignored);
            return;
        }
        close_handles(process);
        std::erase_if(helpers_, [](const std::filesystem::path& each) {
            return GetFileAttributesW(each.c_str()) == INVALID_FILE_ATTRIBUTES;
        });
        helpers_.push_back(mark);
    }

    bool helpers_left() const {
        for (const auto& mark : helpers_)
            if (GetFileAttributesW(mark.c_str()) != INVALID_FILE_ATTRIBUTES)
                return true;
        return false;
    }

    UnixBrowserFiles files_;
    std::vector<std::wstring> command_; // all but the start address
    bool fullscreen_;
    std::wstring background_;
    unsigned long long requests_ = 0;
    unsigned long long helpers_started_ = 0;
    std::vector<std::filesystem::path> helpers_; // the marks of helpers that may still run
};

BOOL CALLBACK close_windows_of(HWND window, LPARAM process_id) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(process_id) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A Windows browser: its windows are asked to close, as a user would.
class WindowsBrowser final : public BrowserProcess {
  public:
    explicit WindowsBrowser(PROCESS_INFORMATION process) : process_(process) {}
    ~WindowsBrowser() override { close_handles(process_); }

    void close_gracefully() override {
        if (WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0)
            return;
        EnumWindows(close_windows_of, static_cast<LPARAM>(process_.dwProcessId));
        WaitForSingleObject(process_.hProcess,
                            static_cast<DWORD>(std::chrono::milliseconds(CLOSE_WAIT).count()));
    }

    // Edge's windows are left as they are: the process started may hand its window over to an
    // Edge already running, so its end says nothing of the page either.
    void show() override {}
    void hide() override {}
    void keep_behind() override {}
    bool ended() const override { return false; }
    Status start_again(const std::string&) override { return success(); }

  private:
    PROCESS_INFORMATION process_;
};

Status write_url_file(const std::wstring& file, const WebServer& server) {
    nlohmann::json details = {
        {"url", server.start_url()},
        {"proxy", "http://127.0.0.1:" + std::to_string(server.port())},
    };
    std::ofstream out(std::filesystem::path(file), std::ios::binary | std::ios::trunc);
    out << write_json(details);
    out.close();
    if (!out)
        return Error{"cannot write the web view's address file"};
    return success();
}

} // namespace

Result<std::unique_ptr<BrowserProcess>> start_page(const WebServer& server,
                                                   const WindowDefinition& definition,
                                                   const std::filesystem::path& profile) {
    if (auto file = environment(L"TESSARIN_WEBVIEW_URL_FILE")) {
        if (Status written = write_url_file(*file, server); !written)
            return Error{written.error()};
        return std::unique_ptr<BrowserProcess>();
    }

    std::vector<std::wstring> command = browser_command();
    const bool unix_program = command.front().starts_with(L"/");
    std::wstring profile_argument = profile.wstring();
    if (unix_program) {
        auto converted = unix_path(profile);
        if (!converted)
            return Error{"the web view's data folder has no Unix path"};
        profile_argument = utf8_to_wide(*converted);
    }
    command.push_back(L"--proxy-server=http://127.0.0.1:" + std::to_wstring(server.port()));
    command.push_back(L"--proxy-bypass-list=<-loopback>");
    command.push_back(L"--user-data-dir=" + profile_argument);
    command.insert(command.end(), std::begin(PAGE_ONLY_ARGUMENTS), std::end(PAGE_ONLY_ARGUMENTS));
    for (const auto& argument :
         split_command_line(utf8_to_utf16(definition.additional_browser_args)))
        command.emplace_back(argument.begin(), argument.end());
    // Out of sight until its helper has hidden it or placed it over the screen, and of the
    // screen's size, so that the page is laid out once and drawn before it comes into sight:
    // else the browser fills the window with its theme's colour when it first shows it.
    if (unix_program && !definition.visible && definition.fullscreen) {
        command.push_back(L"--window-position=-32000,-32000");
        command.push_back(L"--window-size=" + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) +
                          L"," + std::to_wstring(GetSystemMetrics(SM_CYSCREEN)));
    }

    if (unix_program) {
        UnixBrowserFiles files(profile);
        if (Status launched = launch_unix_browser(files, command, server.start_url()); !launched)
            return Error{launched.error()};
        return std::unique_ptr<BrowserProcess>(
            std::make_unique<UnixBrowser>(std::move(files), std::move(command), definition));
    }
    command.push_back(L"--app=" + utf8_to_wide(server.start_url()));
    PROCESS_INFORMATION process;
    if (!start_process(command, process))
        return last_error("CreateProcessW");
    return std::unique_ptr<BrowserProcess>(std::make_unique<WindowsBrowser>(process));
}
