#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>

#include <WebView2.h>

#include "win/com_ptr.hpp"

// COM objects end through Release, never through a pointer to the interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

template <class Interface, class Method = decltype(&Interface::Invoke)>
class ComHandler;

// A completed-handler or event-handler object of the WebView2 interfaces that forwards `Invoke`
// to a callable. Nothing thrown by the callable leaves `Invoke`.
template <class Interface, class Owner, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final
    : public Interface {
  public:
    ComHandler(const IID& iid, std::function<HRESULT(Args...)> body)
        : iid_(iid), body_(std::move(body)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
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
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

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
