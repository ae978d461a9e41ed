# The desktop shell: GTK 3 + WebKitGTK 4.1, kept out of the core library.
file(GLOB_RECURSE KESTRIN_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/shell/*.cpp)
if(KESTRIN_SHELL_SOURCES)
  pkg_check_modules(KESTRIN_SHELL_PKGS REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)
  add_library(kestrin_shell STATIC ${KESTRIN_SHELL_SOURCES})
  target_compile_options(kestrin_shell PRIVATE ${KESTRIN_WARNINGS})
  target_link_libraries(kestrin_shell PUBLIC kestrin_core PkgConfig::KESTRIN_SHELL_PKGS)
  target_compile_definitions(kestrin_shell PUBLIC KESTRIN_HAVE_SHELL=1)
endif()
