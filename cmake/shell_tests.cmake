# Tests of the desktop shell: the real application under WebKitWebDriver and Xvfb.
if(KESTRIN_BUILD_TESTS)
  enable_testing()
  # A GTK drag source that xdotool drives to drop real files on the window.
  add_executable(kestrin-dragsource ${CMAKE_SOURCE_DIR}/tests/e2e/drag_source.cpp)
  target_link_libraries(kestrin-dragsource PRIVATE PkgConfig::KESTRIN_SHELL_PKGS)
  set_target_properties(kestrin-dragsource PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # The front end's own tests and the window tests run once, in the build without sanitizers.
  if(NOT KESTRIN_SANITIZE)
    # Unit tests of the front end (its packages are installed by the front-end build).
    add_test(NAME ui.vitest COMMAND ${KESTRIN_NODE} node_modules/vitest/vitest.mjs run --reporter=dot
      WORKING_DIRECTORY ${KESTRIN_UI_DIR})

    # The licence list of the front-end build: a chunk of its own, every production package and
    # every library of ui/build/native-libraries.json with its licence texts.
    add_test(NAME ui.licences
      COMMAND ${KESTRIN_NODE} build/check-licences.mjs ${KESTRIN_UI_DIST} ${KESTRIN_NPM}
      WORKING_DIRECTORY ${KESTRIN_UI_DIR})

    # The commands the front end sends against the back end's command table.
    add_test(NAME ui.command_table
      COMMAND sh -c "\"$1\" --list-commands > \"$2\" && KESTRIN_COMMAND_TABLE=\"$2\" \"$3\" node_modules/vitest/vitest.mjs run --config api/commandTable.config.ts --reporter=dot"
              sh $<TARGET_FILE:kestrin-call> ${CMAKE_BINARY_DIR}/command-table.json ${KESTRIN_NODE}
      WORKING_DIRECTORY ${KESTRIN_UI_DIR})

    # One test per file of window tests; each starts its own Xvfb display and session bus.
    file(GLOB KESTRIN_E2E_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.test.mjs)
    foreach(file ${KESTRIN_E2E_FILES})
      get_filename_component(name ${file} NAME_WE)
      add_test(NAME e2e.${name}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/run.sh $<TARGET_FILE:kestrin-lumet> ${file})
      set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 600
        ENVIRONMENT "KESTRIN_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
    endforeach()
  endif()
endif()

# The core library stays free of GTK and WebKit: a program that links only the core loads neither.
if(KESTRIN_BUILD_TESTS)
  add_test(NAME shell.core_has_no_gui_dependency
    COMMAND sh -c "! ldd \"$1\" | grep -E 'lib(gtk|gdk|webkit|javascriptcore)'" sh $<TARGET_FILE:kestrin-call>)
endif()
