# The Debian package: ./scripts/package runs cpack on the build.
#   /usr/lib/quorvale/   the program and the files it ships beside itself (a pristine database,
#                        default settings, the user guide); each user works in a copy of them
#   /usr/bin/quorvale    a link to the program
#   /usr/share/...       desktop entry, icon, user guide, copyright, changelog
include(GNUInstallDirs)
set(PACKAGE_STAGE "${CMAKE_BINARY_DIR}/package-files")
set(PACKAGE_SOURCES "${CMAKE_SOURCE_DIR}/resources/package")

# Settings with the folders relative to the program folder, and no backup date yet.
set(APP_DIR ".")
set(TODAY "")
configure_file(${CMAKE_SOURCE_DIR}/resources/Nimbrel.ini.in ${PACKAGE_STAGE}/Nimbrel.ini @ONLY)
set(QUORVALE_VERSION ${PROJECT_VERSION})
configure_file(${PACKAGE_SOURCES}/changelog ${PACKAGE_STAGE}/changelog @ONLY)

# A database of its own for the package, never the build's one that may hold test patients;
# made anew whenever the tool or its sources change.
set(PACKAGE_DB "${PACKAGE_STAGE}/main.sqlite")
file(GLOB PACKAGE_DB_SOURCES ${CMAKE_SOURCE_DIR}/resources/db/*.sql ${CMAKE_SOURCE_DIR}/resources/db/seed/*
     ${CMAKE_SOURCE_DIR}/resources/db/icd10/*.csv)
add_custom_command(OUTPUT ${PACKAGE_DB} ${PACKAGE_STAGE}/changelog.gz ${PACKAGE_STAGE}/quorvale
  COMMAND ${CMAKE_COMMAND} -E rm -f ${PACKAGE_DB}
  COMMAND make-db create ${PACKAGE_DB} --resources ${CMAKE_SOURCE_DIR}/resources/db
  COMMAND gzip -9nfk ${PACKAGE_STAGE}/changelog
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../lib/quorvale/quorvale ${PACKAGE_STAGE}/quorvale
  DEPENDS make-db ${PACKAGE_DB_SOURCES} ${PACKAGE_STAGE}/changelog
  COMMENT "Preparing the files of the package"
  VERBATIM)
add_custom_target(package_files ALL DEPENDS ${PACKAGE_DB})

install(TARGETS quorvale RUNTIME DESTINATION lib/quorvale)
install(FILES ${PACKAGE_DB} ${PACKAGE_STAGE}/Nimbrel.ini ${QUORVALE_APP_DIR}/nimbrel.pdf
              ${PACKAGE_SOURCES}/installed-for-all-users
        DESTINATION lib/quorvale)
# Templates, the tune and the medical vocabulary of the spelling check, when the build has them.
install(CODE "file(GLOB extras \"${QUORVALE_APP_DIR}/*.docx\" \"${QUORVALE_APP_DIR}/*.mid\"
                                \"${QUORVALE_APP_DIR}/medical.dic\" \"${QUORVALE_APP_DIR}/medical.aff\")
              if(extras)
                file(INSTALL \${extras} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/quorvale\")
              endif()")
install(FILES ${PACKAGE_STAGE}/quorvale DESTINATION bin)
install(FILES ${PACKAGE_SOURCES}/quorvale.desktop DESTINATION share/applications)
install(FILES ${PACKAGE_SOURCES}/quorvale.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PACKAGE_SOURCES}/copyright ${PACKAGE_STAGE}/changelog.gz ${QUORVALE_APP_DIR}/nimbrel.pdf
        DESTINATION share/doc/quorvale)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_CONTACT "Quorvale developers <maintainers@users.noreply.c-seed-19e8b3dc.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "records of a physician's practice")
# The synopsis comes from the summary; CPack indents these lines for the control file.
set(CPACK_PACKAGE_DESCRIPTION "Quorvale keeps the records of the patients of a medical practice: the
patient list and cards with diagnoses and ICD-10 codes, a dated diary of
visits and tests with ten numeric parameters, graphs, reports, full-text
search over every record, ICD-10 and ICD-11 look-up, clinical calculators
and handbooks. The user interface is Russian; each user keeps the data in
one SQLite file of their own.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugin, the SVG icon reader and Qt's Russian dialogs are loaded at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
# Without the dictionaries the program works on and does not check spelling.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2, xdg-utils, hunspell-ru, hunspell-en-us")
set(CPACK_STRIP_FILES ON)
include(CPack)
