#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/rgba_image.hpp"

// The embedded page files and their policy hashes (src/core/asset_table.hpp).
struct AssetTable;

// Settings of one window, as the application's manifest defines it. Only the settings this
// application uses are here; each keeps the usual value of a plain window unless set.
struct WindowDefinition {
    std::string label;
    bool create = true;             // built by the framework at start
    std::string url = "index.html"; // page of the embedded assets
    std::string title;
    bool fullscreen = false;
    bool visible = true;
    bool decorations = true;
    bool skip_taskbar = false;
    std::uint32_t background_rgba = 0xffffffff; // red in the high byte, alpha in the low byte
    std::string additional_browser_args;
    bool drag_drop_enabled = true;
    bool focus = true;
};

// A grant of permissions to some windows of the application's own pages.
struct Capability {
    std::string identifier;
    std::string description;
    std::vector<std::string> windows;
    std::vector<std::string> permissions;
};

// The package's description of itself.
struct PackageInfo {
    std::string name;
    std::string version;
    std::string package_name; // lower case
    std::vector<std::string> authors;
    std::string description;
};

// Everything the application knows about itself without reading a file.
struct AppManifest {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowDefinition> windows;
    std::string content_security_policy;
    std::vector<Capability> capabilities;
    PackageInfo package;
    std::shared_ptr<const AssetTable> assets;
    std::optional<RgbaImage> default_window_icon;
    // Framework command ("plugin:dialog|open", "plugin:event|listen", ...) to the labels of the
    // windows whose page may call it. The application's own commands need no entry.
    std::map<std::string, std::set<std::string>> resolved_permissions;
};
