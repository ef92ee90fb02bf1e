# Header-only libraries from Debian, the brotli decoder, llhttp and GoogleTest, for both builds.
set(TESSARIN_BROTLI_SRC "${CMAKE_SOURCE_DIR}/tools/brotli-src/node_modules/iltorb/brotli/c")

if(CMAKE_CROSSCOMPILING)
  # Only these Debian headers may reach the cross build, through a folder of links.
  set(TESSARIN_SYSINC "${CMAKE_BINARY_DIR}/sysinc")
  file(MAKE_DIRECTORY "${TESSARIN_SYSINC}")
  foreach(entry nlohmann asio asio.hpp)
    file(CREATE_LINK "/usr/include/${entry}" "${TESSARIN_SYSINC}/${entry}" SYMBOLIC)
  endforeach()
  add_library(tessarin_thirdparty INTERFACE)
  target_include_directories(tessarin_thirdparty SYSTEM INTERFACE "${TESSARIN_SYSINC}")
  target_compile_definitions(tessarin_thirdparty INTERFACE ASIO_STANDALONE)

  if(NOT EXISTS "${TESSARIN_BROTLI_SRC}/dec/decode.c")
    message(FATAL_ERROR "brotli sources missing: run scripts/setup")
  endif()
  file(GLOB brotli_sources "${TESSARIN_BROTLI_SRC}/common/*.c" "${TESSARIN_BROTLI_SRC}/dec/*.c")
  add_library(tessarin_brotlidec STATIC ${brotli_sources})
  target_include_directories(tessarin_brotlidec SYSTEM PUBLIC "${TESSARIN_BROTLI_SRC}/include")
  set_source_files_properties("${TESSARIN_BROTLI_SRC}/dec/decode.c" PROPERTIES COMPILE_OPTIONS
                              -Wno-vla-parameter)

  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
  add_library(tessarin_thirdparty INTERFACE)
  target_link_libraries(tessarin_thirdparty INTERFACE nlohmann_json::nlohmann_json)
  target_compile_definitions(tessarin_thirdparty INTERFACE ASIO_STANDALONE)
  add_library(tessarin_brotlidec INTERFACE)
  target_link_libraries(tessarin_brotlidec INTERFACE PkgConfig::BROTLIDEC)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()

# llhttp, the HTTP/1.1 request parser of the web view's server, from Debian's C sources.
set(TESSARIN_LLHTTP_INCLUDE /usr/share/include/llhttp)
set(TESSARIN_LLHTTP_SRC /usr/share/llhttp)
if(NOT EXISTS "${TESSARIN_LLHTTP_SRC}/llhttp.c" OR NOT EXISTS "${TESSARIN_LLHTTP_INCLUDE}/llhttp.h")
  message(FATAL_ERROR "llhttp sources missing: run scripts/setup")
endif()
add_library(tessarin_llhttp STATIC "${TESSARIN_LLHTTP_SRC}/llhttp.c" "${TESSARIN_LLHTTP_SRC}/api.c"
                                   "${TESSARIN_LLHTTP_SRC}/http.c")
target_include_directories(tessarin_llhttp SYSTEM PUBLIC "${TESSARIN_LLHTTP_INCLUDE}")
