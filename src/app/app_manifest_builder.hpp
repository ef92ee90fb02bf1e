#pragma once

#include "core/asset_table.hpp"
#include "shell/app_manifest.hpp"
#include "shell/result.hpp"

// The application's compiled-in manifest: identity, window "main", content security policy, the
// page's grant "launcher" with its resolved permissions, package information, the embedded
// assets and the default window icon. Fails only when a fixed permission identifier does not
// parse or resolve.
Result<AppManifest> build_app_manifest(AssetTable assets);

// The body of the start-up thread: builds the manifest for the thread that joins it.
Result<AppManifest> context_thread_body(AssetTable assets);

// The definition of window "main".
WindowDefinition main_window_definition();

inline constexpr const char* CONTENT_SECURITY_POLICY =
    "default-src 'self' ipc: http://tessarin.localhost; img-src 'self' data:; "
    "style-src 'self' 'unsafe-inline'";
