# Install rules, games layout: the command players type in <prefix>/games,
# the program itself out of their way, and the images in share/games. The
# launcher finds everything relative to itself, so any prefix works.
include(GNUInstallDirs)

# One application id for the desktop entry, the metainfo and the icons.
set(TOLVANE_APP_ID "org.tolvane.Tolvane")
# The version that `tolvane --version` and the manual page show: the
# project's own, from the top-level CMakeLists.txt.
set(TOLVANE_VERSION "${PROJECT_VERSION}")
set(TOLVANE_INSTALL_GAMESDIR "games" CACHE STRING "Folder under the prefix for the tolvane command")
set(TOLVANE_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/tolvane"
    CACHE STRING "Folder under the prefix for the images")
set(TOLVANE_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/tolvane"
    CACHE STRING "Folder under the prefix for the program the launcher starts")
set(TOLVANE_ICON_SIZES 16 22 24 32 48 64 128 256)

# Paths from the launcher's folder; the same under every prefix.
file(RELATIVE_PATH TOLVANE_LAUNCHER_TO_PROGRAM "/prefix/${TOLVANE_INSTALL_GAMESDIR}"
     "/prefix/${TOLVANE_INSTALL_PROGRAMDIR}/tolvane")
file(RELATIVE_PATH TOLVANE_LAUNCHER_TO_DATA "/prefix/${TOLVANE_INSTALL_GAMESDIR}"
     "/prefix/${TOLVANE_INSTALL_GAMEDATADIR}")
set(TOLVANE_FULL_GAMEDATADIR "${CMAKE_INSTALL_PREFIX}/${TOLVANE_INSTALL_GAMEDATADIR}")
set(dist_out "${PROJECT_BINARY_DIR}/dist")
configure_file(dist/tolvane.in "${dist_out}/tolvane" @ONLY)
configure_file(dist/tolvane.metainfo.xml.in "${dist_out}/${TOLVANE_APP_ID}.metainfo.xml" @ONLY)
configure_file(dist/tolvane.6.in "${dist_out}/tolvane.6" @ONLY)

install(TARGETS tolvane RUNTIME DESTINATION "${TOLVANE_INSTALL_PROGRAMDIR}")
install(PROGRAMS "${dist_out}/tolvane" DESTINATION "${TOLVANE_INSTALL_GAMESDIR}")
# The six images the game draws, and its window icon.
set(tolvane_images background enemy you missile enemymissile title icon)
list(TRANSFORM tolvane_images PREPEND "${PROJECT_SOURCE_DIR}/data/art/")
list(TRANSFORM tolvane_images APPEND ".png")
install(FILES ${tolvane_images} DESTINATION "${TOLVANE_INSTALL_GAMEDATADIR}")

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
