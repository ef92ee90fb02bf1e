# Microsoft's WebView2 SDK files, fetched and checked by scripts/setup into the build folder:
# the header (included as a system header) and the x64 loader with its licence, which the
# executable embeds.
set(TESSARIN_WEBVIEW2_SDK "${CMAKE_BINARY_DIR}/../webview2-sdk" CACHE PATH
    "Folder holding include/WebView2.h, x64/WebView2Loader.dll and LICENSE.txt")
set(TESSARIN_WEBVIEW2_LOADER_VERSION "1.0.2903.40")
get_filename_component(TESSARIN_WEBVIEW2_SDK "${TESSARIN_WEBVIEW2_SDK}" ABSOLUTE)
foreach(file include/WebView2.h x64/WebView2Loader.dll LICENSE.txt)
  if(NOT EXISTS "${TESSARIN_WEBVIEW2_SDK}/${file}")
    message(FATAL_ERROR "${TESSARIN_WEBVIEW2_SDK}/${file} is missing; run scripts/setup")
  endif()
endforeach()
