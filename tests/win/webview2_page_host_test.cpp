// The WebView2 page host against fake COM objects written to the SDK header's own interfaces
// (no runtime exists here): the calls it makes to create and set up the control, the answers of
// its resource filter, its web messages and events, what reaches the control from the window,
// the handlers it removes, the objects it leaves alive, and each failure that sends the page to
// the loopback web view.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_manifest_builder.hpp"
#include "core/asset_table.hpp"
#include "core/utf16.hpp"
#include "core/web_responses.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/event_loop.hpp"
#include "shell/loopback_page_host.hpp"
#include "shell/page_host_choice.hpp"
#include "shell/webview2_com.hpp"
#include "shell/webview2_page_host.hpp"
#include "shell/window_record.hpp"
#include "webview2_stubs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How each asynchronous creation step of the fakes ends.
enum class Step { ok, fails_at_once, fails_later, never_answers };

// The defaults describe a runtime where each step succeeds. Failure cases fill the fields in this
// order, so `{S_OK, Step::fails_later}` fails the environment and leaves the controller at `ok`.
struct Scenario {
    HRESULT version = S_OK;
    Step environment = Step::ok;
    Step controller = Step::ok;
};

// Global because the fake entry points are plain functions without an object to hold their state;
// SetUp resets it before each test.
Scenario scenario;
std::vector<std::string> calls; // in the order the host made them

// COM strings handed out belong to the receiver, who frees them with CoTaskMemFree, so the copy
// has to come from CoTaskMemAlloc. The extra character is the terminating zero.
LPWSTR task_string(const std::wstring& text) {
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    std::wcscpy(copy, text.c_str());
    return copy;
}

// Runs `work` from the thread's message loop, as the runtime calls its handlers.
std::vector<std::function<void()>> later_work;
// Takes the whole list out before running it, because the work may call `later` again: the
// environment's handler can ask for a controller, which queues more. Growing the vector during the
// loop would invalidate its iterators.
void CALLBACK run_later(HWND, UINT, UINT_PTR timer, DWORD) {
    // SetTimer repeats until it is killed, and this work must run once.
    KillTimer(nullptr, timer);
    auto work = std::move(later_work);
    later_work.clear();
    for (auto& each : work)
        each();
}
// A timer without a window delivers its callback through the thread's message loop, so nothing
// queued here runs until somebody pumps messages. Two calls in a row set two timers; the first to
// fire runs both pieces of work and the second finds an empty list.
void later(std::function<void()> work) {
    later_work.push_back(std::move(work));
    SetTimer(nullptr, 0, 1, run_later);
}

// Runs for the full span even when the queue is empty, so a test can also show that no answer
// came.
void pump(std::chrono::milliseconds span = 100ms) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Gives up the processor between rounds while timers and posted messages fall due.
        Sleep(5);
    }
}

// One handler added to an event, with the token that later removes it. The ComPtr holds the fake's
// reference, so erasing the entry releases the handler.
template <class Handler>
struct Registration {
    ComPtr<Handler> handler;
    EventRegistrationToken token{};
};

// Keeps each switch the host sets under a readable name. The start test compares the whole map, so
// a switch left out shows up just as a wrong value does.
class FakeSettings final : public StubICoreWebView2Settings3 {
  public:
    std::map<std::string, BOOL> put;
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL v) override { return set("script", v); }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL v) override {
        return set("web messages", v);
    }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
        return set("dev tools", v);
    }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
        return set("zoom keys", v);
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
        return set("accelerator keys", v);
    }

  private:
    HRESULT set(const std::string& name, BOOL value) {
        put[name] = value;
        return S_OK;
    }
};

// Plain storage for what the host passed to `CreateWebResourceResponse`; the tests read it through
// `FakeResourceArgs::response`.
class FakeResponse final : public StubICoreWebView2WebResourceResponse {
  public:
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::string body;
};

class FakeRequest final : public StubICoreWebView2WebResourceRequest {
  public:
    FakeRequest(std::wstring uri, std::wstring method)
        : uri_(std::move(uri)), method_(std::move(method)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = task_string(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
        *method = task_string(method_);
        return S_OK;
    }

  private:
    std::wstring uri_;
    std::wstring method_;
};

// One request on its way through the host's filter. It owns the request object and, once given,
// the response, so both stay readable until the test drops the arguments.
class FakeResourceArgs final : public StubICoreWebView2WebResourceRequestedEventArgs {
  public:
    FakeResourceArgs(std::wstring uri, std::wstring method)
        : request_(new FakeRequest(std::move(uri), std::move(method))) {}
    ~FakeResourceArgs() override {
        request_->Release();
        if (response)
            response->Release();
    }
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
        // The caller receives a reference of its own and releases it, while the one held here
        // lasts until the destructor.
        request_->AddRef();
        *request = request_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* given) override {
        // The host may release its response right after handing it over, so the arguments take
        // their own reference.
        given->AddRef();
        // The downcast holds because the responses in these tests are made by
        // `FakeEnvironment::CreateWebResourceResponse`, which creates a FakeResponse.
        response = static_cast<FakeResponse*>(given);
        return S_OK;
    }
    // Stays null when the host leaves the request unanswered, which is why tests assert it before
    // reading the status.
    FakeResponse* response = nullptr;

