/*
 * Builds the application manifest from the embedded assets and pins what comes out: identity, the
 * main window, the page's policy and permissions, and the assets. Most tests get a fresh manifest
 * from built() and compare single fields. The icon test calls context_thread_body directly,
 * because it also needs the warning written to stderr during the build.
 */
#include <gtest/gtest.h>

#include "app/app_manifest_builder.hpp"
#include "core/asset_table.hpp"

namespace {

AppManifest built() {
    // A failed build is recorded as a test failure and an empty manifest is returned, so the
    // caller goes on to its own checks without touching a missing value.
    auto manifest = build_app_manifest(embedded_assets());
    EXPECT_TRUE(manifest.ok()) << (manifest.ok() ? "" : manifest.error());
    return manifest.ok() ? std::move(manifest.value()) : AppManifest{};
}

TEST(AppManifest, CarriesTheIdentityAndPackage) {
    const AppManifest manifest = built();
    EXPECT_EQ(manifest.product_name, "Tessarin");
    EXPECT_EQ(manifest.version, "1.0.0");
    EXPECT_EQ(manifest.identifier, "com.calvidore.tessarin");
    EXPECT_EQ(manifest.package.name, "Tessarin");
    EXPECT_EQ(manifest.package.version, "1.0.0");
    EXPECT_EQ(manifest.package.package_name, "tessarin");
    EXPECT_TRUE(manifest.package.authors.empty());
    EXPECT_EQ(manifest.package.description, "");
}

TEST(AppManifest, DefinesTheHiddenFullScreenFramelessMainWindow) {
    const AppManifest manifest = built();
    // Stops the test here on any other count, since front() on an empty vector is undefined.
    ASSERT_EQ(manifest.windows.size(), 1u);
    const WindowDefinition& main = manifest.windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_FALSE(main.create);
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Tessarin");
    EXPECT_TRUE(main.fullscreen);
    EXPECT_FALSE(main.visible);
    EXPECT_FALSE(main.decorations);
    EXPECT_TRUE(main.skip_taskbar);
    // Read as RGBA this is red 0x10, green 0x17, blue 0x29 and alpha 0xFF, so fully opaque.
    EXPECT_EQ(main.background_rgba, 0x101729FFu);
    EXPECT_EQ(main.additional_browser_args, "--disable-gpu");
    EXPECT_TRUE(main.drag_drop_enabled);
}

TEST(AppManifest, PolicyAndGrantLetThePageOpenTheDialogAndListenOnly) {
    const AppManifest manifest = built();
    EXPECT_EQ(manifest.content_security_policy,
              "default-src 'self' ipc: http://tessarin.localhost; img-src 'self' data:; "
              "style-src 'self' 'unsafe-inline'");
    ASSERT_EQ(manifest.capabilities.size(), 1u);
    const Capability& launcher = manifest.capabilities.front();
    EXPECT_EQ(launcher.identifier, "launcher");
    EXPECT_EQ(launcher.description, "");
    EXPECT_EQ(launcher.windows, std::vector<std::string>{"main"});
    EXPECT_EQ(launcher.permissions,
              (std::vector<std::string>{"core:default", "dialog:allow-open"}));

    // The permission names above are resolved to single commands, each mapped to the labels of the
    // windows that may call it. A command nobody was granted has no entry at all, which is what
    // the refused list checks: opening a dialog is granted, saving is not.
    const auto& resolved = manifest.resolved_permissions;
    for (const char* allowed : {"plugin:dialog|open", "plugin:event|listen"}) {
        ASSERT_TRUE(resolved.contains(allowed)) << allowed;
        EXPECT_EQ(resolved.at(allowed), std::set<std::string>{"main"});
    }
    for (const char* refused : {"plugin:dialog|save", "plugin:dialog|message",
                                "plugin:global-hotkey|register", "plugin:window|set_size"}) {
        EXPECT_FALSE(resolved.contains(refused)) << refused;
    }
}

TEST(AppManifest, MovesTheAssetsInWhole) {
    const AppManifest manifest = built();
    ASSERT_NE(manifest.assets, nullptr);
    EXPECT_EQ(manifest.assets->entries.size(), 4u);
    EXPECT_TRUE(load_asset(*manifest.assets, "/index.html").has_value());
}

TEST(AppManifest, HasNoDefaultIconInAProgramWithoutTheIconResource) {
    // The test program carries no icon resource; Tessarin.exe's is checked on the file itself.
    testing::internal::CaptureStderr();
    const AppManifest manifest = context_thread_body(embedded_assets()).value();
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(manifest.default_window_icon.has_value());
    // rfind with start 0 can match only at the beginning, so this is a prefix test; the reason
    // after the colon is left open.
    EXPECT_EQ(warning.rfind("failed to load the default window icon from the application icon "
                            "resource: ",
                            0),
              0u)
        << warning;
}

} // namespace
