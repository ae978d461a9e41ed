# Fonts and logo of the PDF reports, built in as byte arrays.
# Inter Regular and SemiBold are static instances of Debian's variable Inter (fonts-inter-variable),
# made with fontTools at build time; the monospace face is Liberation Mono (fonts-liberation2).
# Characters these lack come from DejaVu Sans (fonts-dejavu-core: more Cyrillic, symbols), else
# from Droid Sans Fallback (fonts-droid-fallback: Chinese, Japanese, Korean).
set(KESTRIN_PYTHON /usr/bin/python3)
set(KESTRIN_INTER_VF /usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf)
set(KESTRIN_MONO_TTF /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf)
set(KESTRIN_SANS_TTF /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(KESTRIN_CJK_TTF /usr/share/fonts-droid-fallback/truetype/DroidSansFallback.ttf)
set(KESTRIN_REPORT_LOGO ${CMAKE_SOURCE_DIR}/src/reports/resources/logo.png)
foreach(f ${KESTRIN_INTER_VF} ${KESTRIN_MONO_TTF} ${KESTRIN_SANS_TTF} ${KESTRIN_CJK_TTF})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Report font ${f} missing: run scripts/setup")
  endif()
endforeach()

set(KESTRIN_RES_DIR ${CMAKE_BINARY_DIR}/generated/reports)
file(MAKE_DIRECTORY ${KESTRIN_RES_DIR})
foreach(style Regular:400 SemiBold:600)
  string(REPLACE ":" ";" parts ${style})
  list(GET parts 0 name)
  list(GET parts 1 weight)
  add_custom_command(
    OUTPUT ${KESTRIN_RES_DIR}/Inter-${name}.ttf
    COMMAND ${KESTRIN_PYTHON} -m fontTools.varLib.instancer -q --no-recalc-timestamp
            -o ${KESTRIN_RES_DIR}/Inter-${name}.ttf ${KESTRIN_INTER_VF} wght=${weight}
    DEPENDS ${KESTRIN_INTER_VF}
    COMMENT "Deriving Inter ${name} from the variable font"
    VERBATIM)
endforeach()

add_custom_command(
  OUTPUT ${KESTRIN_RES_DIR}/report_resources.cpp
  COMMAND ${KESTRIN_PYTHON} ${CMAKE_SOURCE_DIR}/cmake/embed_files.py ${KESTRIN_RES_DIR}/report_resources.cpp
          kestrin::reports::resources
          inter_regular_ttf=${KESTRIN_RES_DIR}/Inter-Regular.ttf
          inter_semibold_ttf=${KESTRIN_RES_DIR}/Inter-SemiBold.ttf
          mono_ttf=${KESTRIN_MONO_TTF}
          sans_fallback_ttf=${KESTRIN_SANS_TTF}
          cjk_fallback_ttf=${KESTRIN_CJK_TTF}
          logo_png=${KESTRIN_REPORT_LOGO}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed_files.py ${KESTRIN_RES_DIR}/Inter-Regular.ttf
          ${KESTRIN_RES_DIR}/Inter-SemiBold.ttf ${KESTRIN_MONO_TTF} ${KESTRIN_SANS_TTF} ${KESTRIN_CJK_TTF}
          ${KESTRIN_REPORT_LOGO}
  COMMENT "Embedding the report fonts and logo"
  VERBATIM)
target_sources(kestrin_reports PRIVATE ${KESTRIN_RES_DIR}/report_resources.cpp)
