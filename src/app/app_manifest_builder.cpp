/*
 * Builds the application manifest in memory from fixed values plus the assets handed in. The
 * capability's permission texts are parsed, then resolved for its windows against the framework's
 * table, and a failure in either step ends the build with an error. The icon comes last and is
 * optional: when it cannot be loaded, the reason goes to stderr and the manifest is returned
 * without it.
 */
#include "app/app_manifest_builder.hpp"

#include <cstdio>
#include <memory>
#include <utility>

#include "app/default_window_icon.hpp"
#include "core/data_folder_rules.hpp"
#include "core/permissions.hpp"

namespace {

constexpr const char* LAUNCHER_PERMISSIONS[] = {"core:default", "dialog:allow-open"};

Capability launcher_capability() {
    Capability capability;
    capability.identifier = "launcher";
    // This must equal the label in `main_window_definition`; otherwise the permissions would be
    // resolved for a window that the manifest does not define.
    capability.windows = {"main"};
    for (const char* permission : LAUNCHER_PERMISSIONS) {
        capability.permissions.emplace_back(permission);
    }
    return capability;
}

} // namespace

WindowDefinition main_window_definition() {
    WindowDefinition window;
    window.label = "main";
    window.create = false;
    window.url = "index.html";
    window.title = "Tessarin";
    window.fullscreen = true;
    window.visible = false;
    window.decorations = false;
    window.skip_taskbar = true;
    // Read in RGBA order this is red 0x10, green 0x17, blue 0x29 and alpha 0xFF, an opaque dark
    // blue.
    window.background_rgba = 0x101729FF;
    window.additional_browser_args = "--disable-gpu";
    window.drag_drop_enabled = true;
    window.focus = true;
    return window;
}

Result<AppManifest> build_app_manifest(AssetTable assets) {
    AppManifest manifest;
    manifest.product_name = "Tessarin";
    manifest.version = "1.0.0";
    manifest.identifier = std::string(APP_IDENTIFIER);
    manifest.windows.push_back(main_window_definition());
    manifest.content_security_policy = CONTENT_SECURITY_POLICY;
    manifest.capabilities.push_back(launcher_capability());
    manifest.package = PackageInfo{"Tessarin", "1.0.0", "tessarin", {}, ""};

    std::vector<PermissionId> permissions;
    // `front()` is valid because the launcher capability was added above. The first text that does
    // not parse ends the build and is named in the error.
    for (const std::string& text : manifest.capabilities.front().permissions) {
        auto parsed = parse_permission_id(text);
        if (!parsed) {
            return Error{"invalid permission identifier " + text};
        }
        permissions.push_back(std::move(*parsed));
    }
    auto resolved = resolve_permissions(permissions, manifest.capabilities.front().windows,
                                        framework_permission_table());
    // The resolver answers with a string when it fails, and that text is passed on as the error.
    if (auto* error = std::get_if<std::string>(&resolved)) {
        return Error{std::move(*error)};
    }
    manifest.resolved_permissions = std::move(std::get<ResolvedPermissions>(resolved));

    // The table moves into shared, read-only ownership, so copying the manifest's pointer does not
    // copy the assets.
    manifest.assets = std::make_shared<const AssetTable>(std::move(assets));

    auto icon = load_default_window_icon();
    if (auto* image = std::get_if<RgbaImage>(&icon)) {
        manifest.default_window_icon = std::move(*image);
    } else {
        std::fprintf(stderr,
                     "failed to load the default window icon from the application icon "
                     "resource: %s\n",
                     std::get<std::string>(icon).c_str());
    }
    return manifest;
}

Result<AppManifest> context_thread_body(AssetTable assets) {
    return build_app_manifest(std::move(assets));
}
