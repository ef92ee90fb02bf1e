/*
 * Shows an application's page in a WebView2 control and links it to the command system. The start
 * function creates the environment and then the controller, pumping messages while it waits
 * because the runtime reports completion through the thread's message queue. The host then sets up
 * the control, registers its callbacks and navigates. Page requests are answered from the embedded
 * assets; page messages become command calls whose answers travel through the loop and a shared
 * poster back to the page. The registered callbacks hold a bare pointer to the host, so close
 * removes them before the control goes.
 */
#include "shell/webview2_page_host.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <ole2.h>
#include <shlwapi.h>

#include <nlohmann/json.hpp>

#include "core/http_message.hpp"
#include "core/json_writer.hpp"
#include "core/utf16.hpp"
#include "core/web_access.hpp"
#include "core/web_responses.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/app_manifest.hpp"
#include "shell/drop_target.hpp"
#include "shell/page_commands.hpp"
#include "shell/webview2_com.hpp"
#include "shell/webview2_options.hpp"

namespace {

constexpr wchar_t PAGE_FILTER[] = L"http://tessarin.localhost/*";
constexpr wchar_t PAGE_START[] = L"http://tessarin.localhost/index.html";
// The trailing slash matters: without it, a longer host name that begins the same way would pass
// as the page's origin.
constexpr std::wstring_view PAGE_PREFIX = L"http://tessarin.localhost/";

std::string code_text(HRESULT result) {
    // "0x", eight digits and the terminator need 11 bytes; E_FAIL, for one, prints as 0x80004005.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

Error failed(const char* step, HRESULT result) {
    return Error{std::string(step) + " failed with " + code_text(result)};
}

// Dispatches the thread's messages until `done` holds or `limit` has passed; false on time-out
// or when the loop is asked to end (the request is kept for the loop).
template <class Done>
bool pump_until(Done done, std::chrono::milliseconds limit) {
    // One fixed deadline on the steady clock, so a message does not restart the wait and a change
    // of the system time does not affect it.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Rounded down, so less than one millisecond left already counts as time-out; `done` is
        // tested first, so a result that arrived last still wins.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // MWMO_INPUTAVAILABLE also wakes the wait for messages that were already in the queue;
        // without it they could sit there until new input or the time limit.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// The outcome of one asynchronous creation step. Shared with its completed handler, which may
// still be called after the host gave up waiting.
template <class T>
struct Completion {
    // Set by the handler when it delivers its outcome; this is what ends the wait.
    bool called = false;
    // Set by the waiting side when it gives up; a handler called after that stores nothing.
    bool abandoned = false;
    HRESULT result = E_PENDING;
    ComPtr<T> value;
};

// The path of a page address on the page's origin, without query or fragment; none for any
// other address.
std::optional<std::string> page_path(std::wstring_view uri) {
    if (!uri.starts_with(PAGE_PREFIX))
        return std::nullopt;
    std::string path = wide_to_string(uri.substr(PAGE_PREFIX.size()));
    // The slash cut off with the prefix is put back: "index.html?x=1#a" becomes
    // "/index.html?x=1#a" and then "/index.html".
    path.insert(path.begin(), '/');
    if (const auto end = path.find_first_of("?#"); end != std::string::npos)
        path.resize(end);
    return path;
}

// The answer of a request for the page's origin, as the loopback web view gives it.
HttpResponse page_response(const AppManifest& manifest, const std::wstring& method,
                           const std::optional<std::string>& path) {
    if (!path)
        return text_response(404, "not found");
    if (method != L"GET" && method != L"HEAD")
        return text_response(405, "method not allowed");
    return asset_response(manifest.assets.get(), *path, manifest.content_security_policy);
}

std::wstring header_lines(const HttpResponse& response) {
    std::string lines;
    for (const auto& [name, value] : response.headers) {
        if (!lines.empty())
            lines += "\r\n";
        lines += name + ": " + value;
    }
    return utf8_to_wide(lines);
}

// Posts messages to the page for as long as the host lives; answers of commands that end
// later find it gone.
struct PagePoster {
    // Empty until configure fills it and again after close; posting then drops the message.
    ComPtr<ICoreWebView2> webview;

    void post(const std::string& json) {
        if (webview)
            webview->PostWebMessageAsJson(utf8_to_wide(json).c_str());
    }
};

// The answer to the message numbered `id`, which is given back as the page wrote it.
std::string answer_message(const nlohmann::json& id, const Answer& answer) {
    // A successful text is inserted as it is and must already be JSON, while an error is plain
    // text and gets quoted here. Id 7 with the text 5 gives {"id":7,"ok":true,"value":5}; an empty
    // text gives null as the value.
    std::string text = "{\"id\":" + write_json(id);
    if (answer.ok)
        text += ",\"ok\":true,\"value\":" + (answer.text.empty() ? "null" : answer.text) + "}";
    else
        text += ",\"ok\":false,\"error\":" + write_json(nlohmann::json(answer.text)) + "}";
    return text;
}

class WebView2PageHost final : public PageHost {
  public:
    WebView2PageHost(App& app, std::string label, HWND window,
                     ComPtr<ICoreWebView2Environment> environment,
                     ComPtr<ICoreWebView2Controller> controller)
        : app_(app), label_(std::move(label)), window_(window),
          environment_(std::move(environment)), controller_(std::move(controller)),
          poster_(std::make_shared<PagePoster>()) {}
    // close empties the pointers and flags it works through, so running it again here after an
    // earlier close does nothing more.
    ~WebView2PageHost() override { close(); }

    Status configure(const WindowDefinition& definition);

    void show() override {
        if (controller_)
            controller_->put_IsVisible(TRUE);
    }
    void hide() override {
        if (controller_)
            controller_->put_IsVisible(FALSE);
    }
    void blur() override {}
    void focus() override {
        if (controller_)
            controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
    void resize(SIZE client) override {
        if (controller_)
            controller_->put_Bounds(RECT{0, 0, client.cx, client.cy});
    }
    void emit(const std::string& event, const std::string& payload_json) override {
        // Events sent before the page has asked to listen are dropped, not kept. The payload goes
        // in unquoted and must be valid JSON.
        if (listening_)
            poster_->post("{\"event\":" + write_json(nlohmann::json(event)) +
                          ",\"payload\":" + payload_json + "}");
    }
    void close() override;

  private:
    HRESULT on_message(ICoreWebView2WebMessageReceivedEventArgs* args);
    HRESULT on_resource(ICoreWebView2WebResourceRequestedEventArgs* args);
    HRESULT on_navigation(ICoreWebView2NavigationStartingEventArgs* args);
    bool permitted(const std::string& command) const {
        // An id with no entry is refused whatever the window; otherwise the set of window labels
        // decides.
        const auto& granted = app_.manifest().resolved_permissions;
        auto found = granted.find(command);
        return found != granted.end() && found->second.contains(label_);
    }
    void take_over_drops();

    App& app_;
    std::string label_;
    HWND window_;
    ComPtr<ICoreWebView2Environment> environment_;
    ComPtr<ICoreWebView2Controller> controller_;
    ComPtr<ICoreWebView2> webview_;
    // The host keeps the lasting reference; pending replies hold weak ones.
    std::shared_ptr<PagePoster> poster_;
    EventRegistrationToken message_token_{};
    EventRegistrationToken resource_token_{};
    EventRegistrationToken navigation_token_{};
    // Each flag tells whether the matching token or filter is registered, so close undoes just
    // what configure got done before a failure.
    bool message_added_ = false;
    bool resource_added_ = false;
    bool navigation_added_ = false;
    bool filter_added_ = false;
    bool listening_ = false;
    std::vector<HWND> drop_windows_;
};

// The handlers and drop targets are in place before Navigate, since the first page request already
// needs its handler. A failure returns at once and leaves the undoing to close, which the host's
// destructor calls.
Status WebView2PageHost::configure(const WindowDefinition& definition) {
    HRESULT result = controller_->get_CoreWebView2(webview_.put());
    if (FAILED(result) || !webview_)
        return failed("ICoreWebView2Controller::get_CoreWebView2", result);
    // The raw pointer below fills a second ComPtr, which releases it on its own; this reference
    // pays for that.
    webview_->AddRef();
    *poster_->webview.put() = webview_.get();

    ComPtr<ICoreWebView2Settings> settings;
    result = webview_->get_Settings(settings.put());
    if (FAILED(result) || !settings)
        return failed("ICoreWebView2::get_Settings", result);
    struct Setting {
        const char* name;
        HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*put)(BOOL);
        BOOL value;
    };
    const Setting choices[] = {
        {"IsScriptEnabled", &ICoreWebView2Settings::put_IsScriptEnabled, TRUE},
        {"IsWebMessageEnabled", &ICoreWebView2Settings::put_IsWebMessageEnabled, TRUE},
        {"AreDevToolsEnabled", &ICoreWebView2Settings::put_AreDevToolsEnabled, FALSE},
        {"IsZoomControlEnabled", &ICoreWebView2Settings::put_IsZoomControlEnabled, FALSE},
    };
    for (const Setting& choice : choices)
        if (result = (settings.get()->*choice.put)(choice.value); FAILED(result))
            return failed(choice.name, result);
    // A runtime without this newer interface keeps its defaults; only a failing setter is an
    // error. The same holds for the controller's background colour below.
    ComPtr<ICoreWebView2Settings3> keys;
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3,
                                           reinterpret_cast<void**>(keys.put()))) &&
        keys) {
        if (result = keys->put_AreBrowserAcceleratorKeysEnabled(TRUE); FAILED(result))
            return failed("AreBrowserAcceleratorKeysEnabled", result);
    }

