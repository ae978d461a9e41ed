# Builds the front end: installs its packages from the lock file when they are missing or out
# of date (from the npm cache when possible), checks the types, runs Vite into OUT_DIR.
#   cmake -DUI_DIR=... -DOUT_DIR=... -DNPM=... -DNODE=... -DSTAMP=... -P ui_build.cmake
set(lock "${UI_DIR}/package-lock.json")
set(installed "${UI_DIR}/node_modules/.package-lock.json")
if(NOT EXISTS "${installed}" OR "${lock}" IS_NEWER_THAN "${installed}")
  message(STATUS "ui: installing packages from package-lock.json")
  execute_process(COMMAND "${NPM}" ci --prefer-offline --no-audit --no-fund
    WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ui: npm ci failed (${rc}); run scripts/setup while the npm registry is reachable")
  endif()
endif()
execute_process(COMMAND "${NODE}" node_modules/typescript/bin/tsc --noEmit -p tsconfig.json
  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ui: type check failed")
endif()
execute_process(COMMAND "${NODE}" node_modules/vite/bin/vite.js build --logLevel warn --outDir "${OUT_DIR}" --emptyOutDir
  WORKING_DIRECTORY "${UI_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ui: vite build failed")
endif()
file(TOUCH "${STAMP}")
