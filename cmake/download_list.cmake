# The first-run download list (src/setup/manifest/downloads.json), built in as bytes.
if(NOT KESTRIN_PYTHON)
  set(KESTRIN_PYTHON /usr/bin/python3)
endif()
set(KESTRIN_DOWNLOAD_LIST ${CMAKE_SOURCE_DIR}/src/setup/manifest/downloads.json)
set(KESTRIN_SETUP_RES_DIR ${CMAKE_BINARY_DIR}/generated/setup)
file(MAKE_DIRECTORY ${KESTRIN_SETUP_RES_DIR})
add_custom_command(
  OUTPUT ${KESTRIN_SETUP_RES_DIR}/download_list.cpp
  COMMAND ${KESTRIN_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/embed_files.py ${KESTRIN_SETUP_RES_DIR}/download_list.cpp
          kestrin::setup_resources download_list_json=${KESTRIN_DOWNLOAD_LIST}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed_files.py ${KESTRIN_DOWNLOAD_LIST}
  COMMENT "Embedding the download list"
  VERBATIM)
target_sources(kestrin_setup PRIVATE ${KESTRIN_SETUP_RES_DIR}/download_list.cpp)
