# The browser build of the game: how Emscripten links it into tolvane.js and
# tolvane.wasm (web/build.sh configures the top-level project with emcmake).
# The JavaScript additions with dist/app.conf's folders and file name filled
# in (cmake/Generate.cmake).
set(library "${PROJECT_BINARY_DIR}/web/library.js")
set(pre "${PROJECT_BINARY_DIR}/web/pre.js")
tolvane_generate_page("${CMAKE_CURRENT_LIST_DIR}/library.js" "${library}")
tolvane_generate_page("${CMAKE_CURRENT_LIST_DIR}/pre.js" "${pre}")
set_target_properties(tolvane PROPERTIES LINK_DEPENDS "${library};${pre}" SUFFIX ".js")
# The settings file's reading and merge, for the page's store (pre.js),
# and SDL's error kept, which the built-in SDL drops.
target_sources(tolvane PRIVATE "${PROJECT_SOURCE_DIR}/src/game/settings_web.cpp"
  "${PROJECT_SOURCE_DIR}/src/platform/error_web.cpp")
# The fade's blend runs over a whole screen a frame: built for speed, where
# -Os leaves its small helpers uninlined and it costs half as much again.
set_source_files_properties("${PROJECT_SOURCE_DIR}/src/platform/blend_web.cpp"
  PROPERTIES COMPILE_OPTIONS -O2)
target_link_options(tolvane PRIVATE
  # SDL_Delay (the frame loop's pacing), the font's loading and each
  # image's yield to the browser; without it SDL_Delay aborts on the main
  # thread. No sleep is ever reached through a function pointer.
  -sASYNCIFY "-sASYNCIFY_IMPORTS=['TTF_OpenFont','IMG_Load']" -sASYNCIFY_IGNORE_INDIRECT=1
  # main's return and exit() reach Module.onExit, so that the page can say so.
  -sEXIT_RUNTIME=1
  # The data package (images, font) is made apart by file_packager.py; the
  # settings are kept by the page (web/page/store.js), not by IDBFS.
  -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  # -Os, not -Oz: at -Oz Emscripten links a libc whose memcpy copies a
  # byte at a time, and the frame's opaque copies (a whole screen a frame)
  # cost four times as much, for 500 bytes less download. emmalloc would
  # take 3,300 bytes off, but with it the page reads an out-of-range best
  # score as a good one (web/tests/storage.test.mjs's odd cases).
  -Os
  --js-library "${library}" --pre-js "${pre}")
