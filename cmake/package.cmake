# Installing and the Debian package.
#   cmake --install build [--prefix DIR]   the program as built (no installer kind) and its files
#   cpack --config build/CPackConfig.cmake   kestrin-lumet_<version>_amd64.deb, whose program is
#                                            built with the installer kind "deb"
# Both lay out bin/kestrin-lumet, its own libonnxruntime.so.1 in lib/kestrin-lumet (found
# through an $ORIGIN run path), the desktop entry, the hicolor icons and the AppStream metainfo.

file(READ ${CMAKE_SOURCE_DIR}/config/app.json KESTRIN_APP_JSON)
string(JSON KESTRIN_APP_VERSION GET "${KESTRIN_APP_JSON}" version)
string(JSON KESTRIN_APP_ID GET "${KESTRIN_APP_JSON}" identifier)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/app.json)

set(KESTRIN_PRIVATE_LIBDIR lib/kestrin-lumet)
set(KESTRIN_INSTALL_RPATH "$ORIGIN/../${KESTRIN_PRIVATE_LIBDIR}")

# Compiles the installer kind into `target`; its copy replaces the core library's, which has none.
function(kestrin_set_installer_kind target kind)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/setup/mod/installer_kind.cpp)
  target_compile_definitions(${target} PRIVATE KESTRIN_INSTALLER_KIND="${kind}")
endfunction()

set_target_properties(kestrin-lumet PROPERTIES INSTALL_RPATH "${KESTRIN_INSTALL_RPATH}")
install(TARGETS kestrin-lumet RUNTIME DESTINATION bin COMPONENT program)

# What every install has besides the program.
if(TARGET kestrin_onnxruntime)
  install(FILES ${KESTRIN_ORT_LIB} DESTINATION ${KESTRIN_PRIVATE_LIBDIR} COMPONENT files)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/config/linux/${KESTRIN_APP_ID}.desktop DESTINATION share/applications COMPONENT files)
install(FILES ${CMAKE_SOURCE_DIR}/config/linux/${KESTRIN_APP_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT files)
# config/icons/NxN.png goes to hicolor/NxN, NxN@2x.png to hicolor/NxN@2.
file(GLOB KESTRIN_ICONS ${CMAKE_SOURCE_DIR}/config/icons/*.png)
foreach(icon ${KESTRIN_ICONS})
  get_filename_component(size ${icon} NAME_WE)
  string(REGEX REPLACE "@([0-9]+)x$" "@\\1" size "${size}")
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}/apps RENAME ${KESTRIN_APP_ID}.png COMPONENT files)
endforeach()

# The package: a second link of the program with the kind "deb", in build/deb.
if(NOT TARGET kestrin_shell OR KESTRIN_SANITIZE)
  return()
endif()
set(KESTRIN_PACKAGE_KIND deb)
add_executable(kestrin-lumet-deb ${CMAKE_SOURCE_DIR}/src/main.cpp)
kestrin_set_installer_kind(kestrin-lumet-deb ${KESTRIN_PACKAGE_KIND})
target_compile_options(kestrin-lumet-deb PRIVATE ${KESTRIN_WARNINGS})
target_link_libraries(kestrin-lumet-deb PRIVATE kestrin_core kestrin_shell)
set_target_properties(kestrin-lumet-deb PROPERTIES OUTPUT_NAME kestrin-lumet
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/deb INSTALL_RPATH "${KESTRIN_INSTALL_RPATH}")
install(TARGETS kestrin-lumet-deb RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)

set(KESTRIN_PACKAGE_MAINTAINER "Kestrin LUMET <lumet@kestrin.eu>" CACHE STRING "Maintainer of the Debian package")
string(TIMESTAMP KESTRIN_PACKAGE_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
set(KESTRIN_CHANGELOG ${CMAKE_BINARY_DIR}/deb-doc/changelog)
file(CONFIGURE OUTPUT ${KESTRIN_CHANGELOG} CONTENT
  "kestrin-lumet (${KESTRIN_APP_VERSION}) stable; urgency=medium\n\n  * Kestrin LUMET ${KESTRIN_APP_VERSION}.\n\n -- ${KESTRIN_PACKAGE_MAINTAINER}  ${KESTRIN_PACKAGE_DATE}\n")
add_custom_command(OUTPUT ${KESTRIN_CHANGELOG}.gz
  COMMAND gzip -9nkf ${KESTRIN_CHANGELOG}
  DEPENDS ${KESTRIN_CHANGELOG}
  VERBATIM)
add_custom_target(kestrin_deb_doc ALL DEPENDS ${KESTRIN_CHANGELOG}.gz)
install(FILES ${CMAKE_SOURCE_DIR}/config/linux/copyright ${KESTRIN_CHANGELOG}.gz
  DESTINATION share/doc/kestrin-lumet COMPONENT deb EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin-lumet)
set(CPACK_PACKAGE_VERSION ${KESTRIN_APP_VERSION})
set(CPACK_PACKAGE_VENDOR Kestrin)
set(CPACK_PACKAGE_CONTACT "${KESTRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check media for AI generation and keep a signed record")
set(CPACK_PACKAGE_DESCRIPTION "Kestrin LUMET checks images, audio and video for signs of AI generation
with local detection models, lets you declare what a file really is in a
signed declaration, and keeps a tamper-evident, hash-chained record of both.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};files;/;${CMAKE_BINARY_DIR};${PROJECT_NAME};deb;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${KESTRIN_PRIVATE_LIBDIR})
# Audio and video need the media tools; the signing identity needs a Secret Service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, gnome-keyring")
include(CPack)

include(${CMAKE_SOURCE_DIR}/cmake/package_tests.cmake OPTIONAL)
