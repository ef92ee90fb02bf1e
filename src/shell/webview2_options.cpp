/*
 * Holds the settings that the WebView2 runtime reads while it creates an environment. The factory
 * makes the object with the browser arguments filled in; the other texts start empty and both
 * switches start off. Text getters return fresh task-memory copies for the caller to free, while
 * setters replace the stored copy, so no caller shares a buffer with the object.
 */
#include "shell/webview2_options.hpp"

#include "shell/com_object.hpp"

#include <cstring>

namespace {

// A copy of `text` that the caller frees with CoTaskMemFree.
HRESULT task_copy(const std::wstring& text, LPWSTR* out) {
    if (!out)
        return E_POINTER;
    // The one extra character is the terminator: with a two-byte wchar_t, "ab" takes (2 + 1) * 2 =
    // 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*out)
        return E_OUTOFMEMORY;
    std::memcpy(*out, text.c_str(), bytes);
    return S_OK;
}

class EnvironmentOptions final
    : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions,
                       ICoreWebView2EnvironmentOptions6> {
  public:
    explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

    // Each interface is a separate base with its own vtable, so the cast picks the matching
    // pointer; one address for the whole object would not do for both.
    void* interface_for(REFIID iid) {
        if (IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions))
            return static_cast<ICoreWebView2EnvironmentOptions*>(this);
        if (IsEqualIID(iid, IID_ICoreWebView2EnvironmentOptions6))
            return static_cast<ICoreWebView2EnvironmentOptions6*>(this);
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        // An empty text comes back as an allocated empty string, not as null.
        return task_copy(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        // A null pointer clears the text; assigning it to a wstring directly would be undefined.
        arguments_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return task_copy(language_, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return task_copy(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        target_version_ = value ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (!allow)
            return E_POINTER;
        *allow = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AreBrowserExtensionsEnabled(BOOL* enabled) override {
        if (!enabled)
            return E_POINTER;
        *enabled = extensions_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AreBrowserExtensionsEnabled(BOOL enabled) override {
        extensions_ = enabled;
        return S_OK;
    }

  private:
    std::wstring arguments_;
    std::wstring language_;
    std::wstring target_version_;
    BOOL single_sign_on_ = FALSE;
    BOOL extensions_ = FALSE;
};

} // namespace

ComPtr<ICoreWebView2EnvironmentOptions>
new_environment_options(std::wstring additional_browser_arguments) {
    // The object's first reference passes to the ComPtr through put(), with no AddRef.
    ComPtr<ICoreWebView2EnvironmentOptions> options;
    *options.put() = new EnvironmentOptions(std::move(additional_browser_arguments));
    return options;
}