    ComPtr<ICoreWebView2Controller2> coloured;
    if (SUCCEEDED(controller_->QueryInterface(IID_ICoreWebView2Controller2,
                                              reinterpret_cast<void**>(coloured.put()))) &&
        coloured) {
        const std::uint32_t rgba = definition.background_rgba;
        // The source holds red in the top byte and alpha in the lowest, while the structure starts
        // with alpha: 0x112233ff becomes A = ff, R = 11, G = 22, B = 33.
        const COREWEBVIEW2_COLOR colour{
            static_cast<BYTE>(rgba & 0xff), static_cast<BYTE>(rgba >> 24),
            static_cast<BYTE>(rgba >> 16), static_cast<BYTE>(rgba >> 8)};
        if (result = coloured->put_DefaultBackgroundColor(colour); FAILED(result))
            return failed("DefaultBackgroundColor", result);
    }
    RECT client{};
    GetClientRect(window_, &client);
    if (result = controller_->put_Bounds(client); FAILED(result))
        return failed("ICoreWebView2Controller::put_Bounds", result);
    if (result = controller_->put_IsVisible(definition.visible ? TRUE : FALSE); FAILED(result))
        return failed("ICoreWebView2Controller::put_IsVisible", result);

    // The resource event is raised only for addresses that match a filter, so the handler would
    // stay silent without this.
    if (result = webview_->AddWebResourceRequestedFilter(PAGE_FILTER,
                                                         COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        FAILED(result))
        return failed("AddWebResourceRequestedFilter", result);
    filter_added_ = true;
    auto resources = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return on_resource(args);
        });
    if (result = webview_->add_WebResourceRequested(resources.get(), &resource_token_);
        FAILED(result))
        return failed("add_WebResourceRequested", result);
    resource_added_ = true;
    auto messages = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
        IID_ICoreWebView2WebMessageReceivedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            return on_message(args);
        });
    if (result = webview_->add_WebMessageReceived(messages.get(), &message_token_); FAILED(result))
        return failed("add_WebMessageReceived", result);
    message_added_ = true;
    auto navigations = make_handler<ICoreWebView2NavigationStartingEventHandler>(
        IID_ICoreWebView2NavigationStartingEventHandler,
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            return on_navigation(args);
        });
    if (result = webview_->add_NavigationStarting(navigations.get(), &navigation_token_);
        FAILED(result))
        return failed("add_NavigationStarting", result);
    navigation_added_ = true;
    if (definition.drag_drop_enabled)
        take_over_drops();
    if (result = webview_->Navigate(PAGE_START); FAILED(result))
        return failed("ICoreWebView2::Navigate", result);
    return success();
}

