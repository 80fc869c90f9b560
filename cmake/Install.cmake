# What a Linux installation holds: the command-line tool, the two windows, the unit emulator for
# service staff, the windows' desktop entries and icons, the AppStream data, the man pages and the
# udev rules of the accepted bridges; and a Debian package of the same files. Test-only tools are
# not installed.
include(GNUInstallDirs)

set(TBF_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS tripbook-unit unit-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TBF_BUILD_APP)
  install(TARGETS TripbookFolder RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TBF_PACKAGING_DIR}/tripbookfolder.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${TBF_PACKAGING_DIR}/tripbookfolder.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${TBF_PACKAGING_DIR}/tripbookfolder.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(TARGETS TripbookUnit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${TBF_PACKAGING_DIR}/tripbookunit.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${TBF_PACKAGING_DIR}/tripbookunit.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# tripbook-unit's page is made from its --help (cli/); the others are written by hand.
set(tbf_man_pages ${PROJECT_BINARY_DIR}/cli/tripbook-unit.1.gz)
set(tbf_written_pages tripbook-unit-emulator.1)
if(TBF_BUILD_APP)
  list(APPEND tbf_written_pages TripbookFolder.1 TripbookUnit.1)
endif()
foreach(page ${tbf_written_pages})
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -n -9 -c ${TBF_PACKAGING_DIR}/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${TBF_PACKAGING_DIR}/${page})
  list(APPEND tbf_man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(tbf-man-pages ALL DEPENDS ${tbf_man_pages})
add_dependencies(tbf-man-pages tripbook-unit-man)
install(FILES ${tbf_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TBF_PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tripbookfolder)

# udev reads /lib/udev/rules.d on the system (prefix /usr, as in the package); any other prefix
# keeps the rules beneath it, so an unprivileged install never writes outside its prefix.
set(TBF_UDEV_RULES ${TBF_PACKAGING_DIR}/60-tripbook-unit.rules)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(tbf_rules_dir /lib/udev/rules.d)
  else()
    set(tbf_rules_dir \"\${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d\")
  endif()
  file(INSTALL DESTINATION \"\${tbf_rules_dir}\" TYPE FILE FILES \"${TBF_UDEV_RULES}\")
")

# Debian wants a compressed changelog in every package; it is made from the project version.
string(TIMESTAMP tbf_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/changelog
     "tripbookfolder (${PROJECT_VERSION}) stable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- Kvarnlund AB Support <support@kvarnlund.se>  ${tbf_changelog_date}\n")
execute_process(COMMAND gzip -n -9 -f -k ${CMAKE_CURRENT_BINARY_DIR}/changelog
                COMMAND_ERROR_IS_FATAL ANY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tripbookfolder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kvarnlund AB")
set(CPACK_PACKAGE_CONTACT "Kvarnlund AB Support <support@kvarnlund.se>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tripbook data folder tool and service tool for GPS units")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "TripbookFolder opens the data folder of the Tripbook driving-journal program,\n"
    "removes its lock files and sends a copy of its data to the maker's support.\n"
    "tripbook-unit is the command-line service tool for Sivrek and Pathvane GPS\n"
    "units on USB: identification, EEPROM, flash, journal, positions, firmware\n"
    "and databases; TripbookUnit is its window, which fetches and maps the\n"
    "driving journal and installs databases and firmware. The udev rules give\n"
    "the units' USB serial bridges to the logged-in user and keep ModemManager\n"
    "from probing them.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TBF_PACKAGING_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