  private:
    FakeRequest* request_;
};

// Source and message are given separately, so a test can send a valid command under a foreign
// document's address.
class FakeMessageArgs final : public StubICoreWebView2WebMessageReceivedEventArgs {
  public:
    FakeMessageArgs(std::wstring source, std::wstring json)
        : source_(std::move(source)), json_(std::move(json)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = task_string(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        *json = task_string(json_);
        return S_OK;
    }

  private:
    std::wstring source_;
    std::wstring json_;
};

class FakeNavigationArgs final : public StubICoreWebView2NavigationStartingEventArgs {
  public:
    explicit FakeNavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = task_string(uri_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled = cancel;
        return S_OK;
    }
    // Starts as FALSE: a host that does not call `put_Cancel` lets the navigation go on.
    BOOL cancelled = FALSE;

  private:
    std::wstring uri_;
};

// Stands in for the browser control: it stores the handlers the host adds, and `send` and
// `request` call them as the runtime would. What the host sends back is kept in public fields for
// the tests.
class FakeWebView final : public StubICoreWebView2 {
  public:
    FakeWebView() : settings(new FakeSettings) {}
    ~FakeWebView() override { settings->Release(); }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
        calls.push_back("settings");
        settings->AddRef();
        *out = settings;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
        // Kept as a list so that a filter added twice, or left behind after close, is visible.
        filters.push_back(uri);
        filter_context = context;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
        std::erase(filters, std::wstring(uri));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
        ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* token) override {
        return add(resources, h, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override {
        return remove(resources, token);
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return add(messages, h, token);
    }
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override {
        return remove(messages, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                     EventRegistrationToken* token) override {
        return add(navigations, h, token);
    }
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override {
        return remove(navigations, token);
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        calls.push_back("navigate");
        // The address is only recorded. No NavigationStarting event follows, so tests call that
        // handler themselves.
        navigated.push_back(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        // Parsed before it is stored, so tests compare JSON values and neither key order nor
        // spacing matters.
        posted.push_back(nlohmann::json::parse(wide_to_string(std::wstring_view(json))));
        return S_OK;
    }

    // What the page's document would send.
    void send(const std::wstring& source, const std::string& json) {
        // Requires exactly one handler, since a second would answer the same message twice and
        // none would leave `front()` without an element.
        ASSERT_EQ(messages.size(), 1u);
        auto* args = new FakeMessageArgs(source, utf8_to_wide(json));
        messages.front().handler->Invoke(this, args);
        // Drops the creating reference; arguments still alive at the end of a test would show in
        // TearDown's count.
        args->Release();
    }
    // Calls the resource handler and hands the arguments back with the response in them. The
    // deleter calls Release instead of `delete`, as the object's life is counted by references.
    std::unique_ptr<FakeResourceArgs, void (*)(FakeResourceArgs*)>
    request(const std::wstring& uri, const std::wstring& method = L"GET") {
        std::unique_ptr<FakeResourceArgs, void (*)(FakeResourceArgs*)> args(
            new FakeResourceArgs(uri, method), [](FakeResourceArgs* each) { each->Release(); });
        EXPECT_EQ(resources.size(), 1u);
        // EXPECT above does not stop the function, so an empty list has to be kept away from
        // `front()`.
        if (!resources.empty())
            resources.front().handler->Invoke(this, args.get());
        return args;
    }

    FakeSettings* settings;
    std::vector<std::wstring> filters;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT filter_context{};
    std::vector<Registration<ICoreWebView2WebResourceRequestedEventHandler>> resources;
    std::vector<Registration<ICoreWebView2WebMessageReceivedEventHandler>> messages;
    std::vector<Registration<ICoreWebView2NavigationStartingEventHandler>> navigations;
    // Running totals over the three events, not the number now registered; after a close the two
    // must be equal.
    int handlers_added = 0;
    int handlers_removed = 0;
    std::vector<std::wstring> navigated;
    std::vector<nlohmann::json> posted;

  private:
    template <class Handler>
    HRESULT add(std::vector<Registration<Handler>>& list, Handler* handler,
                EventRegistrationToken* token) {
        // This reference is the one the ComPtr takes over: `put()` receives the bare pointer
        // without adding another, and the ComPtr releases it when the entry goes.
        handler->AddRef();
        Registration<Handler> added;
        *added.handler.put() = handler;
        // One counter serves the three lists and is raised first, so tokens run 1, 2, 3 and a
        // token from one event matches nothing in another's list.
        added.token.value = ++last_token_;
        *token = added.token;
        list.push_back(std::move(added));
        ++handlers_added;
        return S_OK;
    }
    template <class Handler>
    HRESULT remove(std::vector<Registration<Handler>>& list, EventRegistrationToken token) {
        // Counts what was really erased. An unknown token still answers S_OK but adds 0, so a
        // removal with the wrong token leaves `handlers_removed` behind `handlers_added`.
        const auto before = list.size();
        std::erase_if(list, [&](const auto& each) { return each.token.value == token.value; });
        handlers_removed += static_cast<int>(before - list.size());
        return S_OK;
    }
    std::int64_t last_token_ = 0;
};

// Records what the window's side tells the control. It owns its web view, which therefore stays
// readable for as long as the test holds the controller.
class FakeController final : public StubICoreWebView2Controller4 {
  public:
    FakeController() : webview(new FakeWebView) {}
    ~FakeController() override { webview->Release(); }

    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
        // The host gets its own reference; the controller's is released in its destructor.
        webview->AddRef();
        *out = webview;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR colour) override {
        calls.push_back("background");
        background = colour;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT given) override {
        calls.push_back("bounds");
        bounds = given;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL given) override {
        // Not written to `calls`, so the order of creation steps can be compared without the
        // visibility changes.
        visible.push_back(given);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
        focus_moves.push_back(reason);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        // Counted, not flagged, so that closing twice is noticed.
        ++closed;
        return S_OK;
    }

    FakeWebView* webview;
    // Empty until the host sets a colour, which tells a colour never set from one set to zeros.
    std::optional<COREWEBVIEW2_COLOR> background;
    // No real client area gives -1 on all sides, so these values remain only if the bounds were
    // never set.
    RECT bounds{-1, -1, -1, -1};
    // The full history: the first entry shows the state at creation, later ones come from show and
    // hide.
    std::vector<BOOL> visible;
    std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON> focus_moves;
    int closed = 0;
};

// The controller the last test made, kept alive by the test.
FakeController* last_controller = nullptr;
// Handlers that a "never answers" step holds, as a runtime that hangs would.
std::vector<ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>> held_controllers;
// TearDown clears both lists, so a handler held back in one test does not reach the next.
std::vector<ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>> held_environments;

// The environment answers the host's request for a controller in the way `scenario.controller`
// says, and builds the responses of the resource filter.
class FakeEnvironment final : public StubICoreWebView2Environment {
  public:
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        calls.push_back("controller");
        parent_window = parent;
        switch (scenario.controller) {
        // Reports the failure by return value alone; the handler is neither kept nor called.
        case Step::fails_at_once:
            return E_ACCESSDENIED;
        case Step::never_answers: {
            // The reference keeps the handler alive after the host gives up, so the fallback test
            // can still call it with a late controller.
            handler->AddRef();
            ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> held;
            *held.put() = handler;
            held_controllers.push_back(std::move(held));
            return S_OK;
        }
        case Step::fails_later:
        case Step::ok:
            break;
        }
        // The handler must outlive this call, because the lambda runs later from the message loop;
        // the lambda releases it at its end.
        handler->AddRef();
        // Read now and captured by value, so the queued work does not depend on `scenario` when it
        // runs.
        const bool fails = scenario.controller == Step::fails_later;
        later([handler, fails] {
            if (fails) {
                handler->Invoke(E_UNEXPECTED, nullptr);
            } else {
                // The creating reference goes to `last_controller`, so the test can inspect the
                // controller after the host has let go. A controller left from an earlier start is
                // released first.
                auto* controller = new FakeController;
                if (last_controller)
                    last_controller->Release();
                last_controller = controller;
                // A second reference covers the time of the call; after it the host lives on the
                // reference it took itself.
                controller->AddRef();
                handler->Invoke(S_OK, controller);
                controller->Release();
            }
            handler->Release();
        });
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              ICoreWebView2WebResourceResponse** out) override {
        // The creating reference passes to the caller through `out`.
        auto* response = new FakeResponse;
        response->status = status;
        response->reason = reason;
        response->headers = headers;
        char chunk[4096];
        ULONG read = 0;
        // Reads until a read brings nothing, as one call returns 4096 bytes at most: a body of
        // 10000 bytes arrives as 4096, 4096 and 1808, then 0 ends the loop. The end may be
        // reported as S_FALSE, which SUCCEEDED accepts, so the byte count has to be tested too.
        while (SUCCEEDED(content->Read(chunk, sizeof chunk, &read)) && read > 0)
            response->body.append(chunk, read);
        *out = response;
        return S_OK;
    }
    HWND parent_window = nullptr;
};

// What the host passed when it asked for an environment, copied because the string and the options
// belong to the host.
std::wstring given_data_folder;
std::wstring given_arguments;
// Starts as TRUE so that the FALSE the start test expects has to come from the host's options.
BOOL given_extensions = TRUE;

// Logged before the scenario decides, so a failed version check still appears in `calls`. On
// failure `version` is left untouched.
HRESULT STDAPICALLTYPE fake_browser_version(PCWSTR, LPWSTR* version) {
    calls.push_back("version");
    if (FAILED(scenario.version))
        return scenario.version;
    *version = task_string(L"131.0.2903.40");
    return S_OK;
}

// Records the folder and options first, then ends as `scenario.environment` says: at once by
// return value, later through the handler, or not at all.
HRESULT STDAPICALLTYPE
fake_create_environment(PCWSTR, PCWSTR data_folder, ICoreWebView2EnvironmentOptions* options,
                        ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    calls.push_back("environment");
    given_data_folder = data_folder;
    CoTaskString arguments;
    options->get_AdditionalBrowserArguments(arguments.put());
    given_arguments = arguments.value();
    // The extension switch lives on a separate interface that has to be asked for. If the options
    // lack it, `given_extensions` keeps its former value.
    ComPtr<ICoreWebView2EnvironmentOptions6> extensions;
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions6,
                                          reinterpret_cast<void**>(extensions.put()))))
        extensions->get_AreBrowserExtensionsEnabled(&given_extensions);
    switch (scenario.environment) {
    case Step::fails_at_once:
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case Step::never_answers: {
        handler->AddRef();
        ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> held;
        *held.put() = handler;
        held_environments.push_back(std::move(held));
        return S_OK;
    }
    case Step::fails_later:
    case Step::ok:
        break;
    }
    // Held for the queued lambda, which releases it after calling the handler.
    handler->AddRef();
    const bool fails = scenario.environment == Step::fails_later;
    later([handler, fails] {
        if (fails) {
            handler->Invoke(E_FAIL, nullptr);
        } else {
            // Marks the moment the answer arrives, so the start test can see that the window was
            // asked for before it.
            calls.push_back("environment ready");
            auto* environment = new FakeEnvironment;
            handler->Invoke(S_OK, environment);
            // Drops the fake's own reference; a host that needs the environment afterwards must
            // have added one.
            environment->Release();
        }
        handler->Release();
    });
    return S_OK;
}

