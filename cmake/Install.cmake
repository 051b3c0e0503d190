# Install rules, games layout: the command players type in <prefix>/games,
# the program itself out of their way, and the images in share/games. The
# launcher finds everything relative to itself, so any prefix works.
include(GNUInstallDirs)

# The application id, the icon sizes and the game's folders are
# cmake/AppConf.cmake's, from dist/app.conf.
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

# The key lists of the manual page, the metainfo and `tolvane --help`, every
# column of dist/keys.tsv in them, as cmake/generate.py made them
# (cmake/Generate.cmake).
file(READ "${PROJECT_BINARY_DIR}/keys/man.txt" TOLVANE_MAN_KEYS)
file(READ "${PROJECT_BINARY_DIR}/keys/metainfo.txt" TOLVANE_METAINFO_KEYS)
file(READ "${PROJECT_BINARY_DIR}/keys/help.txt" TOLVANE_HELP_KEYS)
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
