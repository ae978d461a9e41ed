# Libraries the core links. Subsystems include their headers directly.
pkg_check_modules(KESTRIN_CORE_PKGS REQUIRED IMPORTED_TARGET
  libcurl libsecret-1 gio-2.0 glib-2.0 zlib
  libjpeg libpng libgif libwebp libwebpdemux libtiff-4 OpenEXR
  libzip libbrotlienc libbrotlidec harfbuzz harfbuzz-subset)
target_link_libraries(kestrin_core PUBLIC PkgConfig::KESTRIN_CORE_PKGS OpenSSL::SSL)
if(TARGET kestrin_onnxruntime)
  target_link_libraries(kestrin_core PUBLIC kestrin_onnxruntime)
endif()