// Takes the place of the loader's two entry points, so the host runs unchanged against the fakes.
const WebView2Entry FAKE_ENTRY{fake_browser_version, fake_create_environment};

// Everything written to the standard error stream while `work` runs.
std::string captured_stderr(const std::function<void()>& work) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path file =
        fs::path(temp) / (L"tessarin-stderr-" + std::to_wstring(GetCurrentProcessId()));
    // Sends text buffered earlier to the real stream, so it does not land in the captured file.
    std::fflush(stderr);
    // Descriptor 2 is the standard error stream. Redirecting at this level also catches code that
    // writes to the descriptor directly; the duplicate is what restores it afterwards.
    const int saved = _dup(2);
    std::FILE* redirected = _wfopen(file.c_str(), L"wb");
    _dup2(_fileno(redirected), 2);
    work();
    // Has to come before the descriptor is put back, or text still buffered would go to the real
    // stream and be missing from the result.
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::fclose(redirected);
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Windows does not delete a file that this stream still holds open, so it is closed before the
    // removal.
    in.close();
    fs::remove(file);
    return text;
}

// Builds an app whose message loop is the test's own thread, with a real window and small command
// handlers that log into `commands_`. A test calls `start_ok` and then drives the page's side
// through `webview()`.
class WebView2PageHost : public ::testing::Test {
  protected:
    void SetUp() override {
        scenario = Scenario{};
        calls.clear();
        auto manifest = build_app_manifest(embedded_assets());
        ASSERT_TRUE(manifest.ok()) << manifest.error();
        // Copied out before the manifest is moved into the app on the next line.
        definition_ = manifest.value().windows.at(0);
        app_ = std::make_unique<App>(std::move(manifest.value()));
        AppCore& core = app_->core();
        // The test thread plays the event loop, so work posted to the loop runs only while a test
        // pumps or the host waits.
        core.loop_thread = GetCurrentThreadId();
        auto loop = create_loop_window();
        ASSERT_TRUE(loop.ok()) << loop.error();
        core.loop_window = std::move(loop.value());
        // Answers a command with its own arguments, which lets tests see what reached the handler.
        // Two names differ: "nosuch" is declined by returning false, and "twice" replies two times
        // to show that one answer leaves.
        core.invoke_handler = [this](App&, CommandCall& call) {
            commands_.push_back(call.command);
            if (call.command == "nosuch")
                return false;
            if (call.command == "twice") {
                call.reply(answer_value(1));
                call.reply(answer_value(2));
                return true;
            }
            call.reply(answer_value(call.arguments));
            return true;
        };
        Plugin dialog{"dialog", {}, {}};
        dialog.commands["open"] = [this](App&, CommandCall call) {
            commands_.push_back("dialog open");
            call.reply(answer_value("C:\\chosen"));
        };
        core.plugins.push_back(std::move(dialog));
        // A popup without a border or caption, so its client area is the full 640 x 480. It is not
        // shown.
        window_ = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs running side by side out of each other's folder.
        folder_ = fs::path(temp) / (L"tessarin-wv2-" + std::to_wstring(GetCurrentProcessId()));
        fs::create_directories(folder_);
    }
    // The order counts: the host goes first, then the references the test holds, then a short pump
    // for work still queued. Only after that can the count of living fakes be expected to be zero.
    void TearDown() override {
        host_.reset();
        if (last_controller) {
            last_controller->Release();
            last_controller = nullptr;
        }
        held_controllers.clear();
        held_environments.clear();
        pump(20ms);
        app_->core().windows.clear();
        DestroyWindow(window_);
        // Catches a reference the host took and did not give back, for instance on the environment
        // or on a request.
        EXPECT_EQ(webview2_stubs_alive.load(), 0) << "a COM object of the fakes is still alive";
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        // The variables belong to the process, so one left set would switch the page host of the
        // tests after it.
        SetEnvironmentVariableW(L"TESSARIN_PAGE_HOST", nullptr);
        SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", nullptr);
    }

