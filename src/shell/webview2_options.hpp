#pragma once

#include <string>

#include <WebView2.h>

#include "win/com_ptr.hpp"

// The options of the web view's environment: the extra browser arguments given, browser
// extensions off, no language, target version or single sign-on of its own. It also answers
// for ICoreWebView2EnvironmentOptions6 (extensions).
ComPtr<ICoreWebView2EnvironmentOptions>
new_environment_options(std::wstring additional_browser_arguments);
