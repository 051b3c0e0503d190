# Install rules, games layout: the command players type in <prefix>/games,
# the program itself out of their way, and the images in share/games. The
# launcher finds everything relative to itself, so any prefix works.
include(GNUInstallDirs)

# The application id, the icon sizes and the game's folders are
# cmake/AppConf.cmake's, from dist/app.conf.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dist/keys.tsv")
# The version that `tolvane --version` and the manual page show: the
# project's own, from the top-level CMakeLists.txt.
set(TOLVANE_VERSION "${PROJECT_VERSION}")
set(TOLVANE_INSTALL_GAMESDIR "games" CACHE STRING "Folder under the prefix for the tolvane command")
set(TOLVANE_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/tolvane"
    CACHE STRING "Folder under the prefix for the images")
set(TOLVANE_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/tolvane"
    CACHE STRING "Folder under the prefix for the program the launcher starts")

# Paths from the launcher's folder; the same under every prefix.
file(RELATIVE_PATH TOLVANE_LAUNCHER_TO_PROGRAM "/prefix/${TOLVANE_INSTALL_GAMESDIR}"
     "/prefix/${TOLVANE_INSTALL_PROGRAMDIR}/tolvane")
file(RELATIVE_PATH TOLVANE_LAUNCHER_TO_DATA "/prefix/${TOLVANE_INSTALL_GAMESDIR}"
     "/prefix/${TOLVANE_INSTALL_GAMEDATADIR}")
set(TOLVANE_FULL_GAMEDATADIR "${CMAKE_INSTALL_PREFIX}/${TOLVANE_INSTALL_GAMEDATADIR}")
set(dist_out "${PROJECT_BINARY_DIR}/dist")

