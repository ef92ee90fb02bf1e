/*
 * Builds a native window together with the page host that fills it, and routes the window's
 * messages to the page and to the application's event handlers. The build settles the data folder
 * first, then starts the page host with a function that creates the window on its first call, so
 * the host can choose when the window comes into being. Window creation carries the record's
 * address to the window procedure, which reads it back for later messages. That record, kept in
 * the application's core under the label, ties together the native handle, the window object and
 * the page.
 */
#include "shell/webview_window_builder.hpp"

#include <ole2.h>
#include <shlobj.h>

#include "core/broken_invariant.hpp"
#include "core/utf16.hpp"
#include "shell/app.hpp"
#include "shell/app_core.hpp"
#include "shell/drop_target.hpp"
#include "shell/win_error.hpp"
#include "shell/window_icon.hpp"
#include "shell/window_record.hpp"
#include "win/known_folder.hpp"

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"TessarinWebviewWindow";

// Red sits in the top byte and alpha in the lowest, which is dropped: 0x11223344 gives RGB(0x11,
// 0x22, 0x33).
COLORREF background_colour(std::uint32_t rgba) {
    return RGB((rgba >> 24) & 0xff, (rgba >> 16) & 0xff, (rgba >> 8) & 0xff);
}

void paint_background(HWND window, HDC dc, const WindowRecord& record) {
    RECT area;
    GetClientRect(window, &area);
    HBRUSH brush = CreateSolidBrush(background_colour(record.definition.background_rgba));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Offers a close request to every window-event handler; the window goes only when none
// cancelled it.
void request_close(WindowRecord& record) {
    WindowEvent event{WindowEventKind::close_requested};
    for (auto& handler : record.core.window_event_handlers)
        handler(*record.window, event);
    // Ownership is given up before the call, so the record does not destroy the same handle again.
    // DestroyWindow sends WM_DESTROY before it returns, so the handlers hear of the destruction
    // inside this call.
    if (!event.close_prevented)
        DestroyWindow(record.native.release());
}

void notify(WindowRecord& record, WindowEventKind kind) {
    WindowEvent event{kind};
    for (auto& handler : record.core.window_event_handlers)
        handler(*record.window, event);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE brings the pointer given to CreateWindowExW; storing it in the window lets later
    // messages find their record.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExW is still running arrive before create_window has set the
    // window object, which the handlers need, so they get default handling.
    if (!record || !record->window)
        return DefWindowProcW(window, message, wparam, lparam);
    // Handlers may throw, and an exception must not unwind through the system code that called
    // this procedure.
    try {
        switch (message) {
        // Returning here keeps DefWindowProcW from destroying the window itself, which would
        // override a handler that cancelled the close.
        case WM_CLOSE:
            request_close(*record);
            return 0;
        case WM_ERASEBKGND:
            paint_background(window, reinterpret_cast<HDC>(wparam), *record);
            return 1;
        // BeginPaint also marks the area as painted; without it the system would keep sending
        // WM_PAINT.
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            paint_background(window, dc, *record);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SIZE:
            // The page is empty until build_webview_window stores it, so earlier sizes are not
            // passed on.
            if (record->page)
                record->page->resize(SIZE{LOWORD(lparam), HIWORD(lparam)});
            break;
        case WM_SETFOCUS:
            notify(*record, WindowEventKind::focused);
            // The window's focus is the page's: also when the system gives it back, as when a
            // dialog the window owns closes.
            if (record->page)
                record->page->focus();
            break;
        case WM_ENABLE:
            // A dialog the window owns disables it while open, and has the keys meanwhile.
            if (record->page && !wparam)
                record->page->blur();
            break;
        case WM_KILLFOCUS:
            notify(*record, WindowEventKind::blurred);
            break;
        case WM_DESTROY:
            notify(*record, WindowEventKind::destroyed);
            break;
        default:
            break;
        }
    } catch (...) {
        broken_invariant("window procedure: " + current_exception_text());
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Status register_window_class(const AppCore& core) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = WINDOW_CLASS;
    if (core.manifest.default_window_icon) {
        // The class goes on using the icon after this call, so the handle is released from its
        // owner here.
        window_class.hIcon = icon_from_rgba(*core.manifest.default_window_icon).release();
    }
    // Each window built comes through here, so from the second one on the class already exists,
    // which counts as success.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return last_error("RegisterClassExW");
    return success();
}

RECT window_area(const WindowDefinition& definition) {
    if (definition.fullscreen) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // The primary monitor holds the point (0, 0). If the query fails, a full-screen window
        // falls back to the 800 by 600 area below.
        if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return monitor.rcMonitor;
    }
    RECT area{0, 0, 800, 600};
    return area;
}

void register_drop_target(WindowRecord& record) {
    // The callback keeps a reference to the record, which stays valid when the record moves into
    // the core's map, as only the owning pointer moves.
    IDropTarget* target =
        new_file_drop_target(record.native.get(), [&record](const FileDrag& drag) {
            if (record.page)
                record.page->emit(file_drag_event_name(drag.kind), file_drag_payload(drag));
        });
    record.drop_target_registered = SUCCEEDED(RegisterDragDrop(record.native.get(), target));
    // RegisterDragDrop holds its own reference on success, so this drops only the one from
    // creation.
    target->Release();
}

// The folder given, else the per-user default under the local application data folder; made
// when missing.
Result<std::filesystem::path> data_directory(const std::optional<std::filesystem::path>& given,
                                             const std::string& identifier) {
    std::filesystem::path folder;
    if (given) {
        folder = *given;
    } else {
        const auto local = known_folder(FOLDERID_LocalAppData);
        if (!local)
            return Error{"the local application data folder is unknown"};
        folder = std::filesystem::path(*local) / utf8_to_wide(identifier);
    }
    std::error_code ignored;
    // A failure to create the folder is not reported; the path is returned either way.
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Makes the window the definition describes, hidden, and keeps it under its label.
Result<WindowRecord*> create_window(App& app, const WindowDefinition& definition) {
    AppCore& core = app.core();
    if (Status registered = register_window_class(core); !registered)
        return Error{registered.error()};
    // The record must exist before the window, since its address is the creation parameter.
    auto record = std::make_unique<WindowRecord>(core, definition);
    const DWORD style = definition.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    const DWORD ex_style = definition.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    const RECT area = window_area(definition);
    HWND native =
        CreateWindowExW(ex_style, WINDOW_CLASS, utf8_to_wide(definition.title).c_str(), style,
                        area.left, area.top, area.right - area.left, area.bottom - area.top,
                        nullptr, nullptr, GetModuleHandleW(nullptr), record.get());
    if (!native)
        return last_error("CreateWindowExW");
    record->native.reset(native);
    record->window = std::make_unique<WebviewWindow>(app, definition.label, native);
    if (record->definition.drag_drop_enabled)
        register_drop_target(*record);
    WindowRecord* kept = record.get();
    // Relies on the label being free, which build_webview_window checks first.
    core.windows.emplace(definition.label, std::move(record));
    return kept;
}

} // namespace

// This body runs before the members are destroyed, so a handle still held is valid for the
// revocation.
WindowRecord::~WindowRecord() {
    if (drop_target_registered && native.get())
        RevokeDragDrop(native.get());
}

WebviewWindowBuilder webview_window_builder_from_config(const WindowDefinition& definition) {
    return WebviewWindowBuilder{definition, std::nullopt};
}

Result<WebviewWindow*> build_webview_window(App& app, WebviewWindowBuilder builder) {
    AppCore& core = app.core();
    const WindowDefinition& definition = builder.definition;
    if (core.windows.contains(definition.label))
        return Error{"a window labelled \"" + definition.label + "\" already exists"};
    auto folder = data_directory(builder.data_directory, core.manifest.identifier);
    if (!folder)
        return Error{folder.error()};

    WindowRecord* made = nullptr;
    // The first call creates the window and later calls return the same handle. It captures locals
    // by reference, so it must not be called after this function returns.
    const PageWindow window = [&]() -> Result<HWND> {
        if (!made) {
            auto created = create_window(app, definition);
            if (!created)
                return Error{created.error()};
            made = created.value();
        }
        return made->native.get();
    };
    auto page = builder.page_host(app, PageHostSetup{definition, window, folder.value()});
    if (!page)
        return Error{page.error()};
    // Creates the window now if the page host never asked for it.
    if (auto ensured = window(); !ensured)
        return Error{ensured.error()};
    made->page = std::move(page.value());
    // The window was created without WS_VISIBLE. Both branches run after the page is stored, so
    // the page host is shown or hidden along with the window.
    if (definition.visible) {
        (void)made->window->show();
        if (definition.focus)
            (void)made->window->set_focus();
    } else {
        (void)made->window->hide();
    }
    return made->window.get();
}