BOOL CALLBACK collect_own_child(HWND child, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(child, &process);
    // A WebView2 control can have child windows that belong to the browser process; just those of
    // this process are taken.
    if (process == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
    return TRUE;
}

// The control's own child window is the drop target that the system finds under the pointer.
// It gets the host's file drop target in place of the control's, so that dropped files become
// the file-drag events and the page never opens a dropped file itself.
void WebView2PageHost::take_over_drops() {
    std::vector<HWND> children;
    EnumChildWindows(window_, collect_own_child, reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        // A window can have one drop target at a time, so registering fails until the old one is
        // revoked; a child without one is no error here.
        RevokeDragDrop(child);
        IDropTarget* target = new_file_drop_target(window_, [this](const FileDrag& drag) {
            emit(file_drag_event_name(drag.kind), file_drag_payload(drag));
        });
        // Recorded on success alone, so that close revokes only the targets set here.
        if (SUCCEEDED(RegisterDragDrop(child, target)))
            drop_windows_.push_back(child);
        // RegisterDragDrop keeps its own reference; this gives up ours.
        target->Release();
    }
}

HRESULT WebView2PageHost::on_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
    CoTaskString uri;
    // An address that cannot be read is cancelled like one outside the page's origin.
    if (FAILED(args->get_Uri(uri.put())) || !page_path(uri.value()))
        args->put_Cancel(TRUE);
    return S_OK;
}

