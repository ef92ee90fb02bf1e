/*
 * Turns OLE drag-and-drop calls on a window into drag steps handed to a sink, and formats such
 * steps as an event name and JSON for the page. Entering decides whether the drag carries files;
 * that decision is kept until the drag leaves or drops and gates the steps reported in between.
 * Dropped files are read afresh from the data object.
 */
#include "shell/drop_target.hpp"

#include <shellapi.h>

#include <nlohmann/json.hpp>

#include "core/broken_invariant.hpp"
#include "core/json_writer.hpp"
#include "core/utf16.hpp"
#include "shell/com_object.hpp"

namespace {

class FileDropTarget final : public ComObject<FileDropTarget, IDropTarget> {
  public:
    FileDropTarget(HWND window, FileDragSink sink) : window_(window), sink_(std::move(sink)) {}

    void* interface_for(REFIID iid) {
        return IsEqualIID(iid, IID_IDropTarget) ? static_cast<IDropTarget*>(this) : nullptr;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point,
                                        DWORD* effect) override {
        auto files = dragged_files(data);
        // Remembered because DragOver and DragLeave receive no data object to test again.
        accepting_ = files.has_value();
        if (accepting_)
            report({FileDragKind::enter, std::move(*files), client_point(point)});
        return set_effect(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        if (accepting_)
            report({FileDragKind::over, {}, client_point(point)});
        return set_effect(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (accepting_)
            report({FileDragKind::leave, {}, std::nullopt});
        accepting_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        auto files = dragged_files(data);
        if (accepting_ && files)
            report({FileDragKind::drop, std::move(*files), client_point(point)});
        accepting_ = false;
        // Passes the file test explicitly, since the flag has just been cleared.
        return set_effect(effect, files.has_value());
    }

  private:
    POINT client_point(POINTL screen) const {
        // OLE gives screen coordinates, while a drag step holds them relative to the window's
        // client area.
        POINT point{screen.x, screen.y};
        ScreenToClient(window_, &point);
        return point;
    }
    HRESULT set_effect(DWORD* effect) { return set_effect(effect, accepting_); }
    // On entry the effect holds what the source allows, on return what the target picks: copy and
    // move allowed gives copy, move alone gives none.
    static HRESULT set_effect(DWORD* effect, bool accept) {
        if (!effect)
            return E_INVALIDARG;
        *effect = accept && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }
    void report(const FileDrag& drag) {
        // An exception must not cross the COM boundary into OLE.
        try {
            sink_(drag);
        } catch (...) {
            broken_invariant("file drop: " + current_exception_text());
        }
    }

    HWND window_;
    FileDragSink sink_;
    bool accepting_ = false;
};

} // namespace

IDropTarget* new_file_drop_target(HWND window, FileDragSink sink) {
    return new FileDropTarget(window, std::move(sink));
}

std::optional<std::vector<std::string>> dragged_files(IDataObject* data) {
    if (!data)
        return std::nullopt;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium)))
        return std::nullopt;
    std::vector<std::string> paths;
    if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
        // This index asks for the number of files instead of a name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT index = 0; index < count; ++index) {
            const UINT length = DragQueryFileW(drop, index, nullptr, 0);
            // The reported length leaves out the terminator: a 4-character path needs a buffer of
            // 5 and is then cut back to 4.
            std::wstring path(length + 1, L'\0');
            DragQueryFileW(drop, index, path.data(), length + 1);
            path.resize(length);
            paths.push_back(wide_to_string(path));
        }
        GlobalUnlock(medium.hGlobal);
    }
    // Needed even when the lock failed, as the medium is the caller's to release once GetData
    // succeeds.
    ReleaseStgMedium(&medium);
    return paths;
}

std::string file_drag_event_name(FileDragKind kind) {
    switch (kind) {
    case FileDragKind::enter:
        return "drag-enter";
    case FileDragKind::over:
        return "drag-over";
    case FileDragKind::drop:
        return "drag-drop";
    case FileDragKind::leave:
        break;
    }
    return "drag-leave";
}

std::string file_drag_payload(const FileDrag& drag) {
    nlohmann::json payload = nlohmann::json::object();
    // Over and leave steps carry no paths key, rather than an empty list.
    if (drag.kind == FileDragKind::enter || drag.kind == FileDragKind::drop)
        payload["paths"] = drag.paths;
    if (drag.position)
        payload["position"] = {{"x", drag.position->x}, {"y", drag.position->y}};
    return write_json(payload);
}
