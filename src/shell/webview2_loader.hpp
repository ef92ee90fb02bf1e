#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include <WebView2.h>

#include "shell/result.hpp"

// The two documented entry points of Microsoft's WebView2 loader that the page host calls.
struct WebView2Entry {
    HRESULT(STDAPICALLTYPE* browser_version)(PCWSTR browser_folder, LPWSTR* version) = nullptr;
    HRESULT(STDAPICALLTYPE* create_environment)
    (PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) = nullptr;
};

// The loader's file, named by its version, and its licence notice, in `folder`.
std::filesystem::path webview2_loader_path(const std::filesystem::path& folder);
std::filesystem::path webview2_licence_path(const std::filesystem::path& folder);

// Writes the loader's bytes (and its licence notice beside it) into `folder` when the file there
// is missing or different, checks that the file holds exactly those bytes, and loads it by its
// full path, the file held against change meanwhile. The loader stays loaded for the process.
Result<WebView2Entry> load_webview2_loader(std::span<const std::uint8_t> loader,
                                           std::span<const std::uint8_t> licence,
                                           const std::filesystem::path& folder);

// A resource of type RCDATA of the running executable, or none.
std::optional<std::span<const std::uint8_t>> executable_resource(int id);