HRESULT WebView2PageHost::on_resource(ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    // Returning without a response leaves the request to the runtime's ordinary handling.
    if (FAILED(args->get_Request(request.put())) || !request)
        return S_OK;
    CoTaskString uri;
    CoTaskString method;
    if (FAILED(request->get_Uri(uri.put())) || FAILED(request->get_Method(method.put())))
        return S_OK;
    const HttpResponse answer =
        page_response(app_.manifest(), method.value(), page_path(uri.value()));
    // SHCreateMemStream copies the body, so the stream stays valid after `answer` is gone.
    ComPtr<IStream> body;
    *body.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                    static_cast<UINT>(answer.body.size()));
    if (!body)
        return E_OUTOFMEMORY;
    ComPtr<ICoreWebView2WebResourceResponse> response;
    const HRESULT made = environment_->CreateWebResourceResponse(
        body.get(), answer.status, utf8_to_wide(reason_phrase(answer.status)).c_str(),
        header_lines(answer).c_str(), response.put());
    if (FAILED(made))
        return made;
    return args->put_Response(response.get());
}

HRESULT WebView2PageHost::on_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
    // Only the page's own document reaches the host: this event carries the top-level
    // document's messages alone, and its address must be on the page's origin.
    CoTaskString source;
    if (FAILED(args->get_Source(source.put())) || !page_path(source.value()))
        return S_OK;
    CoTaskString json;
    if (FAILED(args->get_WebMessageAsJson(json.put())))
        return S_OK;
    // With exceptions off, bad JSON gives a discarded value; it is no object, so the test below
    // drops the message. Without a usable id there is nothing to answer to.
    const auto message = nlohmann::json::parse(wide_to_string(json.value()), nullptr, false);
    if (!message.is_object() || !message.contains("id") || !message["id"].is_number() ||
        !message.contains("cmd") || !message["cmd"].is_string())
        return S_OK;
    const nlohmann::json id = message["id"];
    CommandCall call;
    call.command = message["cmd"].get<std::string>();
    // Missing arguments become an empty object, and so does any other kind of value, such as
    // [1,2], so commands can rely on an object.
    call.arguments = message.value("args", nlohmann::json::object());
    if (!call.arguments.is_object())
        call.arguments = nlohmann::json::object();
    // A command may finish on another thread or after the host is closed. The reply therefore goes
    // to the loop, where the control may be used, and the weak pointer turns a late answer into
    // nothing. `core` is captured by reference and must outlive the reply.
    std::weak_ptr<PagePoster> poster = poster_;
    AppCore& core = app_.core();
    call.reply = CommandReply([&core, poster, id](Answer answer) {
        post_to_loop(core, [poster, id, answer = std::move(answer)] {
            if (auto alive = poster.lock())
                alive->post(answer_message(id, answer));
        });
    });
    const auto plugin = message.find("plugin");
    if (plugin == message.end()) {
        post_page_command(app_, label_, std::move(call));
        return S_OK;
    }
    if (!plugin->is_string())
        return S_OK;
    const std::string name = plugin->get<std::string>();
    // Plugin "event" with command "listen" gives "plugin:event|listen", the form in which
    // permissions are keyed.
    const std::string id_text = "plugin:" + name + "|" + call.command;
    if (!permitted(id_text)) {
        call.reply(
            answer_error(name + "." + call.command + " not allowed on window \"" + label_ + "\""));
        return S_OK;
    }
    // Handled here, after the permission check, since the host itself sends the events. The
    // arguments are not read: one call turns on delivery of events of any name, and it stays on.
    if (name == "event" && call.command == "listen") {
        listening_ = true;
        call.reply(answer_null());
        return S_OK;
    }
    std::string command = call.command;
    post_plugin_command(app_, label_, name, std::move(command), std::move(call));
    return S_OK;
}

