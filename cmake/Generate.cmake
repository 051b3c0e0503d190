# What cmake/generate.py makes from dist/keys.tsv at configure time, into
# this build tree only: the touch controls' header
# (generated/platform/touch_controls.h, on the include path of the game's
# code), the C++ tests' key table (generated/key_rows.h) and the install
# rules' key lists (keys/). It runs again whenever the table, app.conf or the
# generator changes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TOLVANE_GENERATOR "${PROJECT_SOURCE_DIR}/cmake/generate.py")
set(TOLVANE_GENERATED "${PROJECT_BINARY_DIR}/generated")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/dist/keys.tsv" "${PROJECT_SOURCE_DIR}/dist/app.conf"
  "${PROJECT_SOURCE_DIR}/src/platform/web_bits.h" "${PROJECT_SOURCE_DIR}/web/stamp.py"
  "${TOLVANE_GENERATOR}")
execute_process(COMMAND "${Python3_EXECUTABLE}" "${TOLVANE_GENERATOR}" build "${PROJECT_BINARY_DIR}"
                RESULT_VARIABLE generated)
if(NOT generated EQUAL 0)
  message(FATAL_ERROR "cmake/generate.py failed")
endif()

# One of the page's scripts with dist/app.conf's and dist/keys.tsv's facts
# filled in (cmake/generate.py page), at configure time.
function(tolvane_generate_page source dest)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${TOLVANE_GENERATOR}" page "${source}" "${dest}"
                  RESULT_VARIABLE generated)
  if(NOT generated EQUAL 0)
    message(FATAL_ERROR "cmake/generate.py could not fill in ${source}")
  endif()
endfunction()