    // The limit is generous for the successful path, since the fakes answer after a few
    // milliseconds.
    Result<std::unique_ptr<PageHost>> start(std::chrono::milliseconds limit = 2000ms) {
        return start_webview2_page_host(*app_, setup(), FAKE_ENTRY, limit);
    }
    // The window, noted in `calls` each time a page host asks for it.
    PageHostSetup setup() {
        return PageHostSetup{definition_,
                             [this]() -> Result<HWND> {
                                 calls.push_back("window");
                                 return window_;
                             },
                             folder_};
    }
    // Moves the host into `host_`, so TearDown destroys it before the fakes are counted, even when
    // the test fails midway.
    void start_ok() {
        auto started = start();
        ASSERT_TRUE(started.ok()) << started.error();
        host_ = std::move(started.value());
        ASSERT_NE(last_controller, nullptr);
    }
    // Needs a controller, so it may be called only after a successful `start_ok`.
    FakeWebView& webview() { return *last_controller->webview; }

    std::unique_ptr<App> app_;
    WindowDefinition definition_;
    HWND window_ = nullptr;
    fs::path folder_;
    std::unique_ptr<PageHost> host_;
    std::vector<std::string> commands_;
};

constexpr wchar_t PAGE[] = L"http://tessarin.localhost/index.html";

