# Tests of the Debian package: one package is built into build/package-test for all of them and
# removed after them.
if(KESTRIN_BUILD_TESTS)
  enable_testing()
  set(KESTRIN_PACKAGE_TEST_DIR ${CMAKE_BINARY_DIR}/package-test)
  set(KESTRIN_PACKAGE_FILE
    ${KESTRIN_PACKAGE_TEST_DIR}/kestrin-lumet_${KESTRIN_APP_VERSION}_amd64.deb)

  add_test(NAME package.build
    COMMAND sh -c "rm -rf \"$1\" && \"$2\" --config \"$3\" -B \"$1\" >\"$1.log\" 2>&1 || { cat \"$1.log\"; exit 1; }; test -f \"$4\""
            sh ${KESTRIN_PACKAGE_TEST_DIR} ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}/CPackConfig.cmake
            ${KESTRIN_PACKAGE_FILE})
  add_test(NAME package.remove COMMAND ${CMAKE_COMMAND} -E rm -rf ${KESTRIN_PACKAGE_TEST_DIR} ${KESTRIN_PACKAGE_TEST_DIR}.log)
  set_tests_properties(package.build PROPERTIES FIXTURES_SETUP deb TIMEOUT 300)
  set_tests_properties(package.remove PROPERTIES FIXTURES_CLEANUP deb)

  # Control fields, layout, desktop entry, metainfo and icons, and `cmake --install` beside it.
  add_test(NAME package.files
    COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/package/check_files.py ${KESTRIN_PACKAGE_FILE}
            ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND})
  # No lintian error; its warnings are printed.
  add_test(NAME package.lintian
    COMMAND lintian --fail-on error --tag-display-limit 0 ${KESTRIN_PACKAGE_FILE})
  # The installed program's libraries and its window.
  add_test(NAME package.installed
    COMMAND ${CMAKE_SOURCE_DIR}/tests/package/run_installed.sh ${KESTRIN_PACKAGE_FILE})
  set_tests_properties(package.files package.lintian package.installed PROPERTIES FIXTURES_REQUIRED deb TIMEOUT 300)
endif()
