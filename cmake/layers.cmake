# One static library per folder of src/, each linking only the libraries below it in the
# layer order of README.md's layout section. scripts/layers --check (the test layers.order)
# reads the include lines against the same order.

# kestrin_layer(<name> <folder under src> [EXCLUDE <folder>...] [LINKS <target>...])
function(kestrin_layer name folder)
  cmake_parse_arguments(L "" "" "EXCLUDE;LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(ex ${L_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/src/${ex}/")
  endforeach()
  add_library(kestrin_${name} STATIC ${srcs})
  target_include_directories(kestrin_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_compile_options(kestrin_${name} PRIVATE ${KESTRIN_WARNINGS})
  target_link_libraries(kestrin_${name} PUBLIC ${L_LINKS})
endfunction()

pkg_check_modules(KESTRIN_CORE_PKGS REQUIRED IMPORTED_TARGET
  libcurl libsecret-1 gio-2.0 glib-2.0 zlib
  libjpeg libpng libgif libwebp libwebpdemux libtiff-4 OpenEXR
  libzip libbrotlienc libbrotlidec harfbuzz harfbuzz-subset)

# 1
kestrin_layer(base base LINKS OpenSSL::Crypto nlohmann_json::nlohmann_json Threads::Threads)
target_compile_definitions(kestrin_base PUBLIC KESTRIN_VERSION="${PROJECT_VERSION}")
# 2
kestrin_layer(platform platform EXCLUDE platform/shell platform/webview
  LINKS kestrin_base PkgConfig::KESTRIN_CORE_PKGS OpenSSL::SSL)
# 3
kestrin_layer(audit audit LINKS kestrin_platform kestrin_sqlite)
# 4
kestrin_layer(crypto crypto LINKS kestrin_audit)
# 5
kestrin_layer(attestations attestations LINKS kestrin_crypto)
# 6: the subsystems, each with the ones of its own layer that it uses
kestrin_layer(analysis analysis LINKS kestrin_attestations)
if(TARGET kestrin_onnxruntime)
  target_link_libraries(kestrin_analysis PUBLIC kestrin_onnxruntime)
endif()
kestrin_layer(c2pa c2pa LINKS kestrin_attestations)
kestrin_layer(disclosure disclosure LINKS kestrin_attestations)
kestrin_layer(network network LINKS kestrin_attestations)
kestrin_layer(reports reports LINKS kestrin_attestations)
kestrin_layer(setup setup LINKS kestrin_analysis)
kestrin_layer(stamping stamping LINKS kestrin_c2pa kestrin_network)
kestrin_layer(workflow workflow LINKS kestrin_analysis kestrin_disclosure kestrin_stamping)
# 7
kestrin_layer(lib lib LINKS kestrin_workflow kestrin_reports kestrin_setup)
# 8: the window's side; the GTK shell itself is kestrin_shell (cmake/shell.cmake)
kestrin_layer(webview platform/webview LINKS kestrin_lib)

# Everything but the desktop shell: what the tests, benchmarks and tools link.
add_library(kestrin_core INTERFACE)
target_link_libraries(kestrin_core INTERFACE kestrin_webview)