void WebView2PageHost::close() {
    // The targets call back into this host, so they go first, while the child windows still exist.
    for (HWND child : drop_windows_)
        RevokeDragDrop(child);
    drop_windows_.clear();
    poster_->webview.reset();
    if (webview_) {
        // Callbacks are removed while the view is still held; a callback left behind would use a
        // dead host.
        if (message_added_)
            webview_->remove_WebMessageReceived(message_token_);
        if (resource_added_)
            webview_->remove_WebResourceRequested(resource_token_);
        if (navigation_added_)
            webview_->remove_NavigationStarting(navigation_token_);
        if (filter_added_)
            webview_->RemoveWebResourceRequestedFilter(PAGE_FILTER,
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
        message_added_ = resource_added_ = navigation_added_ = filter_added_ = false;
        webview_.reset();
    }
    if (controller_) {
        // Close ends the control and its child windows; dropping the reference alone need not do
        // so when others still hold one.
        controller_->Close();
        controller_.reset();
    }
    environment_.reset();
}

} // namespace

Result<std::unique_ptr<PageHost>> start_webview2_page_host(App& app, const PageHostSetup& setup,
                                                           const WebView2Entry& entry,
                                                           std::chrono::milliseconds limit) {
    CoTaskString version;
    // A null folder asks for the installed runtime rather than one shipped in a folder. Asking for
    // the version first gives a clear error before anything is created.
    if (HRESULT result = entry.browser_version(nullptr, version.put()); FAILED(result))
        return Error{"no WebView2 runtime (" + code_text(result) + ")"};
    if (version.value().empty())
        return Error{"no WebView2 runtime (no version)"};

    auto options = new_environment_options(utf8_to_wide(setup.definition.additional_browser_args));
    // On the heap and shared, because after a time-out the handler can run when this function has
    // returned.
    auto environment = std::make_shared<Completion<ICoreWebView2Environment>>();
    auto environment_done =
        make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
            [environment](HRESULT result, ICoreWebView2Environment* created) {
                // Nothing to release: `created` is only lent for the call, and no reference was
                // taken.
                if (environment->abandoned)
                    return S_OK;
                environment->called = true;
                environment->result = result;
                if (created) {
                    created->AddRef();
                    *environment->value.put() = created;
                }
                return S_OK;
            });
    HRESULT result = entry.create_environment(nullptr, setup.data_directory.c_str(), options.get(),
                                              environment_done.get());
    // The runtime holds its own reference for as long as it needs the handler.
    environment_done.reset();
    if (FAILED(result))
        return failed("CreateCoreWebView2EnvironmentWithOptions", result);
    // The window is made while the runtime creates the environment; only the controller needs it.
    auto window = setup.window();
    if (!window) {
        environment->abandoned = true;
        return Error{window.error()};
    }
    // The limit counts anew for each of the two waits: with 10 seconds, the environment and the
    // controller together may take about 20.
    if (!pump_until([&] { return environment->called; }, limit)) {
        environment->abandoned = true;
        return Error{"the WebView2 environment was not created in time"};
    }
    // Success without an object is treated as a failure too and reported as E_POINTER.
    if (FAILED(environment->result) || !environment->value)
        return failed("creating the WebView2 environment",
                      FAILED(environment->result) ? environment->result : E_POINTER);

    auto controller = std::make_shared<Completion<ICoreWebView2Controller>>();
    auto controller_done = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [controller](HRESULT outcome, ICoreWebView2Controller* created) {
            if (controller->abandoned) {
                // A controller that arrives late has no owner and would stay in the window, so it
                // is closed at once.
                if (created)
                    created->Close();
                return S_OK;
            }
            controller->called = true;
            controller->result = outcome;
            if (created) {
                created->AddRef();
                *controller->value.put() = created;
            }
            return S_OK;
        });
    result =
        environment->value->CreateCoreWebView2Controller(window.value(), controller_done.get());
    controller_done.reset();
    if (FAILED(result))
        return failed("CreateCoreWebView2Controller", result);
    if (!pump_until([&] { return controller->called; }, limit)) {
        controller->abandoned = true;
        return Error{"the WebView2 controller was not created in time"};
    }
    if (FAILED(controller->result) || !controller->value) {
        if (controller->value)
            controller->value->Close();
        return failed("creating the WebView2 controller",
                      FAILED(controller->result) ? controller->result : E_POINTER);
    }
    // From here the host owns the controller; if configure fails, destroying the host closes it.
    auto host = std::make_unique<WebView2PageHost>(app, setup.definition.label, window.value(),
                                                   std::move(environment->value),
                                                   std::move(controller->value));
    if (Status configured = host->configure(setup.definition); !configured)
        return Error{configured.error()};
    return std::unique_ptr<PageHost>(std::move(host));
}
