# SQLite amalgamation fetched by scripts/setup, compiled with our own options.
set(KESTRIN_SQLITE_DIR "${KESTRIN_THIRD_PARTY}/sqlite3")
if(NOT EXISTS "${KESTRIN_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLite amalgamation missing in ${KESTRIN_SQLITE_DIR}: run scripts/setup")
endif()
add_library(kestrin_sqlite STATIC "${KESTRIN_SQLITE_DIR}/sqlite3.c")
target_include_directories(kestrin_sqlite SYSTEM PUBLIC "${KESTRIN_SQLITE_DIR}")
target_compile_definitions(kestrin_sqlite PRIVATE
  SQLITE_THREADSAFE=1 SQLITE_DQS=0 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_OMIT_DEPRECATED SQLITE_DEFAULT_WAL_SYNCHRONOUS=1 SQLITE_USE_URI=1)
target_compile_options(kestrin_sqlite PRIVATE -w -O2)
target_link_libraries(kestrin_sqlite PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

# ONNX Runtime, fetched by scripts/setup; the C API is declared by our own header.
set(KESTRIN_ORT_LIB "${KESTRIN_THIRD_PARTY}/onnxruntime/lib/libonnxruntime.so.1")
if(EXISTS "${KESTRIN_ORT_LIB}")
  add_library(kestrin_onnxruntime SHARED IMPORTED GLOBAL)
  set_target_properties(kestrin_onnxruntime PROPERTIES IMPORTED_LOCATION "${KESTRIN_ORT_LIB}" IMPORTED_NO_SONAME FALSE)
endif()
