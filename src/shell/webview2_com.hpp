#pragma once

#include <functional>
#include <string>
#include <utility>

#include <WebView2.h>

#include "shell/com_object.hpp"
#include "win/com_ptr.hpp"

template <class Interface, class Method = decltype(&Interface::Invoke)>
class ComHandler;

// A completed-handler or event-handler object of the WebView2 interfaces that forwards `Invoke`
// to a callable. Nothing thrown by the callable leaves `Invoke`.
template <class Interface, class Owner, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final
    : public ComObject<ComHandler<Interface>, Interface> {
  public:
    ComHandler(const IID& iid, std::function<HRESULT(Args...)> body)
        : iid_(iid), body_(std::move(body)) {}

    void* interface_for(REFIID iid) {
        return IsEqualIID(iid, iid_) ? static_cast<Interface*>(this) : nullptr;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return body_(args...);
        } catch (...) {
            return E_FAIL;
        }
    }

  private:
    IID iid_;
    std::function<HRESULT(Args...)> body_;
};

// A new handler object answering to `iid` (the header declares no __uuidof for MinGW); the
// caller owns its one reference.
template <class Interface, class Body>
ComPtr<Interface> make_handler(const IID& iid, Body&& body) {
    ComPtr<Interface> handler;
    *handler.put() = new ComHandler<Interface>(iid, std::forward<Body>(body));
    return handler;
}

// A string that a WebView2 call handed out, freed with CoTaskMemFree.
class CoTaskString {
  public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(text_); }

    LPWSTR* put() {
        CoTaskMemFree(text_);
        text_ = nullptr;
        return &text_;
    }
    std::wstring value() const { return text_ ? std::wstring(text_) : std::wstring(); }

  private:
    LPWSTR text_ = nullptr;
};