# The key lists of the manual page, the metainfo and `tolvane --help`, from
# dist/keys.tsv: its first line that is not a comment names the columns;
# "keyboard", "gamepad" and "does" are used here (the touch controls are the
# browser page's, which none of these describe). Each key is followed by the
# pad's control for the same action, where it has one. Semicolons in the
# text are held apart from CMake's lists.
file(READ "${PROJECT_SOURCE_DIR}/dist/keys.tsv" keys_text)
string(REPLACE ";" "<semicolon>" keys_text "${keys_text}")
string(REPLACE "\n" ";" keys_lines "${keys_text}")
set(keys_header "")
set(TOLVANE_MAN_KEYS "")
set(TOLVANE_METAINFO_KEYS "")
set(TOLVANE_HELP_KEYS "")
foreach(line IN LISTS keys_lines)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${line}")
  if(NOT keys_header)
    set(keys_header "${fields}")
    list(FIND keys_header keyboard keyboard_column)
    list(FIND keys_header gamepad gamepad_column)
    list(FIND keys_header does does_column)
    if(keyboard_column LESS 0 OR gamepad_column LESS 0 OR does_column LESS 0)
      message(FATAL_ERROR "dist/keys.tsv: no keyboard, gamepad or does column")
    endif()
    continue()
  endif()
  list(GET fields ${keyboard_column} keys)
  list(GET fields ${gamepad_column} pad)
  list(GET fields ${does_column} does)
  string(REPLACE "<semicolon>" ";" does "${does}")
  string(REPLACE "<semicolon>" ";" keys "${keys}")
  string(REPLACE "<semicolon>" ";" pad "${pad}")
  # Manual page: the keys in bold, " or " between them in roman, then the
  # pad's control in roman; what the key does as a sentence.
  string(REPLACE " or " "\" \" or \" \"" man_keys "${keys}")
  if(NOT pad STREQUAL "")
    string(REPLACE "\\" "\\e" man_pad "${pad}")
    set(man_keys ".BR \"${man_keys}\" \"; pad: ${man_pad}\"")
  elseif(keys MATCHES " or ")
    set(man_keys ".BR \"${man_keys}\"")
  else()
    set(man_keys ".B \"${keys}\"")
  endif()
  # --help and the metainfo: "keys, pad control".
  set(keys_and_pad "${keys}")
  if(NOT pad STREQUAL "")
    string(APPEND keys_and_pad ", pad ${pad}")
  endif()
  string(SUBSTRING "${does}" 0 1 first)
  string(SUBSTRING "${does}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(REPLACE "\\" "\\e" rest "${rest}")
  string(APPEND TOLVANE_MAN_KEYS ".TP\n${man_keys}\n${first}${rest}.\n")
  # --help: the keys in a column, what they do from column 23, wrapped
  # before column 80 (words split while the semicolons are still held apart).
  set(help_line "  ${keys_and_pad}")
  string(LENGTH "${help_line}" length)
  if(length GREATER 22)
    string(APPEND TOLVANE_HELP_KEYS "${help_line}\n")
    set(help_line "")
    set(length 0)
  endif()
  math(EXPR pad "23 - ${length}")
  string(REPEAT " " ${pad} spaces)
  string(APPEND help_line "${spaces}")
  list(GET fields ${does_column} raw_does)
  string(REPLACE " " ";" words "${raw_does}")
  set(first_word TRUE)
  foreach(word IN LISTS words)
    string(REPLACE "<semicolon>" ";" word "${word}")
    string(LENGTH "${help_line} ${word}" length)
    if(first_word)
      string(APPEND help_line "${word}")
    elseif(length GREATER 79)
      string(APPEND TOLVANE_HELP_KEYS "${help_line}\n")
      string(REPEAT " " 23 help_line)
      string(APPEND help_line "${word}")
    else()
      string(APPEND help_line " ${word}")
    endif()
    set(first_word FALSE)
  endforeach()
  string(APPEND TOLVANE_HELP_KEYS "${help_line}\n")
  # Metainfo: "keys, pad control: what they do", as XML text.
  set(item "${keys_and_pad}: ${does}")
  string(REPLACE "&" "&amp;" item "${item}")
  string(REPLACE "<" "&lt;" item "${item}")
  string(REPLACE ">" "&gt;" item "${item}")
  string(APPEND TOLVANE_METAINFO_KEYS "      <li>${item}</li>\n")
endforeach()
string(REGEX REPLACE "\n$" "" TOLVANE_MAN_KEYS "${TOLVANE_MAN_KEYS}")
string(REGEX REPLACE "\n$" "" TOLVANE_METAINFO_KEYS "${TOLVANE_METAINFO_KEYS}")
string(REGEX REPLACE "\n$" "" TOLVANE_HELP_KEYS "${TOLVANE_HELP_KEYS}")
configure_file(dist/tolvane.in "${dist_out}/tolvane" @ONLY)
configure_file(dist/tolvane.metainfo.xml.in "${dist_out}/${TOLVANE_APP_ID}.metainfo.xml" @ONLY)
configure_file(dist/tolvane.6.in "${dist_out}/tolvane.6" @ONLY)

install(TARGETS tolvane RUNTIME DESTINATION "${TOLVANE_INSTALL_PROGRAMDIR}")
install(PROGRAMS "${dist_out}/tolvane" DESTINATION "${TOLVANE_INSTALL_GAMESDIR}")
# The art folder as it is: the images the game draws and its window icon,
# exactly what tools/art makes (tests/art checks that).
install(DIRECTORY "${PROJECT_SOURCE_DIR}/${TOLVANE_ART_FOLDER}/"
        DESTINATION "${TOLVANE_INSTALL_GAMEDATADIR}")

# The menu entry names the launcher by its full path, which is known only
# once the prefix is (`cmake --install --prefix` may change it).
install(CODE "
  set(TOLVANE_APP_ID \"${TOLVANE_APP_ID}\")
  set(TOLVANE_LAUNCHER \"\${CMAKE_INSTALL_PREFIX}/${TOLVANE_INSTALL_GAMESDIR}/tolvane\")
  configure_file(\"${PROJECT_SOURCE_DIR}/dist/tolvane.desktop.in\"
                 \"${dist_out}/${TOLVANE_APP_ID}.desktop\" @ONLY)")
install(FILES "${dist_out}/${TOLVANE_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${dist_out}/${TOLVANE_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(size IN LISTS TOLVANE_ICON_SIZES)
  install(FILES "${PROJECT_SOURCE_DIR}/data/icons/${size}x${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME "${TOLVANE_APP_ID}.png")
endforeach()
install(FILES "${dist_out}/tolvane.6" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