TEST_F(WebView2PageHost, StartsTheControlWithTheWindowDefinitionsSettings) {
    start_ok();
    // The window is made while the runtime creates the environment.
    EXPECT_EQ(calls, (std::vector<std::string>{"version", "environment", "window",
                                               "environment ready", "controller", "settings",
                                               "background", "bounds", "navigate"}));
    EXPECT_EQ(fs::path(given_data_folder), folder_);
    // The whole string is compared, so a further browser argument would fail the test too.
    EXPECT_EQ(given_arguments, L"--disable-gpu");
    EXPECT_EQ(given_extensions, FALSE);
    EXPECT_EQ(webview().settings->put, (std::map<std::string, BOOL>{{"accelerator keys", TRUE},
                                                                    {"dev tools", FALSE},
                                                                    {"script", TRUE},
                                                                    {"web messages", TRUE},
                                                                    {"zoom keys", FALSE}}));
    ASSERT_TRUE(last_controller->background.has_value());
    const COREWEBVIEW2_COLOR colour = *last_controller->background;
    // Alpha first, then red, green and blue: 255 is fully opaque and 16, 23, 41 a dark blue.
    EXPECT_EQ((std::vector<int>{colour.A, colour.R, colour.G, colour.B}),
              (std::vector<int>{255, 16, 23, 41}));
    RECT client;
    GetClientRect(window_, &client);
    // The control fills the window from the start, without waiting for a first resize.
    EXPECT_TRUE(EqualRect(&last_controller->bounds, &client));
    EXPECT_EQ(last_controller->visible, std::vector<BOOL>{FALSE}) << "created hidden";
    EXPECT_EQ(webview().filters, std::vector<std::wstring>{L"http://tessarin.localhost/*"});
    EXPECT_EQ(webview().filter_context, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EXPECT_EQ(webview().navigated, std::vector<std::wstring>{PAGE});
}

// Goes through the full asset table, then through addresses at its edges.
TEST_F(WebView2PageHost, AnswersTheAssetTableAndNothingElse) {
    start_ok();
    const AssetTable& assets = *app_->manifest().assets;
    const std::string policy = app_->manifest().content_security_policy;
    for (const AssetEntry& entry : assets.entries) {
        SCOPED_TRACE(std::string(entry.key));
        // The added `?v=1` shows that the query is left out when the file is looked up.
        auto args =
            webview().request(L"http://tessarin.localhost" + utf8_to_wide(entry.key) + L"?v=1");
        ASSERT_NE(args->response, nullptr);
        EXPECT_EQ(args->response->status, 200);
        EXPECT_EQ(args->response->body, load_asset(assets, entry.key).value());
        const std::string headers = wide_to_string(args->response->headers);
        // The same type as the loopback web view gives the file.
        const std::string type = asset_response(&assets, entry.key, policy).headers["Content-Type"];
        ASSERT_FALSE(type.empty());
        EXPECT_NE(headers.find("Content-Type: " + type), std::string::npos);
        EXPECT_NE(headers.find("Content-Security-Policy: " + policy), std::string::npos);
    }
    struct Case {
        std::wstring uri;
        std::wstring method;
        int status;
    };
    // "/" stands for the index page, while "/assets/" names a folder and gets 404. The last host
    // merely begins with the page's host name: comparing the address without the slash after the
    // host would let it through.
    const Case cases[] = {
        {L"http://tessarin.localhost/", L"GET", 200},
        {L"http://tessarin.localhost/missing.js", L"GET", 404},
        {L"http://tessarin.localhost/assets/", L"GET", 404},
        {L"http://tessarin.localhost/index.html", L"POST", 405},
        {L"http://tessarin.localhost.example/index.html", L"GET", 404},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(wide_to_string(each.uri) + " " + wide_to_string(each.method));
        auto args = webview().request(each.uri, each.method);
        ASSERT_NE(args->response, nullptr);
        EXPECT_EQ(args->response->status, each.status);
        // Error answers carry no page, and so no policy header either.
        if (each.status != 200) {
            EXPECT_EQ(wide_to_string(args->response->headers).find("Content-Security-Policy"),
                      std::string::npos);
        }
    }
}

TEST_F(WebView2PageHost, AnswersEachCommandMessageOnce) {
    start_ok();
    struct Case {
        std::string message;
        nlohmann::json answer; // null: nothing is answered
    };
    // Messages 2 and 8.5 show that missing arguments and an array both reach the handler as an
    // empty object; 8.5 also shows that an id may be any number. Plugin calls 6 and 7 are refused
    // with an error, and the last three have no numeric id to answer to.
    const Case cases[] = {
        {R"({"id":1,"cmd":"ready","args":{"hotkey":"Ctrl+Alt+Space"}})",
         {{"id", 1}, {"ok", true}, {"value", {{"hotkey", "Ctrl+Alt+Space"}}}}},
        {R"({"id":2,"cmd":"dismiss"})",
         {{"id", 2}, {"ok", true}, {"value", nlohmann::json::object()}}},
        {R"({"id":3,"cmd":"nosuch","args":{}})",
         {{"id", 3}, {"ok", false}, {"error", "Command nosuch not found"}}},
        {R"({"id":4,"cmd":"twice","args":{}})", {{"id", 4}, {"ok", true}, {"value", 1}}},
        {R"({"id":5,"plugin":"dialog","cmd":"open","args":{"directory":true}})",
         {{"id", 5}, {"ok", true}, {"value", "C:\\chosen"}}},
        {R"({"id":6,"plugin":"dialog","cmd":"message","args":{}})",
         {{"id", 6}, {"ok", false}, {"error", "dialog.message not allowed on window \"main\""}}},
        {R"({"id":7,"plugin":"window","cmd":"set_fullscreen","args":{}})",
         {{"id", 7},
          {"ok", false},
          {"error", "window.set_fullscreen not allowed on window \"main\""}}},
        {R"({"id":8.5,"cmd":"ready","args":[]})",
         {{"id", 8.5}, {"ok", true}, {"value", nlohmann::json::object()}}},
        {R"({"cmd":"ready"})", nullptr},
        {R"({"id":"9","cmd":"ready"})", nullptr},
        {R"(["ready"])", nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.message);
        // Each case compares the full list, so answers to the case before must be gone.
        webview().posted.clear();
        webview().send(PAGE, each.message);
        // Answers come through the message loop, and the full span also gives a wrong second
        // answer to "twice" time to appear.
        pump();
        if (each.answer.is_null()) {
            EXPECT_TRUE(webview().posted.empty());
        } else {
            EXPECT_EQ(webview().posted, std::vector<nlohmann::json>{each.answer});
        }
    }
    // The refused plugin calls 6 and 7 are absent, and so are the messages without a usable id:
    // the last "ready" is the one with id 8.5. "nosuch" is there because the handler itself
    // declined it.
    EXPECT_EQ(commands_, (std::vector<std::string>{"ready", "dismiss", "nosuch", "twice",
                                                   "dialog open", "ready"}));
}

TEST_F(WebView2PageHost, IgnoresMessagesFromAnyOtherDocument) {
    start_ok();
    // The five differ from the page by host, by a longer host with the same beginning, by scheme,
    // or by having no host at all.
    for (const wchar_t* source :
         {L"http://evil.localhost/index.html", L"http://tessarin.localhost.evil/index.html",
          L"https://tessarin.localhost/index.html", L"about:blank", L""}) {
        SCOPED_TRACE(wide_to_string(source));
        webview().send(source, R"({"id":1,"cmd":"ready","args":{}})");
        // If this listen request were accepted, the `emit` below would post an event.
        webview().send(source, R"({"id":2,"plugin":"event","cmd":"listen"})");
    }
    pump();
    host_->emit("shown", "null");
    EXPECT_TRUE(commands_.empty());
    EXPECT_TRUE(webview().posted.empty());
    // Frames of the page never reach the host: it listens to the top-level document alone.
    EXPECT_EQ(webview().handlers_added, 3);
}

TEST_F(WebView2PageHost, SendsEventsOnceThePageListens) {
    start_ok();
    // This event is dropped, not saved up: the final list holds "shown" once although it is
    // emitted twice.
    host_->emit("shown", "null");
    EXPECT_TRUE(webview().posted.empty()) << "an event before the page listens";
    webview().send(PAGE, R"({"id":9,"plugin":"event","cmd":"listen","args":{"event":"shown"}})");
    pump();
    host_->emit("shown", "null");
    host_->emit("drag-drop", R"({"paths":["C:\\a.txt"],"position":{"x":3,"y":4}})");
    // The answer to the listen request stands before the events. Listening for "shown" also lets
    // "drag-drop" through, so the request opens the stream as a whole and not one event by name.
    EXPECT_EQ(webview().posted,
              (std::vector<nlohmann::json>{
                  {{"id", 9}, {"ok", true}, {"value", nullptr}},
                  {{"event", "shown"}, {"payload", nullptr}},
                  {{"event", "drag-drop"},
                   {"payload", {{"paths", {"C:\\a.txt"}}, {"position", {{"x", 3}, {"y", 4}}}}}}}));
}

// Calls the handler directly, as the fake raises no navigation events. Any path on the page's
// origin may load; a dropped file or a link to another site is cancelled.
TEST_F(WebView2PageHost, KeepsNavigationOnThePagesOrigin) {
    start_ok();
    ASSERT_EQ(webview().navigations.size(), 1u);
    for (const auto& [uri, cancelled] : std::vector<std::pair<std::wstring, BOOL>>{
             {PAGE, FALSE},
             {L"http://tessarin.localhost/assets/x.js", FALSE},
             {L"file:///C:/dropped.txt", TRUE},
             {L"https://example.com/", TRUE}}) {
        SCOPED_TRACE(wide_to_string(uri));
        auto* args = new FakeNavigationArgs(uri);
        webview().navigations.front().handler->Invoke(&webview(), args);
        EXPECT_EQ(args->cancelled, cancelled);
        args->Release();
    }
}

TEST_F(WebView2PageHost, WindowStateReachesTheControl) {
    start_ok();
    host_->show();
    host_->focus();
    host_->resize(SIZE{1920, 1080});
    host_->hide();
    // The leading FALSE comes from creation, TRUE from `show` and the last FALSE from `hide`.
    EXPECT_EQ(last_controller->visible, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
    EXPECT_EQ(last_controller->focus_moves, std::vector<COREWEBVIEW2_MOVE_FOCUS_REASON>{
                                                COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC});
    // The size becomes a rectangle at the window's origin, so right and bottom equal width and
    // height.
    const RECT expected{0, 0, 1920, 1080};
    EXPECT_TRUE(EqualRect(&last_controller->bounds, &expected));
}

TEST_F(WebView2PageHost, CloseRemovesEveryHandlerAndClosesTheControl) {
    start_ok();
    // The command is sent but its answer still waits in the message loop, so `close` comes between
    // the two.
    webview().send(PAGE, R"({"id":1,"cmd":"ready","args":{}})");
    host_->close();
    pump();
    EXPECT_EQ(webview().handlers_removed, webview().handlers_added);
    EXPECT_TRUE(webview().filters.empty());
    EXPECT_EQ(last_controller->closed, 1);
    // The waiting answer must be dropped when the loop reaches it, as the control is already
    // closed.
    EXPECT_TRUE(webview().posted.empty()) << "an answer after close";
    // Destroying a host that was closed by hand must not close the control again, so the count
    // stays at 1.
    host_.reset();
    EXPECT_EQ(last_controller->closed, 1);
}

// One way for the start to fail, with the reason expected in the printed line; `name` becomes part
// of the test's name and may hold letters, digits and underscores only.
struct FailureCase {
    const char* name;
    Scenario scenario;
    std::string line;
};

class WebView2Fallback : public WebView2PageHost,
                         public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebView2Fallback, ShowsThePageInTheLoopbackWebViewWithOneLine) {
    // Set after SetUp, which puts the scenario back to success.
    scenario = GetParam().scenario;
    const fs::path url_file = folder_ / L"url.json";
    SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", url_file.c_str());
    // Declared outside the lambda, and given an error to begin with, so the result can be examined
    // after stderr is restored.
    Result<std::unique_ptr<PageHost>> started = Error{"not started"};
    const std::string output = captured_stderr([&] {
        // The short limit of 300 ms keeps the "never answers" cases quick, while the fakes that do
        // answer need only a few milliseconds.
        started = start_page_host_or_fallback(
            *app_, setup(),
            [](const PageHostSetup&) -> Result<WebView2Entry> { return FAKE_ENTRY; }, 300ms);
    });
    ASSERT_TRUE(started.ok()) << started.error();
    // Comparing the entire output also proves that nothing else was printed.
    EXPECT_EQ(output,
              "Tessarin: showing the page in the loopback web view: " + GetParam().line + "\n");
    EXPECT_TRUE(fs::exists(url_file)) << "the loopback web view did not start";
    started.value()->close();
    // A controller that arrives after the host gave up is closed at once.
    for (auto& handler : held_controllers) {
        // Reached only when the controller step never answered, as the list is empty otherwise.
        // The host has given up but its handler still lives, and must close the newcomer, or a
        // browser control nobody uses would stay open.
        auto* late = new FakeController;
        handler->Invoke(S_OK, late);
        EXPECT_EQ(late->closed, 1);
        late->Release();
    }
}

// A case that names only the version result leaves both later steps at `ok`. The codes are the
// HRESULTs the fakes return: ERROR_FILE_NOT_FOUND is 2 and becomes 0x80070002, E_ACCESSDENIED is
// 0x80070005, E_FAIL 0x80004005 and E_UNEXPECTED 0x8000FFFF.
INSTANTIATE_TEST_SUITE_P(
    EachFailure, WebView2Fallback,
    ::testing::Values(FailureCase{"NoRuntime",
                                  {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
                                  "no WebView2 runtime (0x80070002)"},
                      FailureCase{
                          "EnvironmentAtOnce",
                          {S_OK, Step::fails_at_once},
                          "CreateCoreWebView2EnvironmentWithOptions failed with 0x80070002"},
                      FailureCase{"EnvironmentLater",
                                  {S_OK, Step::fails_later},
                                  "creating the WebView2 environment failed with 0x80004005"},
                      FailureCase{"EnvironmentNever",
                                  {S_OK, Step::never_answers},
                                  "the WebView2 environment was not created in time"},
                      FailureCase{"ControllerAtOnce",
                                  {S_OK, Step::ok, Step::fails_at_once},
                                  "CreateCoreWebView2Controller failed with 0x80070005"},
                      FailureCase{"ControllerLater",
                                  {S_OK, Step::ok, Step::fails_later},
                                  "creating the WebView2 controller failed with 0x8000FFFF"},
                      FailureCase{"ControllerNever",
                                  {S_OK, Step::ok, Step::never_answers},
                                  "the WebView2 controller was not created in time"}),
    [](const ::testing::TestParamInfo<FailureCase>& each) { return std::string(each.param.name); });

TEST_F(WebView2PageHost, MissingLoaderAndTheSwitchChooseTheLoopbackWebView) {
    const fs::path url_file = folder_ / L"url.json";
    SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", url_file.c_str());
    const PageHostSetup given = setup();
    // Fails before any entry point exists, so the reason printed is the loader's own error after a
    // fixed beginning.
    auto no_loader = [](const PageHostSetup&) -> Result<WebView2Entry> {
        return Error{"LoadLibraryExW failed"};
    };
    std::string output = captured_stderr([&] {
        auto started = start_page_host_or_fallback(*app_, given, no_loader, 300ms);
        ASSERT_TRUE(started.ok()) << started.error();
        started.value()->close();
    });
    EXPECT_EQ(output, "Tessarin: showing the page in the loopback web view: no WebView2 loader: "
                      "LoadLibraryExW failed\n");

    SetEnvironmentVariableW(L"TESSARIN_PAGE_HOST", L"loopback");
    // The first start has already noted its window, which would hide what the second one does.
    calls.clear();
    output = captured_stderr([&] {
        auto started = start_page_host_or_fallback(
            *app_, given, [](const PageHostSetup&) -> Result<WebView2Entry> { return FAKE_ENTRY; },
            300ms);
        ASSERT_TRUE(started.ok()) << started.error();
        started.value()->close();
    });
    EXPECT_EQ(output,
              "Tessarin: showing the page in the loopback web view: TESSARIN_PAGE_HOST=loopback\n");
    // Neither "version" nor "environment" may appear: the switch is obeyed before the entry points
    // are used, although a working entry is offered.
    EXPECT_EQ(calls, std::vector<std::string>{"window"}) << "the switch still tried WebView2";
}

// The browser needs no window: it is started (its address handed out) before the window is
// made, so that the page loads meanwhile. A window that cannot be made fails the start.
TEST_F(WebView2PageHost, TheLoopbackWebViewStartsItsBrowserBeforeTheWindowIsMade) {
    const fs::path url_file = folder_ / L"url.json";
    SetEnvironmentVariableW(L"TESSARIN_WEBVIEW_URL_FILE", url_file.c_str());
    // Holds one entry for each time the window is asked for, telling whether the address file
    // existed by then. Comparing it with `{true}` checks both the order and that the window is
    // made once.
    std::vector<bool> started_first;
    auto started = start_loopback_page_host(*app_, PageHostSetup{definition_,
                                                                 [&]() -> Result<HWND> {
                                                                     started_first.push_back(
                                                                         fs::exists(url_file));
                                                                     return window_;
                                                                 },
                                                                 folder_});
    ASSERT_TRUE(started.ok()) << started.error();
    started.value()->close();
    EXPECT_EQ(started_first, std::vector<bool>{true});

    // The error of the window callback comes back unchanged, although the browser has been started
    // before it.
    auto failed = start_loopback_page_host(
        *app_,
        PageHostSetup{definition_, []() -> Result<HWND> { return Error{"no window"}; }, folder_});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "no window");
}

} // namespace
