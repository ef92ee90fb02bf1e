# The embedded page: the four files of page/dist, brotli-compressed into a generated C++ table
# (library tessarin_assets). The build fails when one of them is missing.
set(TESSARIN_PAGE_DIST "${CMAKE_SOURCE_DIR}/page/dist")
find_program(TESSARIN_NODE NAMES node nodejs REQUIRED)

file(GLOB TESSARIN_PAGE_FILES CONFIGURE_DEPENDS
     "${TESSARIN_PAGE_DIST}/index.html" "${TESSARIN_PAGE_DIST}/ornil.svg"
     "${TESSARIN_PAGE_DIST}/assets/index-*.js" "${TESSARIN_PAGE_DIST}/assets/index-*.css")
list(LENGTH TESSARIN_PAGE_FILES page_file_count)
if(NOT page_file_count EQUAL 4)
  message(FATAL_ERROR "page/dist must hold index.html, ornil.svg and one assets/index-*.js and "
                      "index-*.css (found: ${TESSARIN_PAGE_FILES}); run scripts/build page")
endif()

set(embedded_assets_cpp "${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp")
add_custom_command(
  OUTPUT "${embedded_assets_cpp}"
  COMMAND "${TESSARIN_NODE}" "${CMAKE_SOURCE_DIR}/tools/embed-assets.mjs" "${TESSARIN_PAGE_DIST}"
          "${embedded_assets_cpp}"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/embed-assets.mjs" ${TESSARIN_PAGE_FILES}
  COMMENT "Embedding the page build"
  VERBATIM)

add_library(tessarin_assets STATIC "${embedded_assets_cpp}")
target_link_libraries(tessarin_assets PUBLIC tessarin_core)
tessarin_warnings(tessarin_assets)
