// Resource ids of the WebView2 loader that the executable carries, and of its licence notice.
#pragma once

#define WEBVIEW2_LOADER_RESOURCE 201
#define WEBVIEW2_LICENSE_RESOURCE 202
