# dist/app.conf, the one place of the application id, the icon sizes and
# the game's folders: TOLVANE_APP_ID, TOLVANE_ICON_SIZES and
# TOLVANE_WEB_ICON_SIZES (lists), TOLVANE_WEB_MASKABLE_ICON_SIZE, and
# TOLVANE_ART_FOLDER, TOLVANE_CONFIG_FOLDER, TOLVANE_FONT_FOLDER,
# TOLVANE_SETTINGS_FILE and TOLVANE_KEPT_GAME_FILE, which
# the game's code also gets as definitions of the same names
# (tolvane_folders).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/dist/app.conf")
file(STRINGS "${PROJECT_SOURCE_DIR}/dist/app.conf" app_conf REGEX "^[a-z_]+=")
foreach(line IN LISTS app_conf)
  string(REGEX MATCH "^([a-z_]+)=\"?([^\"]*)\"?$" _ "${line}")
  set(app_conf_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
foreach(key IN ITEMS app_id icon_sizes web_icon_sizes web_maskable_icon_size art_folder
                     config_folder font_folder settings_file kept_game_file)
  if(NOT app_conf_${key})
    message(FATAL_ERROR "dist/app.conf must set ${key}")
  endif()
endforeach()
set(TOLVANE_APP_ID "${app_conf_app_id}")
string(REPLACE " " ";" TOLVANE_ICON_SIZES "${app_conf_icon_sizes}")
string(REPLACE " " ";" TOLVANE_WEB_ICON_SIZES "${app_conf_web_icon_sizes}")
set(TOLVANE_WEB_MASKABLE_ICON_SIZE "${app_conf_web_maskable_icon_size}")
set(TOLVANE_ART_FOLDER "${app_conf_art_folder}")
set(TOLVANE_CONFIG_FOLDER "${app_conf_config_folder}")
set(TOLVANE_FONT_FOLDER "${app_conf_font_folder}")
set(TOLVANE_SETTINGS_FILE "${app_conf_settings_file}")
set(TOLVANE_KEPT_GAME_FILE "${app_conf_kept_game_file}")

add_library(tolvane_folders INTERFACE)
target_compile_definitions(tolvane_folders INTERFACE
  TOLVANE_ART_FOLDER="${TOLVANE_ART_FOLDER}"
  TOLVANE_CONFIG_FOLDER="${TOLVANE_CONFIG_FOLDER}"
  TOLVANE_FONT_FOLDER="${TOLVANE_FONT_FOLDER}"
  TOLVANE_SETTINGS_FILE="${TOLVANE_SETTINGS_FILE}"
  TOLVANE_KEPT_GAME_FILE="${TOLVANE_KEPT_GAME_FILE}")
