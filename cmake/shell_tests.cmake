# Tests of the desktop shell: the real application under WebKitWebDriver and Xvfb.
if(KESTRIN_BUILD_TESTS)
  enable_testing()
  # A GTK drag source that xdotool drives to drop real files on the window.
  add_executable(kestrin-dragsource ${CMAKE_SOURCE_DIR}/tests/e2e/drag_source.cpp)
  target_link_libraries(kestrin-dragsource PRIVATE PkgConfig::KESTRIN_SHELL_PKGS)
  set_target_properties(kestrin-dragsource PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # Unit tests of the front end (its packages are installed by the front-end build).
  add_test(NAME ui.vitest COMMAND ${KESTRIN_NODE} node_modules/vitest/vitest.mjs run --reporter=dot
    WORKING_DIRECTORY ${KESTRIN_UI_DIR})

  add_test(NAME e2e.shell
    COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/run.sh $<TARGET_FILE:kestrin-lumet>)
  set_tests_properties(e2e.shell PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE
    ENVIRONMENT "KESTRIN_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts;ASAN_OPTIONS=detect_leaks=0")
endif()

# The core library stays free of GTK and WebKit: a program that links only the core loads neither.
if(KESTRIN_BUILD_TESTS)
  add_test(NAME shell.core_has_no_gui_dependency
    COMMAND sh -c "! ldd \"$1\" | grep -E 'lib(gtk|gdk|webkit|javascriptcore)'" sh $<TARGET_FILE:kestrin-call>)
endif()
