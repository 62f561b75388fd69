# Lays out the program folder at build time. Files a user may have changed (the settings file)
# are written only when absent, so a rebuild never undoes the physician's settings.
foreach(folder docs reports backup)
  file(MAKE_DIRECTORY "${APP_DIR}/${folder}")
endforeach()
if(NOT EXISTS "${APP_DIR}/Nimbrel.ini")
  string(TIMESTAMP TODAY "%d.%m.%Y")
  configure_file("${SOURCE_DIR}/resources/Nimbrel.ini.in" "${APP_DIR}/Nimbrel.ini" @ONLY)
endif()
