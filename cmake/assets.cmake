# The embedded front end: the front-end build (npm + Vite in ui/) packed into a generated
# table of brotli streams, compiled with the application configuration into kestrin_assets.
find_program(KESTRIN_NODE node REQUIRED)
find_program(KESTRIN_NPM npm REQUIRED)

set(KESTRIN_UI_DIR "${CMAKE_SOURCE_DIR}/ui")
set(KESTRIN_UI_DIST "${CMAKE_BINARY_DIR}/ui-dist")
set(KESTRIN_UI_STAMP "${CMAKE_BINARY_DIR}/ui-dist.stamp")
# Every source folder of the front end, without its packages and build output.
file(GLOB KESTRIN_UI_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${KESTRIN_UI_DIR}/*)
set(KESTRIN_UI_INPUTS)
foreach(dir ${KESTRIN_UI_DIRS})
  get_filename_component(name ${dir} NAME)
  if(IS_DIRECTORY ${dir} AND NOT name MATCHES "^(node_modules|dist)$")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
    list(APPEND KESTRIN_UI_INPUTS ${files})
  endif()
endforeach()
list(APPEND KESTRIN_UI_INPUTS
  ${KESTRIN_UI_DIR}/index.html ${KESTRIN_UI_DIR}/main.tsx ${KESTRIN_UI_DIR}/package-lock.json
  ${KESTRIN_UI_DIR}/vite.config.ts ${KESTRIN_UI_DIR}/tailwind.config.ts ${KESTRIN_UI_DIR}/postcss.config.js
  ${KESTRIN_UI_DIR}/tsconfig.json)
list(FILTER KESTRIN_UI_INPUTS EXCLUDE REGEX "\\.test\\.tsx?$")

add_custom_command(OUTPUT ${KESTRIN_UI_STAMP}
  COMMAND ${CMAKE_COMMAND} -DUI_DIR=${KESTRIN_UI_DIR} -DOUT_DIR=${KESTRIN_UI_DIST} -DNPM=${KESTRIN_NPM}
          -DNODE=${KESTRIN_NODE} -DSTAMP=${KESTRIN_UI_STAMP} -P ${CMAKE_SOURCE_DIR}/cmake/ui_build.cmake
  DEPENDS ${KESTRIN_UI_INPUTS} ${CMAKE_SOURCE_DIR}/cmake/ui_build.cmake
  COMMENT "Building the front end"
  USES_TERMINAL VERBATIM)

set(KESTRIN_ASSETS_CPP "${CMAKE_BINARY_DIR}/generated/app_context_data.cpp")
add_custom_command(OUTPUT ${KESTRIN_ASSETS_CPP}
  COMMAND ${KESTRIN_NODE} ${CMAKE_SOURCE_DIR}/cmake/pack_assets.mjs ${KESTRIN_UI_DIST}
          ${CMAKE_SOURCE_DIR}/config/app.json ${CMAKE_SOURCE_DIR}/config/icons/16x16.rgba ${KESTRIN_ASSETS_CPP}
  DEPENDS ${KESTRIN_UI_STAMP} ${CMAKE_SOURCE_DIR}/cmake/pack_assets.mjs ${CMAKE_SOURCE_DIR}/config/app.json
          ${CMAKE_SOURCE_DIR}/config/icons/16x16.rgba
  COMMENT "Packing the front end into the executable"
  VERBATIM)

add_library(kestrin_assets STATIC ${KESTRIN_ASSETS_CPP})
target_link_libraries(kestrin_assets PUBLIC kestrin_core)
# The generated table is large and plain data: no optimisation, no sanitizer instrumentation.
set_source_files_properties(${KESTRIN_ASSETS_CPP} PROPERTIES COMPILE_OPTIONS "-O0;-g0")
